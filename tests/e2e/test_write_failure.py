"""A settings file that cannot be written: the clock keeps running and tells
the user once, with the reason."""

import pytest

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
