"""Many clocks started at once on one display: exactly one runs, with one
tray icon; every other start is refused."""

import pytest

import harness


class TestSimultaneousStarts:
    # Without the accessibility bus: fifty clocks registering there take minutes.
    pytestmark = pytest.mark.desktop(accessibility=False)

    def test_simultaneous_starts_give_one_clock(self, desktop, subtests):
        h = desktop

        def clock_window_pids() -> set:
            """The processes that show a clock window (a window of theirs other
            than the refusal's box), read in one pass over the managed windows."""
            return {h.window_pid(w) for w in h.windows(cls="pikora") if h.window_name(w) != "確認"}

        for count in (20, 50):
            with subtests.test(starts=count):
                clocks = [h.start_pikora() for _ in range(count)]
                try:
                    harness.wait_for(lambda: len(h.windows(name="確認")) == count - 1, timeout=60,
                                     message=f"{count - 1} refused starts")
                    showing = clock_window_pids()
                    owners = [c for c in clocks if c.pid in showing]
                    assert len(owners) == 1
                    h.wait_tray_icons(1, pid=owners[0].pid)
                    assert len(h.tray_icons()) == 1
                finally:
                    for clock in clocks:
                        clock.stop()
                h.wait_tray_icons(0)
