"""Start-up, single instance and close request of the real clock on a desktop
with openbox and a tint2 tray."""

import datetime
import time

import harness

TIME_RE = r"^\d\d:\d\d:\d\d$"
WEEKDAYS = "月火水木金土日"  # datetime.weekday(): Monday = 0


class StartupTest(harness.E2ETestCase):
    harness_options = {"accessibility": True}

    def start_clock(self, **kwargs):
        clock = self.h.start_pikora(**kwargs)
        wid = self.h.find_window(pid=clock.pid, cls="pikora")
        return clock, wid

    def test_window_is_frameless_at_top_left_and_not_in_taskbar(self):
        h = self.h
        clock, wid = self.start_clock()
        geometry = h.window_geometry(wid)
        self.assertEqual((geometry.x, geometry.y), (0, 0))
        self.assertEqual(geometry.size, (275, 116))
        self.assertEqual(h.frame_extents(wid), (0, 0, 0, 0), "openbox decorated the window")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", h.wm_state(wid))
        h.wait_tray_icons(1, pid=clock.pid)
        # tint2 lists windows in the order it learns of them: once a window started
        # after the clock has its task button, a button of the clock would be there too.
        h.start(["xmessage", "-title", "after-the-clock", "x"])
        h.find_window(name="after-the-clock")
        self.assertEqual(harness.wait_for(h.taskbar_entries, timeout=5), 1)
        self.assertTrue(clock.alive())

    def test_label1_shows_the_time_from_the_first_second(self):
        h = self.h
        start = datetime.datetime(2026, 12, 20, 7, 5, 9)  # a Sunday
        launched = time.monotonic()
        clock, _ = self.start_clock(faketime=start.strftime("%Y-%m-%d %H:%M:%S"))
        shown = time.monotonic()
        label = h.find_accessible(clock.pid, role="label", name_regex=TIME_RE, timeout=5)
        seen = time.monotonic()
        # The first tick comes one second after start-up; allow for a slow machine.
        self.assertLess(seen - shown, 1.0 + 2.0 * harness.timeout_scale())
        first = datetime.datetime.strptime("2026-12-20 " + label["name"], "%Y-%m-%d %H:%M:%S")
        self.assertGreaterEqual(first, start)
        self.assertLessEqual(first, start + datetime.timedelta(seconds=seen - launched + 1))

        def next_second():
            node = h.find_accessible(clock.pid, role="label", name_regex=TIME_RE)
            return node if node["name"] != label["name"] else None
        later = harness.wait_for(next_second, timeout=3, message="Label1 to change")
        self.assertGreater(later["name"], label["name"])
        weekday = h.find_accessible(clock.pid, role="label", name_regex=f"^[{WEEKDAYS}]$")
        self.assertEqual(weekday["name"], WEEKDAYS[start.weekday()])

    def test_second_start_shows_message_and_ends(self):
        h = self.h
        first, wid = self.start_clock()
        h.wait_tray_icons(1, pid=first.pid)

        def press_return(box, second):
            h.key("Return", wid=box)

        def click_ok(box, second):
            button = h.find_accessible(second.pid, role="push button", name_regex=r"^(OK|ＯＫ)$")
            x, y, width, height = button["extents"]
            h.click(x + width // 2, y + height // 2)

        for way in (press_return, click_ok):
            with self.subTest(way=way.__name__):
                second = h.start_pikora()
                box = h.find_window(pid=second.pid, name="確認")
                h.find_accessible(second.pid, role="label", name="既にピコラは起動しています！")
                self.assertEqual(h.windows(pid=second.pid), [box], "the second start shows a clock")
                self.assertEqual(h.tray_icons(pid=second.pid), [])
                way(box, second)
                self.assertEqual(second.wait(10), 0)
                self.assertTrue(first.alive())
                self.assertEqual(len(h.tray_icons()), 1)
                self.assertEqual(h.windows(pid=first.pid), [wid])

    def test_close_request_ends_with_status_zero(self):
        h = self.h
        clock, wid = self.start_clock()
        h.wait_tray_icons(1, pid=clock.pid)
        h.close_window(wid)
        self.assertEqual(clock.wait(10), 0)


if __name__ == "__main__":
    harness.main()
