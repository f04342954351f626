"""A settings file that cannot be written: the clock keeps running and tells
the user once, with the reason."""

import clockdriver as cd
import harness

FAILURE_TEXT = r"^設定を保存できませんでした。\n.+"


class WriteFailureTest(harness.E2ETestCase):
    harness_options = {"accessibility": True}

    def test_first_failed_write_is_told_once_and_the_clock_runs_on(self):
        h = self.h
        # A folder where the settings file belongs: every write fails.
        h.settings_path.mkdir(parents=True)
        clock, wid = cd.start_clock(h)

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
        self.assertEqual(h.windows(pid=clock.pid, name="ピコラ"), [])
        self.assertTrue(clock.alive())
        self.assertTrue(h.settings_path.is_dir())
        first = cd.label_time(h, clock.pid)
        harness.wait_for(lambda: cd.label_time(h, clock.pid) != first, timeout=5,
                         message="the time to go on")


if __name__ == "__main__":
    harness.main()
