"""The single-instance lock: held by the kernel, one clock per user and display
however the display is spelled, never refused by a lock that is not a running
clock's nor blocked by another user's files, and a close request that ends
the clock while a box is open."""

import os
import random
import shutil
import urllib.parse
from pathlib import Path

import pytest

import asuser
import clockdriver as cd
import harness

LOCK_FAILURE = "single-instance lock"


def display_key(display: str) -> str:
    host, _, rest = display.rpartition(":")
    return f"{'' if host == 'unix' else host}:{rest.split('.')[0]}"


class TestInstanceLock:
    pytestmark = pytest.mark.desktop(accessibility=True)

    @pytest.fixture(autouse=True)
    def _desktop(self, desktop):
        self.h = desktop

    def lock_path(self):
        name = f"pikora-{os.getuid()}-{urllib.parse.quote(display_key(self.h.display), safe='')}.lock"
        return self.h.runtime_dir / name

    def assert_ticking(self, clock):
        """The time label goes on changing: the clock is not frozen."""
        last = cd.label_time(self.h, clock.pid)
        for _ in range(2):
            last = harness.wait_for(lambda: (now := cd.label_time(self.h, clock.pid)) != last and now,
                                    timeout=2, message="the time label to change")

    def test_no_lock_but_a_running_clocks_refuses_a_start(self, desktop, subtests, start_clock):
        h = desktop

        def garbage(path):
            path.write_bytes(random.Random(3).randbytes(4096))

        # (lock state, extra environment, whether stderr tells the lock cannot be made)
        cases = [
            ("absent", lambda path: None, {}, False),
            ("empty file", lambda path: path.write_bytes(b""), {}, False),
            ("garbage", garbage, {}, False),
            ("left by a killed clock", lambda path: path.write_text(f"{2 ** 22 + 1}\nx\n"), {}, False),
            ("a folder in its place", lambda path: path.mkdir(), {}, True),
            ("runtime folder not writable", lambda path: None, {"XDG_RUNTIME_DIR": "/proc"}, True),
        ]
        for state, prepare, env, told in cases:
            with subtests.test(lock=state):
                path = self.lock_path()
                if path.is_dir():
                    path.rmdir()
                path.unlink(missing_ok=True)
                prepare(path)
                clock, wid = start_clock(extra_env=env)
                self.assert_ticking(clock)
                assert (LOCK_FAILURE in clock.log()) == told, clock.log_tail()
                assert h.windows(name="確認") == []
                clock.stop()

        # Held by a running clock: the second start is told and ends.
        first, wid = start_clock()
        second = h.start_pikora()
        box = h.find_window(pid=second.pid, name="確認")
        h.find_accessible(second.pid, role="label", name="既にピコラは起動しています！")
        h.key("Return", wid=box)
        assert second.wait(10) == 0
        assert first.alive()

    def test_one_display_however_spelled(self, desktop, subtests, start_clock):
        h = desktop
        first, wid = start_clock()
        number = h.display.lstrip(":")
        for spelling in (f":{number}.0", f"unix:{number}", f"unix:{number}.0"):
            with subtests.test(display=spelling):
                second = h.start_pikora(extra_env={"DISPLAY": spelling})
                box = h.find_window(pid=second.pid, name="確認")
                h.key("Return", wid=box)
                assert second.wait(10) == 0
        assert len(h.tray_icons()) == 1
        assert first.alive()

    def test_relative_xdg_folders_are_ignored(self, desktop, start_clock):
        h = desktop
        tmp = h.tmp / "tmp"
        tmp.mkdir()
        env = {"XDG_CONFIG_HOME": "relative-config", "XDG_RUNTIME_DIR": "relative-runtime", "TMPDIR": tmp}
        clock, wid = start_clock(extra_env=env, program_dir_copy=True)
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        stored = h.home / ".config" / "Pikora" / "Pikora.ini"
        harness.wait_for(lambda: stored.exists() and "Height=720" in stored.read_text(), timeout=5,
                         message="the settings in ~/.config")
        for folder in (Path(clock.program_dir), h.home):
            assert not (folder / "relative-config").exists(), folder
            assert not (folder / "relative-runtime").exists(), folder
        # The lock is in the temporary folder, and refuses a second start there.
        assert any(p.name.startswith("pikora-") for p in tmp.iterdir())
        second = h.start_pikora(extra_env=env, program_dir=clock.program_dir)
        box = h.find_window(pid=second.pid, name="確認")
        h.key("Return", wid=box)
        assert second.wait(10) == 0

    def test_close_request_ends_the_clock_while_a_box_is_open(self, desktop, start_clock):
        h = desktop
        # A folder where the settings file belongs: the first write opens a box.
        h.settings_path.mkdir(parents=True)
        clock, wid = start_clock()
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        h.find_window(pid=clock.pid, name="ピコラ")
        h.close_window(wid)
        assert clock.wait(10) == 0


@pytest.mark.skipif(not asuser.available(), reason="two users need root and setpriv")
class TestLockOfAnotherUser:
    """Without a runtime folder the lock lies in the shared temporary folder:
    another local user's files there never stop or block the clock."""
    pytestmark = pytest.mark.desktop()

    def test_another_users_files_neither_stop_nor_block_the_clock(self, desktop, subtests):
        h = desktop
        asuser.open_harness_folder(h)
        shared = h.tmp / "shared-tmp"
        shared.mkdir()
        os.chmod(shared, 0o1777)  # like /tmp
        home = asuser.own_folder(h.tmp / "victim", asuser.USER)
        settings = home / "config" / "Pikora" / "Pikora.ini"
        victim_file = home / "notes.txt"
        victim_file.write_text("the victim's own file\n")
        os.chown(victim_file, asuser.USER, asuser.USER)
        env = {"XDG_RUNTIME_DIR": None, "TMPDIR": shared, "HOME": home,
               "XDG_CONFIG_HOME": home / "config"}
        # Where the lock's own folder belongs, and where the lock itself lay before.
        lock_name = f"pikora-{asuser.USER}-{urllib.parse.quote(display_key(h.display), safe='')}.lock"
        names = [f"pikora-{asuser.USER}", lock_name]

        def other(*argv):
            """A command of the other user, run to its end."""
            h.start(asuser.command(asuser.OTHER, list(argv)), name="other-user").wait(10)

        def held_lock(path):
            """A file of the other user's with a shared lock held on it."""
            holder = h.start(asuser.command(asuser.OTHER, ["flock", "--shared", path, "sleep", "600"]),
                             name="other-user-lock")
            harness.wait_for(lambda: path.exists(), timeout=5, message="the other user's lock file")
            return holder

        def folder_with_lock(path):
            other("mkdir", "-m", "0777", path)
            return held_lock(path / lock_name)

        attacks = {
            "a file of another user, locked": held_lock,
            "a FIFO": lambda path: other("mkfifo", "-m", "0666", path),
            "a link to the victim's file": lambda path: other("ln", "-s", victim_file, path),
            "a link to the victim's folder": lambda path: other("ln", "-s", home, path),
            "a folder of another user, with a locked lock file": folder_with_lock,
        }
        before = victim_file.stat()
        for attack, make in attacks.items():
            with subtests.test(attack=attack):
                holders = [make(shared / name) for name in names]
                first = asuser.start_pikora(h, asuser.USER, extra_env=env)
                h.find_window(pid=first.pid, cls="pikora", timeout=15)
                # The victim's second start is refused: still one clock.
                asuser.assert_second_start_refused(h, first, asuser.USER, extra_env=env)
                assert victim_file.read_text() == "the victim's own file\n"
                assert victim_file.stat().st_mtime_ns == before.st_mtime_ns
                # No lock went through a link into the victim's folder.
                assert [p.name for p in home.iterdir() if p.name.endswith(".lock")] == []
                assert not settings.exists() or settings.stat().st_uid == asuser.USER
                first.stop()
                for holder in holders:
                    if holder is not None:
                        holder.stop()
                for entry in shared.iterdir():
                    if entry.is_dir() and not entry.is_symlink():
                        shutil.rmtree(entry)
                    else:
                        entry.unlink()
