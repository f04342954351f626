"""The clock on weston (headless) through XWayland: the face is drawn, not
black, and its own corner stands at the stored place, restart after restart."""

import glob
import os
import subprocess

import PIL.Image
import pytest
import Xlib.X
import Xlib.protocol.event

import clockdriver as cd
import desktopcases
import harness

STORED = (100, 200)


def screenshot(h: harness.Harness) -> PIL.Image.Image:
    """What weston shows (its own screenshot: XWayland's root shows nothing)."""
    folder = h.tmp / "screenshots"
    folder.mkdir(exist_ok=True)
    for old in glob.glob(str(folder / "*.png")):
        os.remove(old)
    subprocess.run(["weston-screenshooter"], cwd=folder, env=h.env, check=True,
                   timeout=20 * harness.timeout_scale(), capture_output=True)
    shot = sorted(glob.glob(str(folder / "*.png")))[-1]
    with PIL.Image.open(shot) as image:
        return image.convert("RGB")


def face_pixels(h: harness.Harness) -> list[tuple[int, int]]:
    shot = screenshot(h)
    return [(x, y) for y in range(0, shot.height) for x in range(0, shot.width)
            if shot.getpixel((x, y)) == cd.FACE_RGB]


def window_on_screen(h: harness.Harness) -> tuple[int, int]:
    """Where weston shows the clock's window: the top-left of its face, which
    starts inside the window's one-pixel border. weston reports no screen
    positions to X (the window stands at 32,32 there wherever it shows)."""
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
    """A left click on the face sent to the window through the X server: weston's
    headless XWayland has no input device and ends on XTEST's input. Its release
    stores the snapshot."""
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
        # weston puts the frame it draws around the window, with its 32 px
        # shadow margin, at the asked place: the clock asks so that its window
        # itself stands at the stored place.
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
