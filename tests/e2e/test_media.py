"""Background pictures are decoded by the media helper: a hostile file costs
the clock nothing (it keeps ticking every second and shows its colours), and a
good one shows."""

import datetime
import os
import random
import time
from pathlib import Path

import png
import pytest
from PIL import Image

import clockdriver as cd
import harness

FACE = (5, 5)   # a point of the window's own face, outside the labels


def huge_png(path: Path, side: int = 30000) -> Path:
    """A real black 1-bit PNG of side x side pixels (about 100 KB on disk),
    written row by row: no picture of that size is held in memory."""
    row = bytes((side + 7) // 8)
    with path.open("wb") as out:
        png.Writer(side, side, greyscale=True, bitdepth=1, compression=9).write_packed(
            out, (row for _ in range(side)))
    return path


def jpeg(path: Path, side: int = 200, **options) -> Path:
    Image.new("RGB", (side, side), (0, 0, 255)).save(path, "JPEG", **options)
    return path


def scan_bomb(path: Path, scans: int, side: int = 200) -> Path:
    """A progressive JPEG whose last scan repeats: each repetition is one more
    pass over the whole picture for a decoder."""
    data = jpeg(path, side, progressive=True).read_bytes()
    last = data.rindex(b"\xff\xda")
    end = data.rindex(b"\xff\xd9")
    path.write_bytes(data[:end] + data[last:end] * scans + data[end:])
    return path


def hostile_pictures(folder: Path) -> dict[str, Path]:
    folder.mkdir()
    truncated = jpeg(folder / "truncated.jpg")
    truncated.write_bytes(truncated.read_bytes()[:400])
    noise = folder / "noise.jpg"
    noise.write_bytes(random.Random(11).randbytes(200_000))
    fifo = folder / "fifo.jpg"
    os.mkfifo(fifo)
    (folder / "folder.jpg").mkdir()
    return {
        "truncated": truncated,
        "random bytes": noise,
        "JPEG scan bomb": scan_bomb(folder / "bomb.jpg", 2000),
        # Few enough scans to be decoded, but for longer than the time limit.
        "slow JPEG": scan_bomb(folder / "slow.jpg", 290, side=5000),
        "30000 x 30000 PNG": huge_png(folder / "huge.png"),
        "FIFO": fifo,
        "folder": folder / "folder.jpg",
        "/dev/zero": Path("/dev/zero"),
        "missing": folder / "missing.jpg",
    }


class TestHostilePicture:
    pytestmark = pytest.mark.desktop(accessibility=True)

    @pytest.fixture(autouse=True)
    def _desktop(self, desktop):
        self.h = desktop

    def start_with_picture(self, picture: Path):
        self.h.write_settings(f"[Form]\nPic={picture}\n")
        return cd.start_clock(self.h, wait_tray=False)

    def assert_ticks_every_second(self, clock, wid, seconds: int = 3):
        """Label1 changes on the screen every second: a freeze of more than a
        second keeps one second on show for two.  The screen comes from the X
        server, whatever the clock does, and each picture is taken in a few
        milliseconds; the label's text (a screen reader's query, slow on a
        loaded machine) goes on too."""
        h = self.h
        label = cd.accessible(h, clock.pid, "label", name_regex=r"^\d\d:\d\d:\d\d$")
        geo = h.window_geometry(wid)
        x, y, width, height = label["extents"]
        box = (x - geo.x, y - geo.y, x - geo.x + width, y - geo.y + height)
        changes = []   # (end of the first grab that showed it, start of the last one, picture)

        def enough():
            began = time.monotonic()
            picture = h.grab_window(wid).crop(box).tobytes()
            ended = time.monotonic()
            if changes and changes[-1][2] == picture:
                changes[-1] = (changes[-1][0], began, picture)
            else:
                changes.append((ended, began, picture))
            return len(changes) > seconds
        harness.wait_for(enough, timeout=seconds + 5 * harness.timeout_scale(), interval=0.02,
                         message="Label1 to go on changing")
        held = [round(last - first, 2) for first, last, _ in changes if last - first > 2.0]
        assert held == [], f"Label1 stayed the same for {held} s"
        assert cd.label_time(h, clock.pid) != label["name"]

    def test_hostile_pictures_leave_the_clock_ticking_in_its_colours(self, desktop, subtests):
        h = desktop
        clock, wid = self.start_with_picture(h.tmp / "none.jpg")
        self.assert_ticks_every_second(clock, wid)  # drawn, as each hostile one below
        colours = cd.window_pixels(h, wid, [FACE])[FACE]
        clock.stop()
        for name, picture in hostile_pictures(h.tmp / "hostile").items():
            with subtests.test(picture=name):
                clock, wid = self.start_with_picture(picture)
                self.assert_ticks_every_second(clock, wid)
                assert cd.window_pixels(h, wid, [FACE])[FACE] == colours, "something of the file shows"
                assert clock.alive()
                clock.stop()

    def test_good_picture_shows_soon(self, desktop):
        h = desktop
        picture = cd.write_bmp(h.tmp / "背景.bmp", 400, 300, (255, 0, 0))
        launched = time.monotonic()
        clock, wid = self.start_with_picture(picture)
        harness.wait_for(lambda: cd.window_pixels(h, wid, [FACE])[FACE] == (255, 0, 0),
                         timeout=10, interval=0.02, message="the picture to show")
        print(f"picture shown {time.monotonic() - launched:.3f} s after the start")
        self.assert_ticks_every_second(clock, wid, seconds=1)
