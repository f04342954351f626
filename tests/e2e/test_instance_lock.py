"""The single-instance lock: held by the kernel, one clock per user and display
however the display is spelled, never refused by a lock that is not a running
clock's, and a close request that ends the clock while a box is open."""

import os
import random
import urllib.parse
from pathlib import Path

import clockdriver as cd
import harness

LOCK_FAILURE = "single-instance lock"


def display_key(display: str) -> str:
    host, _, rest = display.rpartition(":")
    return f"{'' if host == 'unix' else host}:{rest.split('.')[0]}"


class InstanceLockTest(harness.E2ETestCase):
    harness_options = {"accessibility": True}

    def lock_path(self):
        name = f"pikora-{os.getuid()}-{urllib.parse.quote(display_key(self.h.display), safe='')}.lock"
        return self.h.runtime_dir / name

    def assert_ticking(self, clock):
        """The time label goes on changing: the clock is not frozen."""
        last = cd.label_time(self.h, clock.pid)
        for _ in range(2):
            last = harness.wait_for(lambda: (now := cd.label_time(self.h, clock.pid)) != last and now,
                                    timeout=2, message="the time label to change")

    def test_no_lock_but_a_running_clocks_refuses_a_start(self):
        h = self.h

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
            with self.subTest(lock=state):
                path = self.lock_path()
                if path.is_dir():
                    path.rmdir()
                path.unlink(missing_ok=True)
                prepare(path)
                clock, wid = cd.start_clock(h, extra_env=env)
                self.assert_ticking(clock)
                self.assertEqual(LOCK_FAILURE in clock.log(), told, clock.log_tail())
                self.assertEqual(h.windows(name="確認"), [])
                clock.stop()

        # Held by a running clock: the second start is told and ends.
        first, wid = cd.start_clock(h)
        second = h.start_pikora()
        box = h.find_window(pid=second.pid, name="確認")
        h.find_accessible(second.pid, role="label", name="既にピコラは起動しています！")
        h.key("Return", wid=box)
        self.assertEqual(second.wait(10), 0)
        self.assertTrue(first.alive())

    def test_one_display_however_spelled(self):
        h = self.h
        first, wid = cd.start_clock(h)
        number = h.display.lstrip(":")
        for spelling in (f":{number}.0", f"unix:{number}", f"unix:{number}.0"):
            with self.subTest(display=spelling):
                second = h.start_pikora(extra_env={"DISPLAY": spelling})
                box = h.find_window(pid=second.pid, name="確認")
                h.key("Return", wid=box)
                self.assertEqual(second.wait(10), 0)
        self.assertEqual(len(h.tray_icons()), 1)
        self.assertTrue(first.alive())

    def test_relative_xdg_folders_are_ignored(self):
        h = self.h
        tmp = h.tmp / "tmp"
        tmp.mkdir()
        env = {"XDG_CONFIG_HOME": "relative-config", "XDG_RUNTIME_DIR": "relative-runtime", "TMPDIR": tmp}
        clock, wid = cd.start_clock(h, extra_env=env, program_dir_copy=True)
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        stored = h.home / ".config" / "Pikora" / "Pikora.ini"
        harness.wait_for(lambda: stored.exists() and "Height=720" in stored.read_text(), timeout=5,
                         message="the settings in ~/.config")
        for folder in (Path(clock.program_dir), h.home):
            self.assertFalse((folder / "relative-config").exists(), folder)
            self.assertFalse((folder / "relative-runtime").exists(), folder)
        # The lock is in the temporary folder, and refuses a second start there.
        self.assertTrue(any(p.name.startswith("pikora-") for p in tmp.iterdir()))
        second = h.start_pikora(extra_env=env, program_dir=clock.program_dir)
        box = h.find_window(pid=second.pid, name="確認")
        h.key("Return", wid=box)
        self.assertEqual(second.wait(10), 0)

    def test_close_request_ends_the_clock_while_a_box_is_open(self):
        h = self.h
        # A folder where the settings file belongs: the first write opens a box.
        h.settings_path.mkdir(parents=True)
        clock, wid = cd.start_clock(h)
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        h.find_window(pid=clock.pid, name="ピコラ")
        h.close_window(wid)
        self.assertEqual(clock.wait(10), 0)


if __name__ == "__main__":
    harness.main()
