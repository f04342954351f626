"""A settings file that cannot be written: the clock keeps running and tells
the user once, with the reason; one the user made read-only stays as it is;
what the clock makes is the user's alone."""

import os
import stat

import pytest

import asuser
import clockdriver as cd
import harness

FAILURE_TEXT = r"^設定を保存できませんでした。\n.+"


class TestWriteFailure:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_first_failed_write_is_told_once_and_the_clock_runs_on(self, desktop, start_clock):
        h = desktop
        # A folder where the settings file belongs: every write fails.
        h.settings_path.mkdir(parents=True)
        clock, wid = start_clock()

        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        box = h.find_window(pid=clock.pid, name="ピコラ")
        h.find_accessible(clock.pid, role="label", name_regex=FAILURE_TEXT)
        h.key("Return", wid=box)
        h.wait_window_gone(box)

        # Later failures of the same run are not told again.
        h.click(*cd.at(h, wid, *cd.PICTURE1_CENTER))
        cd.wait_geometry(h, wid, size=cd.BIG_SIZE)
        cd.settle(h, clock.pid, wid)
        assert h.windows(pid=clock.pid, name="ピコラ") == []
        assert clock.alive()
        assert h.settings_path.is_dir()
        first = cd.label_time(h, clock.pid)
        harness.wait_for(lambda: cd.label_time(h, clock.pid) != first, timeout=5,
                         message="the time to go on")


class TestPrivateFiles:
    pytestmark = pytest.mark.desktop()

    def test_what_the_clock_makes_is_the_users_alone(self, desktop, start_clock):
        h = desktop
        # A umask that leaves files readable by all: the clock's own stay private.
        old = os.umask(0o022)
        try:
            clock, wid = start_clock(extra_env={"XDG_CONFIG_HOME": h.tmp / "fresh" / "config"})
        finally:
            os.umask(old)
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        settings = h.tmp / "fresh" / "config" / "Pikora" / "Pikora.ini"
        harness.wait_for(settings.exists, timeout=5, message="the settings file")
        for path, mode in ((h.tmp / "fresh", 0o700), (settings.parent.parent, 0o700),
                           (settings.parent, 0o700), (settings, 0o600)):
            assert stat.S_IMODE(path.stat().st_mode) == mode, path

    @pytest.mark.skipif(not asuser.available(), reason="an ordinary user needs root and setpriv")
    def test_read_only_file_is_kept_and_the_failure_told_once(self, desktop):
        # Root writes any file: the clock runs as an ordinary user here.
        h = desktop
        asuser.open_harness_folder(h)
        home = asuser.own_folder(h.tmp / "user", asuser.USER)
        folder = asuser.own_folder(home / "config" / "Pikora", asuser.USER)
        os.chown(folder.parent, asuser.USER, asuser.USER)
        settings = folder / "Pikora.ini"
        contents = b"[DspPoint]\nLeft=0\nTop=0\n"
        settings.write_bytes(contents)
        os.chown(settings, asuser.USER, asuser.USER)
        os.chmod(settings, 0o444)
        env = {"HOME": home, "XDG_CONFIG_HOME": home / "config", "XDG_RUNTIME_DIR": None,
               "TMPDIR": asuser.own_folder(h.tmp / "user-tmp", asuser.USER)}
        clock = asuser.start_pikora(h, asuser.USER, extra_env=env)
        wid = h.find_window(pid=clock.pid, cls="pikora", timeout=15)

        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        box = h.find_window(pid=clock.pid, name="ピコラ")
        h.key("Return", wid=box)
        h.wait_window_gone(box)
        h.click(*cd.at(h, wid, *cd.PICTURE1_CENTER))
        cd.wait_geometry(h, wid, size=cd.BIG_SIZE)
        # A later failure is not told again; the file is as the user left it.
        h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
        cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
        assert clock.alive(), clock.log_tail()
        assert h.windows(pid=clock.pid, name="ピコラ") == []
        assert settings.read_bytes() == contents
        assert stat.S_IMODE(settings.stat().st_mode) == 0o444
