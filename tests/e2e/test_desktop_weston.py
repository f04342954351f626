"""The clock on weston (headless) through XWayland: the face is drawn, not
black, and stands where it was stored."""

import glob
import subprocess

import PIL.Image
import pytest

import clockdriver as cd
import desktopcases
import harness


class TestWestonXwayland:
    pytestmark = pytest.mark.desktop(desktop=harness.DESKTOP_WESTON)

    @staticmethod
    def screenshot(h: harness.Harness) -> PIL.Image.Image:
        """What weston shows (its own screenshot: XWayland's root shows nothing)."""
        folder = h.tmp / "screenshots"
        folder.mkdir(exist_ok=True)
        subprocess.run(["weston-screenshooter"], cwd=folder, env=h.env, check=True,
                       timeout=20 * harness.timeout_scale(), capture_output=True)
        shot = sorted(glob.glob(str(folder / "*.png")))[-1]
        with PIL.Image.open(shot) as image:
            return image.convert("RGB")

    def test_face_is_drawn_at_the_stored_position(self, desktop):
        h = desktop
        h.write_settings(desktopcases.stored_position(100, 200))
        clock = h.start_pikora()
        wid = h.find_window(pid=clock.pid, managed=False, cls="pikora")

        def face_pixels():
            shot = self.screenshot(h)
            face = [(x, y) for y in range(0, shot.height, 2) for x in range(0, shot.width, 2)
                    if shot.getpixel((x, y)) == cd.FACE_RGB]
            # Most of the window's background (every second pixel each way).
            return face if len(face) > 0.5 * (275 * 116) / 4 else None
        face = harness.wait_for(face_pixels, timeout=15, interval=0.3,
                                message="the face on weston's screen")
        left, top = min(x for x, _ in face), min(y for _, y in face)
        # weston puts the frame it draws around the window, with its 32 px
        # shadow margin, at the asked place: the face lies within that margin.
        assert (100 <= left <= 100 + 34 and 200 <= top <= 200 + 34), (left, top)
        assert h.window_geometry(wid).viewable
