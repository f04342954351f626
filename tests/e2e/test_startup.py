"""Start-up, single instance and close request of the real clock on a desktop
with openbox and a tint2 tray."""

import datetime
import time

import pytest

import harness

TIME_RE = r"^\d\d:\d\d:\d\d$"
WEEKDAYS = "月火水木金土日"  # datetime.weekday(): Monday = 0


def show_clock(h: harness.Harness, **kwargs):
    """Start the clock and wait for its window only (not for its tray icon)."""
    clock = h.start_pikora(**kwargs)
    wid = h.find_window(pid=clock.pid, cls="pikora")
    return clock, wid


class TestStartup:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_window_is_frameless_at_top_left_and_not_in_taskbar(self, desktop):
        h = desktop
        clock, wid = show_clock(h)
        geometry = h.window_geometry(wid)
        assert (geometry.x, geometry.y) == (0, 0)
        assert geometry.size == (275, 116)
        assert h.frame_extents(wid) == (0, 0, 0, 0), "openbox decorated the window"
        assert "_NET_WM_STATE_SKIP_TASKBAR" in h.wm_state(wid)
        h.wait_tray_icons(1, pid=clock.pid)
        # tint2 lists windows in the order it learns of them: once a window started
        # after the clock has its task button, a button of the clock would be there too.
        h.start(["xmessage", "-title", "after-the-clock", "x"])
        h.find_window(name="after-the-clock")
        assert harness.wait_for(h.taskbar_entries, timeout=5) == 1
        assert clock.alive()

    def test_label1_shows_the_time_from_the_first_second(self, desktop):
        h = desktop
        start = datetime.datetime(2026, 12, 20, 7, 5, 9)  # a Sunday
        launched = time.monotonic()
        clock, _ = show_clock(h, faketime=start.strftime("%Y-%m-%d %H:%M:%S"))
        shown = time.monotonic()
        label = h.find_accessible(clock.pid, role="label", name_regex=TIME_RE, timeout=5)
        seen = time.monotonic()
        # The first tick comes one second after start-up; allow for a slow machine.
        assert seen - shown < 1.0 + 2.0 * harness.timeout_scale()
        first = datetime.datetime.strptime("2026-12-20 " + label["name"], "%Y-%m-%d %H:%M:%S")
        assert first >= start
        assert first <= start + datetime.timedelta(seconds=seen - launched + 1)

        def next_second():
            node = h.find_accessible(clock.pid, role="label", name_regex=TIME_RE)
            return node if node["name"] != label["name"] else None
        later = harness.wait_for(next_second, timeout=3, message="Label1 to change")
        assert later["name"] > label["name"]
        weekday = h.find_accessible(clock.pid, role="label", name_regex=f"^[{WEEKDAYS}]$")
        assert weekday["name"] == WEEKDAYS[start.weekday()]

    def test_second_start_shows_message_and_ends(self, desktop, subtests):
        h = desktop
        first, wid = show_clock(h)
        h.wait_tray_icons(1, pid=first.pid)

        def press_return(box, second):
            h.key("Return", wid=box)

        def click_ok(box, second):
            button = h.find_accessible(second.pid, role="push button", name_regex=r"^(OK|ＯＫ)$")
            x, y, width, height = button["extents"]
            h.click(x + width // 2, y + height // 2)

        for way in (press_return, click_ok):
            with subtests.test(way=way.__name__):
                second = h.start_pikora()
                box = h.find_window(pid=second.pid, name="確認")
                h.find_accessible(second.pid, role="label", name="既にピコラは起動しています！")
                assert h.windows(pid=second.pid) == [box], "the second start shows a clock"
                assert h.tray_icons(pid=second.pid) == []
                way(box, second)
                assert second.wait(10) == 0
                assert first.alive()
                assert len(h.tray_icons()) == 1
                assert h.windows(pid=first.pid) == [wid]

    def test_close_request_ends_with_status_zero(self, desktop):
        h = desktop
        clock, wid = show_clock(h)
        h.wait_tray_icons(1, pid=clock.pid)
        h.close_window(wid)
        assert clock.wait(10) == 0
