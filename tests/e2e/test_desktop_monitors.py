"""Two monitors of different heights side by side: a stored position in the
dead corner of their bounding box shows the whole clock on one monitor, and
the stored Left/Top stay until the user moves the clock."""

import pytest

import clockdriver as cd
import desktopcases

LEFT, RIGHT = (0, 0, 1280, 800), (1280, 0, 1280, 1024)

# (stored, shown): the last one lies wholly on the tall monitor.
CASES = [((100, 900), (100, 800 - 116)),
         ((1200, 900), (1280, 900)),
         ((1500, 900), (1500, 900))]


@pytest.mark.desktop(tray=False, screen=(2560, 1024))
@pytest.mark.parametrize("stored, shown", CASES)
def test_dead_corner_position_shows_on_one_monitor(desktop, start_clock, stored, shown):
    h = desktop
    h.set_monitors([LEFT, RIGHT])
    h.write_settings(desktopcases.stored_position(*stored))
    clock, wid = start_clock()
    cd.wait_geometry(h, wid, pos=shown, size=cd.BIG_SIZE)
    # A preset and a snapshot keep the stored position.
    cd.click(h, *cd.at(h, wid, *desktopcases.SMALL_BUTTON))
    cd.wait_geometry(h, wid, pos=shown, size=cd.SMALL_SIZE)
    cd.click(h, *cd.at(h, wid, *desktopcases.BIG_BUTTON))
    cd.wait_geometry(h, wid, pos=shown, size=cd.BIG_SIZE)
    cd.settle(h, clock.pid, wid)
    point = h.settings()["DspPoint"]
    assert (point["Left"], point["Top"]) == tuple(str(v * cd.TWIPS_PER_PIXEL) for v in stored)
    # Moved by the user, the clock stores where it shows.
    grab, delta = cd.BACKGROUND_BIG, (-10, -10)
    (wx, wy), (px, py) = cd.left_drag(h, wid, grab, delta, steps=2)
    moved = (wx + shown[0] + grab[0] + delta[0] - px, wy + shown[1] + grab[1] + delta[1] - py)
    cd.wait_geometry(h, wid, pos=moved)
    cd.settle(h, clock.pid, wid)
    point = h.settings()["DspPoint"]
    assert (point["Left"], point["Top"]) == tuple(str(v * cd.TWIPS_PER_PIXEL) for v in moved)
