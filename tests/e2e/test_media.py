"""Background pictures are decoded by the media helper: a hostile file costs
the clock nothing (it keeps ticking every second and shows its colours), and a
good one shows."""

import array
import contextlib
import os
import random
import signal
import struct
import sys
import time
import zlib
from pathlib import Path

import png
import pytest
from PIL import Image

import clockdriver as cd
import harness

FACE = (5, 5)   # a point of the window's own face, outside the labels


CORNER = 16     # the side of the block of its own colour at a picture's top left
GREEN = (0, 200, 0)
RED = (200, 30, 30)


def huge_png(path: Path, side: int = 30000) -> Path:
    """A real 1-bit PNG of side x side pixels (about 100 KB on disk), black with
    a white corner, written row by row: no picture of that size is held in memory."""
    black = bytes((side + 7) // 8)
    corner = b"\xff" * (CORNER // 8) + black[CORNER // 8:]
    with path.open("wb") as out:
        png.Writer(side, side, greyscale=True, bitdepth=1, compression=9).write_packed(
            out, (corner if y < CORNER else black for y in range(side)))
    return path


def interlaced_png(path: Path, side: int) -> Path:
    """A black 1-bit interlaced PNG, its rows written pass by pass straight
    through zlib: no picture of that size is held in memory."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    packer = zlib.compressobj(9)
    data = []
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):   # the passes of Adam7
        width = (side - x0 + dx - 1) // dx
        height = (side - y0 + dy - 1) // dy
        if width and height:
            row = bytes(1 + (width + 7) // 8)  # the filter byte, then the pixels
            data.extend(packer.compress(row) for _ in range(height))
    data.append(packer.flush())
    header = struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 1)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(data))
                     + chunk(b"IEND", b""))
    return path


def corner_png(path: Path, width: int, height: int, interlace: bool = False) -> Path:
    """An RGB PNG, red with a green corner, written row by row."""
    corner = bytes(GREEN) * CORNER + bytes(RED) * (width - CORNER)
    rest = bytes(RED) * width
    rows = (corner if y < CORNER else rest for y in range(height))
    with path.open("wb") as out:
        writer = png.Writer(width, height, greyscale=False, bitdepth=8, interlace=interlace)
        if interlace:
            writer.write_array(out, array.array("B", b"".join(rows)))
        else:
            writer.write_packed(out, rows)
    return path


def corner_jpeg(path: Path, width: int, height: int, **options) -> Path:
    image = Image.new("RGB", (width, height), RED)
    image.paste(GREEN, (0, 0, CORNER, CORNER))
    image.save(path, "JPEG", quality=90, **options)
    return path


def photo_jpeg(path: Path, width: int, height: int) -> Path:
    """A progressive JPEG with a photo's detail (smoothed noise: it does not
    compress to nothing), with a green corner."""
    image = Image.merge("RGB", [Image.effect_noise((width // 2, height // 2), 32) for _ in range(3)])
    image = image.resize((width, height), Image.BILINEAR)
    image.paste(GREEN, (0, 0, CORNER, CORNER))
    image.save(path, "JPEG", quality=85, progressive=True)
    return path


def corner_gif(path: Path, width: int, height: int) -> Path:
    image = Image.new("P", (width, height), 0)
    image.putpalette(RED + GREEN)
    image.paste(1, (0, 0, CORNER, CORNER))
    image.save(path, "GIF")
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


def near(colour, expected, tolerance: int = 8) -> bool:
    """JPEG's rounding aside, the same colour."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


BUSY_LOOP = "while True: pass"


@contextlib.contextmanager
def busy_core(h: harness.Harness):
    """Programs started in the block share one core with two busy loops: this
    process is pinned to it, so what it starts is too."""
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {max(allowed)})
    loops = []
    try:
        loops = [h.start([sys.executable, "-c", BUSY_LOOP], name="busy") for _ in range(2)]
        yield
    finally:
        for loop in loops:
            loop.signal(signal.SIGKILL)
            loop.wait()
        os.sched_setaffinity(0, allowed)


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
        # Few enough scans to be decoded, but for longer than the time limit
        # (14 s of processor time here).
        "slow JPEG": scan_bomb(folder / "slow.jpg", 290, side=12000),
        # Its first rows need the whole file, and it is over the limit of a
        # picture decoded whole.
        "interlaced 14000 x 14000 PNG": interlaced_png(folder / "interlaced.png", 14000),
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
        cd.assert_ticks_every_second(self.h, clock.pid, wid, seconds)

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

    def test_large_pictures_show_their_corner(self, desktop, subtests):
        """Phone photos and larger: only their top left is decoded, or the whole
        picture where its format allows no less, so each shows within the
        helper's time and memory limits."""
        h = desktop
        folder = h.tmp / "large"
        folder.mkdir()
        cases = {
            # A progressive JPEG is decoded through all its scans before its
            # first row: 0.3 s here at this size, 0.7 s at 12000 x 9000.
            "8000 x 6000 progressive JPEG":
                (lambda p: corner_jpeg(p, 8000, 6000, progressive=True), "big.jpg", GREEN, False),
            "12000 x 9000 JPEG": (lambda p: corner_jpeg(p, 12000, 9000), "bigger.jpg", GREEN, False),
            # 1 s of processor time here: on a third of a core, longer than
            # any wall-clock limit of a couple of seconds.
            "12000 x 9000 progressive photo, on a busy core":
                (lambda p: photo_jpeg(p, 12000, 9000), "photo.jpg", GREEN, True),
            "16000 x 12000 PNG": (lambda p: corner_png(p, 16000, 12000), "big.png", GREEN, False),
            "30000 x 30000 1-bit PNG": (huge_png, "huge.png", (255, 255, 255), False),
            "interlaced PNG": (lambda p: corner_png(p, 400, 300, interlace=True), "interlaced.png", GREEN, False),
            # Decoded whole, over Qt's own limit of a picture's memory.
            "8000 x 6000 GIF": (lambda p: corner_gif(p, 8000, 6000), "big.gif", GREEN, False),
        }
        for name, (make, file_name, corner, busy) in cases.items():
            with subtests.test(picture=name):
                picture = make(folder / file_name)
                with busy_core(h) if busy else contextlib.nullcontext():
                    launched = time.monotonic()
                    clock, wid = self.start_with_picture(picture)
                    try:
                        harness.wait_for(lambda: near(cd.window_pixels(h, wid, [FACE])[FACE], corner),
                                         timeout=30, interval=0.02, message=f"the corner of the {name} to show")
                        print(f"{name}: corner shown {time.monotonic() - launched:.3f} s after the start")
                    finally:
                        clock.stop()
                        picture.unlink()

    def test_good_picture_shows_soon(self, desktop):
        h = desktop
        picture = cd.write_bmp(h.tmp / "背景.bmp", 400, 300, (255, 0, 0))
        launched = time.monotonic()
        clock, wid = self.start_with_picture(picture)
        harness.wait_for(lambda: cd.window_pixels(h, wid, [FACE])[FACE] == (255, 0, 0),
                         timeout=10, interval=0.02, message="the picture to show")
        print(f"picture shown {time.monotonic() - launched:.3f} s after the start")
        self.assert_ticks_every_second(clock, wid, seconds=1)

    def test_picture_whose_name_is_not_utf8_shows_and_is_not_stored(self, desktop, start_clock):
        """The Shift_JIS name of "テスト.bmp", listed with U+FFFD for each byte
        that is not UTF-8: a click shows it; the settings file cannot hold it."""
        h = desktop
        focus = cd.FocusWatcher(h)
        clock, wid = start_clock(program_dir_copy=True, wait_tray=False)
        name = "テスト".encode("shift_jis")
        cd.write_bmp(clock.program_dir / os.fsdecode(name + b".bmp"), 400, 300, (255, 0, 0))
        cd.choose(h, focus, clock.pid, wid, "変更", "背景の選択", "画像選択")
        dialog = h.find_window(pid=clock.pid, name="画像ファイルの選択")
        shown = name.decode("utf-8", errors="replace") + ".bmp"
        cd.click_accessible(h, cd.file_item(h, clock.pid, shown))
        harness.wait_for(lambda: cd.window_pixels(h, wid, [FACE])[FACE] == (255, 0, 0),
                         timeout=10, interval=0.05, message="the picture to show")

        cd.click_accessible(h, cd.accessible(h, clock.pid, "push button", name="ＯＫ"))
        box = h.find_window(pid=clock.pid, name="ピコラ")
        h.find_accessible(clock.pid, role="label",
                          name="このファイル名は設定に保存できない文字を含んでいます。名前を変えてから選んでください。")
        h.key("Return", wid=box)
        h.wait_window_gone(box)
        assert h.windows(pid=clock.pid, name="画像ファイルの選択") == [dialog]
        assert "Pic" not in h.settings().get("Form", {})
