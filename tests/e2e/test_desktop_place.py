"""The clock's own place and size on window managers that frame or resize
windows their own way: restarts never move it, a drag moves it by the
pointer's distance for good, and a size given by another program is taken
back."""

import os

import pytest
import Xlib.display
import Xlib.X

import clockdriver as cd
import desktopcases
import harness

STORED = (300, 250)


def desktop_case(desktop: str):
    return pytest.param(desktop, marks=pytest.mark.desktop(desktop=desktop, tray=False),
                        id=desktop)


@pytest.mark.parametrize("desktop_name", [
    # i3 puts the frame of a floating window it first maps at the asked place.
    desktop_case(harness.DESKTOP_I3),
    desktop_case(harness.DESKTOP_TINT2),
    desktop_case(harness.DESKTOP_XFCE),
])
def test_restarts_keep_the_place_and_a_drag_moves_it(desktop, desktop_name, subtests):
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    for run in range(5):
        with subtests.test(restart=run), cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
            cd.click_and_wait_saved(h, wid)
            assert cd.stored_place(h) == STORED
            assert h.window_geometry(wid).pos == STORED
    with subtests.test("a drag of (+100, +50), then a restart"):
        with cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=STORED)
            before = os.stat(h.settings_path).st_ino
            grab = cd.BACKGROUND_BIG
            (wx, wy), (px, py) = cd.left_drag(h, wid, grab, (100, 50))
            # The window follows from the moment it first moved.
            moved = (wx + STORED[0] + grab[0] + 100 - px, wy + STORED[1] + grab[1] + 50 - py)
            cd.wait_geometry(h, wid, pos=moved)
            harness.wait_for(lambda: cd.settings_replaced(h, before), timeout=10,
                             message="the snapshot of the drag")
            assert cd.stored_place(h) == moved
        with cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=moved, size=cd.BIG_SIZE)
            cd.click_and_wait_saved(h, wid)
            assert cd.stored_place(h) == moved


@pytest.mark.parametrize("desktop_name", [
    desktop_case(harness.DESKTOP_I3),
    desktop_case(harness.DESKTOP_ICEWM),
    desktop_case(harness.DESKTOP_FLUXBOX),
    pytest.param("no window manager", marks=pytest.mark.desktop(window_manager=False, tray=False),
                 id="no-window-manager"),
])
def test_a_foreign_size_is_taken_back(desktop, desktop_name):
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    _clock, wid = cd.start_managed_clock(h, managed=desktop_name != "no window manager")
    cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
    # The window's own reports of its sizes, from now on, in order.
    watcher = Xlib.display.Display(h.display)
    try:
        window = watcher.create_resource_object("window", wid)
        window.change_attributes(event_mask=Xlib.X.StructureNotifyMask)
        watcher.sync()
        h.x(["xdotool", "windowsize", str(wid), "600", "400"])
        sizes: list[tuple[int, int]] = []

        def taken_back() -> bool:
            while watcher.pending_events():
                event = watcher.next_event()
                if event.type == Xlib.X.ConfigureNotify and event.window.id == wid:
                    sizes.append((event.width, event.height))
            return (600, 400) in sizes and sizes[-1] == cd.BIG_SIZE
        harness.wait_for(taken_back, timeout=10, message="the clock's own size back",
                         interval=0.05)
    finally:
        watcher.close()
    assert h.window_geometry(wid).pos == STORED

