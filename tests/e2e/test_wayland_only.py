"""The clock on a Wayland display without X (weston headless, no XWayland):
it runs on Qt's Wayland platform and says what the desktop does not allow;
without Qt's Wayland plugin, or without any display, it says so on stderr
and ends with status 1, never with an abort."""

import glob
import re
import subprocess
import uuid
from pathlib import Path

import PIL.Image
import pytest

import clockdriver as cd
import harness

LIMITS = "on Wayland the compositor decides where the clock stands, and it cannot be kept on top"
NO_PLUGIN = "install the package qt6-wayland"
NO_DISPLAY = "no display to show the clock on"


@pytest.fixture
def wayland(desktop: harness.Harness) -> str:
    """weston headless without XWayland on the desktop's runtime folder; its
    socket name once it takes connections."""
    # Short: a socket's path has room for 107 bytes.
    socket = f"wayland-{uuid.uuid4().hex[:12]}"
    weston = desktop.start(["weston", "--backend=headless-backend.so", f"--socket={socket}",
                            f"--width={harness.SCREEN_WIDTH}", f"--height={harness.SCREEN_HEIGHT}",
                            "--idle-time=0", "--use-pixman", "--debug"], name="weston")
    harness.wait_for(lambda: re.search(r"launching '.*weston-desktop-shell'", weston.log()),
                     timeout=20, message="weston's shell to start")
    return socket


def wayland_env(h: harness.Harness, socket: str, **more) -> dict:
    """No X display at all; the Wayland display; the platform left to the clock."""
    return {"DISPLAY": None, "QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": socket, **more}


def screenshot(h: harness.Harness, socket: str) -> PIL.Image.Image:
    folder = h.tmp / "screenshots"
    folder.mkdir(exist_ok=True)
    subprocess.run(["weston-screenshooter"], cwd=folder, check=True, capture_output=True,
                   env={**h.env, "WAYLAND_DISPLAY": socket}, timeout=20 * harness.timeout_scale())
    with PIL.Image.open(sorted(glob.glob(str(folder / "*.png")))[-1]) as image:
        return image.convert("RGB")


def hidden_plugins_copy(h: harness.Harness) -> Path:
    """A copy of the program whose qt.conf sends Qt to a plugin folder without
    platform plugins."""
    folder = h._copy_program_dir()
    (folder / "plugins").mkdir()
    (folder / "qt.conf").write_text(f"[Paths]\nPlugins={folder / 'plugins'}\n")
    return folder


@pytest.mark.desktop(window_manager=False, tray=False)
def test_runs_on_wayland_and_tells_what_it_cannot_do(desktop, wayland):
    h = desktop
    clock = h.start_pikora(extra_env=wayland_env(h, wayland))

    def face_shown():
        if not clock.alive():
            raise AssertionError(f"the clock ended with status {clock.returncode}:\n{clock.log()}")
        shot = screenshot(h, wayland)
        face = sum(1 for y in range(0, shot.height, 2) for x in range(0, shot.width, 2)
                   if shot.getpixel((x, y)) == cd.FACE_RGB)
        # Most of the window's background (every second pixel each way).
        return face > 0.5 * (275 * 116) / 4
    harness.wait_for(face_shown, timeout=15, interval=0.3, message="the face on weston's screen")
    assert clock.log().count(LIMITS) == 1, clock.log()


@pytest.mark.desktop(window_manager=False, tray=False)
@pytest.mark.parametrize("platform", [None, "wayland"], ids=["chosen by the clock", "QT_QPA_PLATFORM=wayland"])
def test_without_the_wayland_plugin_names_the_package(desktop, wayland, platform):
    h = desktop
    env = wayland_env(h, wayland, QT_QPA_PLATFORM=platform)
    clock = h.start_pikora(extra_env=env, program_dir=hidden_plugins_copy(h))
    assert clock.wait(20) == 1, clock.log()
    lines = clock.log().splitlines()
    assert len(lines) == 1 and NO_PLUGIN in lines[0], lines


@pytest.mark.desktop(window_manager=False, tray=False)
@pytest.mark.parametrize("env", [
    {"DISPLAY": None, "WAYLAND_DISPLAY": None},
    {"DISPLAY": ":99999", "WAYLAND_DISPLAY": None},
    {"DISPLAY": None, "WAYLAND_DISPLAY": "wayland-nobody-listens"},
    {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": "xcb"},
], ids=["nothing", "a display that does not answer", "a Wayland socket nobody listens on",
        "QT_QPA_PLATFORM=xcb without X"])
def test_without_a_display_says_so_in_one_line(desktop, env):
    h = desktop
    clock = h.start_pikora(extra_env={"QT_QPA_PLATFORM": None, **env})
    assert clock.wait(20) == 1, clock.log()
    lines = clock.log().splitlines()
    assert len(lines) == 1 and NO_DISPLAY in lines[0], lines
