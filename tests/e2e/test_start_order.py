"""The clock is shown and managed whatever the order in which it and the
window manager (openbox) start, as at a login.

openbox 3.6 at its own start-up can take the clock's map request off its
connection and leave it unhandled until another event reaches it; the clock
reminds it while its window is not mapped.  Without the reminder the race
leaves the clock unmapped in 1 to 9 of 40 starts at the same instant here,
so the racing orders run 20 rounds each."""

import pytest

import harness

ROUNDS = {"together": 20, "clock first": 20, "window manager first": 1, "window manager late": 1}


def start_in_order(h: harness.Harness, order: str) -> tuple[harness.Proc, harness.Proc]:
    """Start the clock and openbox in the order; return (clock, openbox)."""
    if order == "window manager first":
        wm = h.start_openbox()
        return h.start_pikora(), wm
    if order == "together":
        wm = h.start_openbox(wait=False)
        return h.start_pikora(), wm
    clock = h.start_pikora()
    if order == "window manager late":
        # The clock shows itself on a screen that nobody manages yet.
        h.find_window(pid=clock.pid, cls="pikora", managed=False, timeout=15)
    return clock, h.start_openbox(wait=False)


@pytest.mark.desktop(window_manager=False, tray=False)
@pytest.mark.parametrize("order", list(ROUNDS))
def test_clock_is_shown_and_managed(desktop, order, subtests):
    h = desktop
    for round_ in range(ROUNDS[order]):
        with subtests.test(round=round_):
            clock, wm = start_in_order(h, order)
            try:
                wid = h.find_window(pid=clock.pid, cls="pikora", timeout=5)
                geometry = h.window_geometry(wid)
                assert geometry.viewable
                assert (geometry.pos, geometry.size) == ((0, 0), (275, 116))
                assert "_NET_WM_STATE_SKIP_TASKBAR" in h.wm_state(wid)
                assert h.window_workspace(wid) == harness.STICKY
            finally:
                clock.stop()
                wm.stop()
