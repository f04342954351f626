"""Helpers for end-to-end tests that drive the clock the way a user does:
its window layout, the popup menu (opened with the pointer, walked with the
keyboard while a screen reader's focus events confirm each step), stacking
order, pictures, recorded sound and the settings snapshot.

Builds on harness.py; the AT-SPI focus listener is atspi_probe run in
Debian's python3 with python3-pyatspi, like the harness's own queries."""

from __future__ import annotations

import array
import contextlib
import json
import os
import subprocess
import sys
import time
from pathlib import Path
from typing import Any, Optional

import PIL.Image

import harness

# ----------------------------------------------------------------------------
# The clock window, window-relative pixel coordinates (the 1 px border included)

BIG_SIZE = (275, 116)
SMALL_SIZE = (195, 48)
BIG_TWIPS = {"Height": "1740", "Width": "4125"}
SMALL_TWIPS = {"Height": "720", "Width": "2925"}

FACE_RGB = (0x80, 0xFF, 0x80)   # default FormBackColor 8454016 (0x0080FF80)
BLACK = (0, 0, 0)

LABEL1_RECT = (14, 7, 137, 34)  # x, y, width, height
LABEL2_RECT = (150, 7, 33, 34)
PICTURE1_CENTER = (9, 37)       # "大" at (5, 33), 9 x 9
PICTURE2_CENTER = (9, 11)       # "小" at (5, 7), 9 x 9
COMMAND1_CENTER = (9, 24)       # the date button at (5, 16), 9 x 17
# Points of the bare background, inside both window sizes.
BACKGROUND_POINTS = ((100, 44), (190, 20))
BACKGROUND_BIG = (200, 80)      # only inside the big size

TWIPS_PER_PIXEL = 15

# The popup menu opened from the tray icon has its top-left corner this far
# above the pointer.
MENU_TOP_LEFT_ABOVE_TRAY = 128

# ----------------------------------------------------------------------------
# The 18 keys of the snapshot with the values a fresh clock writes.

def default_snapshot(left: int = 0, top: int = 0, size: tuple[int, int] = BIG_SIZE,
                     temae: bool = False) -> dict[str, dict[str, str]]:
    """What a snapshot of a clock with the default face holds; left/top/size in pixels."""
    return {
        "DspPoint": {"Left": str(left * TWIPS_PER_PIXEL), "Top": str(top * TWIPS_PER_PIXEL),
                     "Height": str(size[1] * TWIPS_PER_PIXEL),
                     "Width": str(size[0] * TWIPS_PER_PIXEL),
                     "Temae": "True" if temae else "False"},
        "DspColor": {"FormBackColor": "8454016", "Label1BackColor": "0",
                     "Label1ForeColor": "16711935", "Label2BackColor": "0",
                     "Label2ForeColor": "16711935"},
        "TFont": {"Bold": "False", "Italic": "True", "FontSize": "20",
                  "FontName": "ＭＳ ゴシック"},
        "YFont": {"Bold": "False", "Italic": "False", "FontSize": "20",
                  "FontName": "ＭＳ ゴシック"},
    }


def stored_keys(settings: dict) -> dict:
    """The settings without empty sections (Qt may leave "[General]" behind)."""
    return {section: keys for section, keys in settings.items() if keys}


# ----------------------------------------------------------------------------
# Starting and finding

def start_clock(h: harness.Harness, *, wait_tray: bool = True, **kwargs):
    """Start the clock; return (proc, window id) once its window is shown and,
    with a tray host, its tray icon docked."""
    proc = h.start_pikora(**kwargs)
    wid = h.find_window(pid=proc.pid, cls="pikora", timeout=15)
    if wait_tray and h.tint2 is not None:
        h.wait_tray_icons(1, pid=proc.pid, timeout=15)
    return proc, wid


def start_managed_clock(h: harness.Harness, managed: bool = True) -> tuple[harness.Proc, int]:
    """Start the clock; return (proc, window id) once its window shows (with
    managed=False also a window no window manager manages)."""
    clock = h.start_pikora()
    return clock, h.find_window(pid=clock.pid, cls="pikora", managed=managed, timeout=15)


@contextlib.contextmanager
def running_clock(h: harness.Harness, managed: bool = True):
    """A clock for the block: its window id; ended by a close request after it."""
    clock, wid = start_managed_clock(h, managed)
    try:
        yield wid
    finally:
        clock.stop()


def settings_replaced(h: harness.Harness, before: int) -> bool:
    """The settings file was written anew (each write replaces it)."""
    try:
        return os.stat(h.settings_path).st_ino != before
    except FileNotFoundError:
        return False


def click_and_wait_saved(h: harness.Harness, wid: int) -> None:
    """A left click on the face: its release stores the snapshot."""
    before = os.stat(h.settings_path).st_ino
    click(h, *at(h, wid, *BACKGROUND_BIG))
    harness.wait_for(lambda: settings_replaced(h, before), timeout=10,
                     message="the snapshot of the click")


def stored_place(h: harness.Harness) -> tuple[int, int]:
    place = h.settings()["DspPoint"]
    return int(place["Left"]) // TWIPS_PER_PIXEL, int(place["Top"]) // TWIPS_PER_PIXEL


def at(h: harness.Harness, wid: int, dx: int, dy: int) -> tuple[int, int]:
    """Screen point of a window-relative point."""
    g = h.window_geometry(wid)
    return g.x + dx, g.y + dy


def wait_geometry(h: harness.Harness, wid: int, pos: Optional[tuple[int, int]] = None,
                  size: Optional[tuple[int, int]] = None, timeout: float = 10.0) -> harness.Geometry:
    """Wait until the window stands at pos and/or has size; return its geometry."""
    def check():
        g = h.window_geometry(wid)
        if pos is not None and g.pos != pos:
            return None
        if size is not None and g.size != size:
            return None
        return g
    try:
        return harness.wait_for(check, timeout=timeout, message=f"window at {pos} size {size}")
    except TimeoutError as e:
        raise AssertionError(f"{e}; window now {h.window_geometry(wid)}") from None


def popups(h: harness.Harness, pid: int) -> list[int]:
    """Viewable override-redirect windows of the process other than its tray
    icon (open popup menus; a tooltip would count too)."""
    tray = {icon.wid for icon in h.tray_icons(pid)}
    found = []
    for wid in h.windows(pid=pid, managed=False, viewable=True):
        if wid in tray:
            continue
        try:
            g = h.window_geometry(wid)
        except harness.ToolError:
            continue
        if g.override_redirect and g.width > 20 and g.height > 20:
            found.append(wid)
    return found


def wait_popup(h: harness.Harness, pid: int, before: list[int] = (),
               timeout: float = 10.0) -> tuple[int, harness.Geometry]:
    """Wait for a popup of the process that was not open before; return it and its geometry."""
    def new():
        fresh = [w for w in popups(h, pid) if w not in before]
        return fresh[0] if len(fresh) == 1 else None
    try:
        wid = harness.wait_for(new, timeout=timeout, message="the popup menu")
    except TimeoutError as e:
        shown = []
        for w in h.windows(pid=pid, managed=False, viewable=True):
            try:
                shown.append(f"{w:#x} {h.window_name(w)!r} {h.window_geometry(w)}")
            except harness.ToolError:
                pass
        raise AssertionError(f"{e}; popups before {[hex(w) for w in before]}; windows of the "
                             f"process now {shown}; pointer at {h.pointer()}") from None
    return wid, h.window_geometry(wid)


def wait_no_popup(h: harness.Harness, pid: int, timeout: float = 10.0) -> None:
    harness.wait_for(lambda: not popups(h, pid), timeout=timeout, message="the menu to close")


def move_pointer(h: harness.Harness, x: int, y: int) -> None:
    """Move the pointer to (x, y).  (``xdotool mousemove --sync`` to the point where
    the pointer already is waits some 15 s for a motion that never comes.)"""
    if h.pointer() != (x, y):
        h.mouse_move(x, y)


def click(h: harness.Harness, x: int, y: int, button: int = 1) -> None:
    move_pointer(h, x, y)
    h.x(["xdotool", "click", str(button)])


def drag(h: harness.Harness, x0: int, y0: int, x1: int, y1: int, button: int = 1,
         steps: int = 8) -> None:
    """Press at (x0, y0), move in ``steps`` steps to (x1, y1) as fast as xdotool
    goes, release there."""
    move_pointer(h, x0, y0)
    args = ["xdotool", "mousedown", str(button)]
    last = (x0, y0)
    for i in range(1, steps + 1):
        point = (x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        if point != last:
            args += ["mousemove", "--sync", str(point[0]), str(point[1])]
        last = point
    h.x(args + ["mouseup", str(button)])


def open_menu(h: harness.Harness, pid: int, x: int, y: int,
              timeout: float = 10.0) -> tuple[int, harness.Geometry]:
    """Right click at the screen point (x, y) and wait for the popup menu."""
    before = popups(h, pid)
    click(h, x, y, button=3)
    return wait_popup(h, pid, before, timeout=timeout)


def open_tray_menu(h: harness.Harness, pid: int) -> tuple[int, harness.Geometry]:
    icon = h.wait_tray_icons(1, pid=pid)[0]
    return open_menu(h, pid, *icon.center)


class FocusWatcher:
    """Follows the accessible focus of every clock process on the desktop
    (needs Harness(accessibility=True))."""

    def __init__(self, h: harness.Harness):
        if "QT_LINUX_ACCESSIBILITY_ALWAYS_ON" not in h.env:
            raise harness.HarnessError("FocusWatcher needs Harness(accessibility=True)")
        self.h = h
        # A Qt popup menu is not listed under its application over AT-SPI, but
        # its items announce themselves with focus events when highlighted.
        self.proc = h.start(h.probe_argv("atspi_probe", "focus"), env=h.probe_env(),
                            name="focus-listener")
        harness.wait_for(lambda: self._lines(ready=True), timeout=20,
                         message="the AT-SPI focus listener")

    def _lines(self, ready: bool = False) -> list[dict[str, Any]]:
        out = []
        for line in self.proc.log().splitlines():
            try:
                item = json.loads(line)
            except ValueError:
                continue
            if ready and item.get("ready"):
                return [item]
            if "name" in item:
                out.append(item)
        if not self.proc.alive():
            raise harness.HarnessError(f"focus listener ended:\n{self.proc.log_tail()}")
        return [] if ready else out

    def events(self, pid: int) -> list[dict[str, Any]]:
        """Objects of the process that gained the focus, oldest first."""
        return [e for e in self._lines() if e.get("pid") == pid]

    def wait_new(self, pid: int, after: int, timeout: float) -> Optional[dict[str, Any]]:
        """The newest focus of the process once there are more than ``after`` events,
        None if none came within ``timeout`` seconds."""
        try:
            return harness.wait_for(lambda: self.events(pid)[after:] and self.events(pid)[-1],
                                    timeout=timeout, interval=0.03, message="a focus event")
        except TimeoutError:
            return None


def choose(h: harness.Harness, watcher: FocusWatcher, pid: int, wid: int, *path: str,
           tray: bool = False, point: Optional[tuple[int, int]] = None,
           by_click: bool = False) -> None:
    """Open the popup menu (right click on the clock's background at ``point``,
    or on the tray icon) and choose the item at ``path`` ("変更", "時計の大きさ",
    "小"): Down until the item has the focus, Right into a submenu, then Return
    (or a left click on the item with by_click=True).  Each step waits for the focus
    to arrive, so a key pressed before the menu took the keyboard is repeated."""
    seen = len(watcher.events(pid))
    if tray:
        open_tray_menu(h, pid)
    else:
        open_menu(h, pid, *at(h, wid, *(point or BACKGROUND_POINTS[0])))
    step = 1.0 * harness.timeout_scale()
    focused: Optional[dict[str, Any]] = None
    names: list[str] = []
    for depth, caption in enumerate(path):
        for _ in range(24):
            if focused is not None and focused["name"] == caption:
                break
            h.key("Down")
            event = watcher.wait_new(pid, seen, step)
            if event is not None:
                seen = len(watcher.events(pid))
                focused = event
                names.append(event["name"])
        else:
            raise AssertionError(f"menu item {caption!r} never got the focus; seen {names}")
        if depth < len(path) - 1:
            h.key("Right")
            event = watcher.wait_new(pid, seen, 5 * step)
            if event is None or event["name"] == caption:
                raise AssertionError(f"the submenu of {caption!r} did not open")
            seen = len(watcher.events(pid))
            focused = event
            names.append(event["name"])
    if by_click and focused and focused.get("extents"):
        x, y, width, height = focused["extents"]
        click(h, x + width // 2, y + height // 2)
    else:
        h.key("Return")
    wait_no_popup(h, pid)


def settle(h: harness.Harness, pid: int, wid: int) -> None:
    """Make sure every input sent so far has been handled: open the menu with a
    right click on the clock's background (its press handler runs after the
    earlier events) and close it again with Escape.  A window still on its way
    after a fast drag may leave the click on the desktop; then it clicks again
    where the window is now."""
    for attempt in range(3):
        g = h.window_geometry(wid)
        for dx, dy in BACKGROUND_POINTS + (BACKGROUND_BIG,):
            x, y = g.x + dx, g.y + dy
            if dx < g.width and dy < g.height and 0 <= x < h.screen_size[0] \
                    and 0 <= y < h.screen_size[1]:
                break
        else:
            raise harness.HarnessError(f"no background of the clock on the screen: {g}")
        try:
            open_menu(h, pid, x, y, timeout=5.0 if attempt < 2 else 10.0)
            break
        except AssertionError:
            if attempt == 2 or h.window_geometry(wid) == g:
                raise
    h.key("Escape")
    wait_no_popup(h, pid)


def left_drag(h: harness.Harness, wid: int, grab: tuple[int, int], delta: tuple[int, int],
              steps: int = 8, follow: bool = False):
    """A drag with the left button: press at the window-relative point ``grab``,
    move the pointer by ``delta`` in ``steps`` steps, release.

    The clock reads the pointer's position when it handles the press, so a
    pointer that moves before then takes the window along only from there.  So
    the pointer first creeps sideways one pixel at a time until the window has
    moved: from that moment on (returned as (window position, pointer position))
    the window must follow the pointer exactly.  The rest of the way goes as
    fast as xdotool moves, or with follow=True one step at a time, each step
    waiting until the window has followed exactly."""
    g = h.window_geometry(wid)
    x0, y0 = g.x + grab[0], g.y + grab[1]
    move_pointer(h, x0, y0)
    h.mouse_down(1)
    ux = -1 if delta[0] < 0 else 1
    synced = None
    for k in range(1, 9):
        h.mouse_move(x0 + k * ux, y0)
        try:
            moved = harness.wait_for(lambda: h.window_geometry(wid).pos != g.pos and
                                     h.window_geometry(wid).pos, timeout=3.0,
                                     message="the window to follow the pointer")
        except TimeoutError:
            continue
        synced = (moved, (x0 + k * ux, y0))
        break
    if synced is None:
        h.mouse_up(1)
        raise AssertionError(f"the window does not follow a left drag; it stays at {g.pos}")
    (wx, wy), (px, py) = synced
    x1, y1 = x0 + delta[0], y0 + delta[1]
    args, last = ["xdotool"], (px, py)
    for i in range(1, steps + 1):
        point = (px + (x1 - px) * i // steps, py + (y1 - py) * i // steps)
        if point == last:
            continue
        if follow:
            h.mouse_move(*point)
            wait_geometry(h, wid, pos=(wx + point[0] - px, wy + point[1] - py))
        else:
            args += ["mousemove", "--sync", str(point[0]), str(point[1])]
        last = point
    h.x(args + ["mouseup", "1"])
    return synced


TIME_RE = r"^\d\d:\d\d:\d\d$"


def label_time(h: harness.Harness, pid: int, timeout: float = 10.0) -> str:
    """The text of Label1 while it shows the time, as a screen reader reads it."""
    return h.find_accessible(pid, role="label", name_regex=TIME_RE, timeout=timeout)["name"]


def assert_ticks_every_second(h: harness.Harness, pid: int, wid: int,
                              seconds: int = 3) -> list[str]:
    """Label1 changes on the screen every second for more than ``seconds``
    changes: a freeze of more than a second keeps one second on show for two.
    The screen comes from the X server, whatever the clock does, and each
    picture is taken in a few milliseconds (a screen reader's query is slow on
    a loaded machine).  Returns the time shown at the end, as a list."""
    label = accessible(h, pid, "label", name_regex=r"^\d\d:\d\d:\d\d$")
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
    shown = label_time(h, pid)
    assert shown != label["name"]
    return [shown]


def accessible(h: harness.Harness, pid: int, role: str, name: Optional[str] = None,
               name_regex: Optional[str] = None, timeout: float = 10.0) -> dict[str, Any]:
    return h.find_accessible(pid, role=role, name=name, name_regex=name_regex, timeout=timeout)


def click_accessible(h: harness.Harness, node: dict[str, Any]) -> None:
    x, y, width, height = node["extents"]
    click(h, x + width // 2, y + height // 2)


def file_items(h: harness.Harness, pid: int) -> list[dict[str, Any]]:
    """The items of the open dialog's file list ("ファイル"), as screen readers see them."""
    tree = h.accessible_tree(pid)
    files = next((n for n in tree if n["role"] == "list" and n["name"] == "ファイル"), None)
    if files is None:
        return []
    return [n for n in tree if n is not files and n["path"][:len(files["path"])] == files["path"]]


def file_item(h: harness.Harness, pid: int, name: str) -> dict[str, Any]:
    """Wait for the item of the file list that shows name."""
    return harness.wait_for(lambda: next((n for n in file_items(h, pid) if n["name"] == name), None),
                            timeout=10, message=f"{name!r} in the file list")


# ----------------------------------------------------------------------------
# Sound recorded from the null sink

# What record_sink writes: raw samples, since a WAV file that parecord is still
# writing has sizes of 0 in its header and cannot be read until it ends.
RECORD_RATE = 44100
RECORD_CHANNELS = 2


def record_sink(h: harness.Harness, path: str | os.PathLike) -> harness.Proc:
    """Record what the null sink plays into a file of raw 16-bit samples
    (RECORD_RATE, RECORD_CHANNELS) until the Proc is stopped.
    With parec's default latency the null sink's monitor loses the first
    ~0.3 s of a stream that starts while the sink is idle (the sink rewinds to
    mix it in, which its monitor cannot follow): ask for a short latency."""
    if h.pulse_socket is None:
        raise harness.HarnessError("start the Harness with pulse=True")
    path = Path(path)
    proc = h.start(["parec", f"--device={harness.NULL_SINK}.monitor", "--latency-msec=50",
                    "--format=s16le", f"--rate={RECORD_RATE}", f"--channels={RECORD_CHANNELS}",
                    "--file-format=raw", str(path)], name="parec")
    harness.wait_for(lambda: path.exists() and path.stat().st_size > 0, timeout=10,
                     message="the recording to start")
    return proc


def make_tone(path: str | os.PathLike, seconds: float = 1.0, hz: int = 880) -> Path:
    """A real WAV file (16-bit mono 44.1 kHz sine tone) made with sox."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", str(path),
                    "synth", str(seconds), "sine", str(hz), "vol", "0.5"],
                   check=True, capture_output=True, timeout=60)
    return path


def recorded_samples(path: str | os.PathLike) -> list[int]:
    """First-channel samples of a record_sink recording, also while it is being written."""
    data = array.array("h")
    raw = Path(path).read_bytes()
    frame = 2 * RECORD_CHANNELS
    data.frombytes(raw[:len(raw) // frame * frame])
    if sys.byteorder != "little":
        data.byteswap()
    return data[::RECORD_CHANNELS].tolist()


def loud_runs(path: str | os.PathLike, window: float = 0.05,
              threshold: int = 1000) -> tuple[float, list[tuple[float, float]]]:
    """(length in seconds, [(start, duration), ...] of the stretches with sound)
    of a record_sink recording, in steps of ``window`` seconds."""
    rate, samples = RECORD_RATE, recorded_samples(path)
    step = max(1, int(rate * window))
    loud = [max(map(abs, samples[i:i + step])) > threshold
            for i in range(0, len(samples) - step + 1, step)]
    runs: list[list[int]] = []
    for k, on in enumerate(loud):
        if on and (k == 0 or not loud[k - 1]):
            runs.append([k, k])
        if on:
            runs[-1][1] = k
    return (len(loud) * window,
            [(round(a * window, 3), round((b - a + 1) * window, 3)) for a, b in runs])


# ----------------------------------------------------------------------------
# Stacking

def stacking(h: harness.Harness) -> list[int]:
    """Managed windows from bottom to top (_NET_CLIENT_LIST_STACKING)."""
    return h.root_property("_NET_CLIENT_LIST_STACKING") or []


def is_above(h: harness.Harness, upper: int, lower: int) -> bool:
    order = stacking(h)
    return upper in order and lower in order and order.index(upper) > order.index(lower)


# ----------------------------------------------------------------------------
# Pictures

def write_bmp(path: str | os.PathLike, width: int, height: int,
              rgb: tuple[int, int, int]) -> Path:
    """A 24-bit uncompressed BMP of one colour."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    PIL.Image.new("RGB", (width, height), rgb).save(path, "BMP")
    return path


def window_pixels(h: harness.Harness, wid: int, points) -> dict[tuple[int, int], tuple[int, int, int]]:
    """Colours on the screen at window-relative points."""
    image = h.grab_window(wid)
    return {p: image.getpixel(p) for p in points}


def inset_corners(rect: tuple[int, int, int, int], inset: int) -> list[tuple[int, int]]:
    """Four points ``inset`` pixels inside the corners of a rectangle."""
    x, y, w, hgt = rect
    return [(x + inset, y + inset), (x + w - 1 - inset, y + inset),
            (x + inset, y + hgt - 1 - inset), (x + w - 1 - inset, y + hgt - 1 - inset)]
