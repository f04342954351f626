"""The clock on sway (headless, through XWayland): its own file, since
python3-xlib cannot open XWayland's display in a process that opened Xvfb's."""

import os

import pytest

import clockdriver as cd
import desktopcases
import harness

STORED = (300, 250)


@pytest.mark.desktop(desktop=harness.DESKTOP_SWAY, tray=False)
def test_a_drag_not_carried_out_stores_the_place_the_window_has(desktop):
    """sway centres a floating X window again at each move it asks for."""
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    with cd.running_clock(h) as wid:
        # sway maps the window where it was asked and centres it a moment
        # later: a click before that stores the place it had then.
        shown = harness.wait_for(lambda: (pos := h.window_geometry(wid).pos) != STORED and pos,
                                 message="sway to centre the clock")
        cd.click_and_wait_saved(h, wid)
        assert h.window_geometry(wid).pos == shown
        assert cd.stored_place(h) == shown
        before = os.stat(h.settings_path).st_ino
        x0, y0 = cd.at(h, wid, *cd.BACKGROUND_BIG)
        cd.drag(h, x0, y0, x0 + 100, y0 + 50)
        harness.wait_for(lambda: cd.settings_replaced(h, before), timeout=10,
                         message="the snapshot of the drag")
        assert h.window_geometry(wid).pos == shown
        assert cd.stored_place(h) == shown
