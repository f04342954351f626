"""The home folder as it can be out there: a settings folder on a file
system that does not answer, or answers slowly (a network home); no HOME at
all; and another user who took every name the lock's folder may have in a
shared temporary folder."""

import os
import re
import sys
import urllib.parse
from pathlib import Path

import psutil
import pytest

import asuser
import clockdriver as cd
import harness
import hungfs

UNREADABLE = r"読み込めません"
SAVE_FAILED = "設定を保存できませんでした"


def stderr_lines(proc, pattern: str) -> list[str]:
    return [line for line in proc.log().splitlines() if re.search(pattern, line)]


@pytest.mark.skipif(hungfs.available() is not None, reason=hungfs.available() or "")
class TestHungSettingsFolder:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_the_clock_shows_its_defaults_says_so_once_and_writes_nothing(self, desktop):
        h = desktop
        config = h.tmp / "hung-config"
        config.mkdir()
        # LeakSanitizer's check at the end would wait for the read stuck in the
        # file system, which the kernel lets go only with the process.
        asan = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        clock = hungfs.start_pikora(h, config, extra_env={"XDG_CONFIG_HOME": config, "ASAN_OPTIONS": asan})
        # The read gives up after 2 s: the window and the message come soon after.
        box = h.find_window(pid=clock.pid, name="ピコラ", timeout=10)
        h.find_accessible(clock.pid, role="label", name_regex=UNREADABLE)
        h.key("Return", wid=box)
        h.wait_window_gone(box)
        wid = h.find_window(pid=clock.pid, cls="pikora")
        cd.wait_geometry(h, wid, pos=(0, 0), size=cd.BIG_SIZE)
        assert cd.window_pixels(h, wid, [(5, 5)])[(5, 5)] == cd.FACE_RGB
        assert len(stderr_lines(clock, r"did not answer within 2 s")) == 1, clock.log_tail()

        # A save does not wait on the folder and tells nothing more.
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        cd.assert_ticks_every_second(h, clock.pid, wid, 2)
        assert h.windows(pid=clock.pid, name="ピコラ") == []
        assert SAVE_FAILED not in clock.log()
        # Nor does the end of the program.
        h.close_window(wid)
        assert clock.wait(10) == 0


class TestSlowSettingsFolder:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def start_slow(self, h, inject: str) -> tuple[int, int]:
        """The clock with every fsync of it slowed (and perhaps failed) as
        inject says; returns its pid and window."""
        tracer = h.start(["strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e", "trace=fsync",
                          "-e", f"inject=fsync:{inject}", h.pikora_bin],
                         name="pikora", env=h._pikora_env(None, None, h.pikora_bin), cwd=h.home)
        h.pikoras.append(tracer)

        def clock_pid():
            children = psutil.Process(tracer.pid).children()
            return children[0].pid if children else None
        pid = harness.wait_for(clock_pid, timeout=10, message="the clock under strace")
        return pid, h.find_window(pid=pid, cls="pikora", timeout=15)

    def test_saves_return_and_land_in_order(self, desktop):
        h = desktop
        # Every fsync takes 3 s: a change of the file takes 6 s.
        pid, wid = self.start_slow(h, "delay_enter=3000000")

        # Four changes of the file, 24 s of disk: each click is over long before.
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        h.click(*cd.at(h, wid, *cd.PICTURE1_CENTER))
        cd.wait_geometry(h, wid, size=cd.BIG_SIZE)
        cd.assert_ticks_every_second(h, pid, wid, 2)
        assert h.settings().get("DspPoint", {}).get("Height") != "1740", \
            "the last change was on disk before the clicks were over"

        # The changes land behind, in their order: the last one wins.
        def landed():
            stored = h.settings().get("DspPoint", {})
            return stored.get("Height") == "1740" and stored.get("Width") == "4125"
        harness.wait_for(landed, timeout=60, message="the last size in the settings file")
        assert h.windows(pid=pid, name="ピコラ") == []

    def test_a_save_that_fails_behind_the_clock_is_told(self, desktop):
        h = desktop
        # Each fsync fails, after 1.5 s: past the second the click holds.
        pid, wid = self.start_slow(h, "delay_enter=1500000:error=EIO")
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        box = h.find_window(pid=pid, name="ピコラ", timeout=15)
        h.find_accessible(pid, role="label", name_regex=SAVE_FAILED)
        h.key("Return", wid=box)
        h.wait_window_gone(box)
        assert not h.settings_path.exists()


@pytest.mark.skipif(not asuser.available(), reason="another user needs root and setpriv")
class TestHomeOfAnotherKind:
    pytestmark = pytest.mark.desktop()

    def shared_tmp(self, h) -> Path:
        asuser.open_harness_folder(h)
        shared = h.tmp / "shared-tmp"
        shared.mkdir()
        os.chmod(shared, 0o1777)  # like /tmp
        return shared

    def test_no_home_and_no_user_entry_starts_and_writes_nothing(self, desktop):
        h = desktop
        env = {"HOME": None, "XDG_CONFIG_HOME": None, "XDG_CACHE_HOME": None, "XDG_RUNTIME_DIR": None,
               "TMPDIR": self.shared_tmp(h)}
        clock = asuser.start_pikora(h, asuser.USER, extra_env=env)
        wid = h.find_window(pid=clock.pid, cls="pikora", timeout=15)
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        cd.settle(h, clock.pid, wid)
        assert h.windows(pid=clock.pid, name="ピコラ") == []
        assert len(stderr_lines(clock, r"HOME is not set")) == 1, clock.log_tail()
        assert not Path("/.config/Pikora").exists()
        assert [p for p in h.tmp.rglob("Pikora.ini")] == []

    def test_every_name_taken_by_another_user_still_gives_one_clock(self, desktop):
        h = desktop
        shared = self.shared_tmp(h)
        home = asuser.own_folder(h.tmp / "victim", asuser.USER)
        env = {"XDG_RUNTIME_DIR": None, "TMPDIR": shared, "HOME": home,
               "XDG_CONFIG_HOME": home / "config", "XDG_CACHE_HOME": home / "cache"}
        names = [f"pikora-{asuser.USER}"] + [f"pikora-{asuser.USER}.{i}" for i in range(1, 17)]
        h.start(asuser.command(asuser.OTHER, ["mkdir", "-m", "0777", *[shared / n for n in names]]),
                name="other-user").wait(10)
        assert all((shared / n).stat().st_uid == asuser.OTHER for n in names)

        first = asuser.start_pikora(h, asuser.USER, extra_env=env)
        h.find_window(pid=first.pid, cls="pikora", timeout=15)
        # Names the other user frees later do not let a second clock in either.
        h.start(asuser.command(asuser.OTHER, ["rmdir", shared / names[0]]), name="other-user").wait(10)
        asuser.assert_second_start_refused(h, first, asuser.USER, extra_env=env)
        # In the settings folder, the user's alone; nothing of the victim's in the other user's folders.
        locks = list((home / "config" / "Pikora").glob("*.lock"))
        assert len(locks) == 1 and locks[0].stat().st_uid == asuser.USER, locks
        assert all(list((shared / n).iterdir()) == [] for n in names[1:])
