"""The clock on weston (its x11 back end, as on a desktop) through XWayland:
the face shows at once, also on an XWayland the clock itself starts, its own
corner stands at the stored place, restart after restart, and a newer window
covers it."""

import os

import pytest
import Xlib.X
import Xlib.protocol.event

import clockdriver as cd
import desktopcases
import harness

STORED = (100, 200)


def face_pixels(h: harness.Harness) -> list[tuple[int, int]]:
    shot = h.weston_screen()
    return [(x, y) for y in range(0, shot.height) for x in range(0, shot.width)
            if shot.getpixel((x, y)) == cd.FACE_RGB]


def window_on_screen(h: harness.Harness) -> tuple[int, int]:
    """Where weston shows the clock's window, read from weston's screen: the
    top-left of its face, which starts inside the window's one-pixel border."""
    def face():
        pixels = face_pixels(h)
        # Most of the window's background.
        return pixels if len(pixels) > 0.5 * cd.BIG_SIZE[0] * cd.BIG_SIZE[1] else None
    pixels = harness.wait_for(face, timeout=15, interval=0.3, message="the face on weston's screen")
    return min(x for x, _ in pixels) - 1, min(y for _, y in pixels) - 1


def wait_face_gone(h: harness.Harness) -> None:
    """weston takes an ended clock's window off its screen a moment later."""
    harness.wait_for(lambda: not face_pixels(h), timeout=15, interval=0.3,
                     message="the ended clock's face to leave weston's screen")


def sent_click_and_wait_saved(h: harness.Harness, wid: int) -> None:
    """A left click on the face sent to the window through the X server (weston
    takes its input from its own window on the Xvfb, not from XTEST on XWayland).
    Its release stores the snapshot."""
    before = os.stat(h.settings_path).st_ino
    window = h.xdisplay.create_resource_object("window", wid)
    x, y = cd.BACKGROUND_BIG
    for kind, state in ((Xlib.protocol.event.ButtonPress, 0),
                        (Xlib.protocol.event.ButtonRelease, Xlib.X.Button1Mask)):
        window.send_event(kind(time=Xlib.X.CurrentTime, root=h.xdisplay.screen().root, window=window,
                               same_screen=1, child=Xlib.X.NONE, root_x=x, root_y=y, event_x=x,
                               event_y=y, state=state, detail=1), event_mask=0)
    h.xdisplay.flush()
    harness.wait_for(lambda: cd.settings_replaced(h, before), timeout=10,
                     message="the snapshot of the click")


class TestWestonXwayland:
    pytestmark = pytest.mark.desktop(desktop=harness.DESKTOP_WESTON)

    def test_face_is_drawn_at_the_stored_position(self, desktop):
        h = desktop
        h.write_settings(desktopcases.stored_position(*STORED))
        clock = h.start_pikora()
        wid = h.find_window(pid=clock.pid, managed=False, cls="pikora")
        assert window_on_screen(h) == STORED
        assert h.window_geometry(wid).viewable

    def test_restarts_keep_the_place_and_a_new_place_shows_there(self, desktop, subtests):
        h = desktop

        def start_at_stored_place_and_save(place):
            clock = h.start_pikora()
            wid = h.find_window(pid=clock.pid, managed=False, cls="pikora")
            try:
                assert window_on_screen(h) == place
                sent_click_and_wait_saved(h, wid)
                assert cd.stored_place(h) == place
            finally:
                clock.stop()
                wait_face_gone(h)

        h.write_settings(desktopcases.stored_position(*STORED))
        for run in range(5):
            with subtests.test(restart=run):
                start_at_stored_place_and_save(STORED)
        # weston carries out no move a drag asks for: a place 100 px right and
        # 50 px down is stored as a drag on another desktop would.
        with subtests.test("a place 100 px right and 50 px down"):
            moved = (STORED[0] + 100, STORED[1] + 50)
            h.write_settings(desktopcases.stored_position(*moved))
            start_at_stored_place_and_save(moved)

    def test_a_newer_window_covers_the_clock(self, desktop):
        h = desktop
        h.write_settings(desktopcases.stored_position(*STORED))
        clock = h.start_pikora()
        window_on_screen(h)
        # Larger than the room weston leaves around it wherever it puts it.
        margin = 40
        size = (h.screen_size[0] - margin, h.screen_size[1] - margin)
        h.start(["xclock", "-bg", "blue", "-geometry", f"{size[0]}x{size[1]}"])
        harness.wait_for(lambda: not face_pixels(h), timeout=10, interval=0.3,
                         message="the newer window over the clock's face")
        assert clock.alive()


@pytest.mark.desktop(desktop=harness.DESKTOP_WESTON, fresh_xwayland=True)
def test_face_shows_on_an_xwayland_the_clock_starts(desktop, subtests):
    """At login the clock may be the first X program: weston starts XWayland for
    it, and shows the face without waiting for anything else to repaint."""
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    h.start_pikora()
    pixels = harness.wait_for(lambda: face_pixels(h), timeout=5, interval=0.2,
                              message="the face on weston's screen with nothing else drawn")
    assert (min(x for x, _ in pixels) - 1, min(y for _, y in pixels) - 1) == STORED
