"""The clock on a Wayland display without X (weston headless, no XWayland):
it runs on Qt's Wayland platform and says what the desktop does not allow;
without Qt's Wayland plugin, or without any display, it says so on stderr
and ends with status 1, never with an abort; with a platform the user chose
and no display of it, the line names the choice and the display that
answers."""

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
UNLOADABLE = "Qt's Wayland platform plugin cannot be loaded"
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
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


def unloadable_plugin_copy(h: harness.Harness) -> Path:
    """A copy of the program whose Wayland plugin is there but cannot be
    loaded: it names a Qt library that does not exist."""
    folder = hidden_plugins_copy(h)
    (folder / "plugins" / "platforms").mkdir()
    plugin = Path(QT_WAYLAND_PLUGIN).read_bytes()
    assert plugin.count(b"libQt6WaylandClient.so.6") == 1
    (folder / "plugins" / "platforms" / Path(QT_WAYLAND_PLUGIN).name).write_bytes(
        plugin.replace(b"libQt6WaylandClient.so.6", b"libQt6WaylandClienX.so.6"))
    return folder


@pytest.mark.desktop(window_manager=False, tray=False)
@pytest.mark.parametrize("platform", [None, "wayland"], ids=["chosen by the clock", "QT_QPA_PLATFORM=wayland"])
@pytest.mark.parametrize("plugin,expected", [
    ("absent", NO_PLUGIN),
    # Qt's loader lines go into the one line.
    ("unloadable", f'{UNLOADABLE}: reinstall the package qt6-wayland'),
])
def test_without_the_wayland_plugin_names_the_package(desktop, wayland, platform, plugin, expected):
    h = desktop
    env = wayland_env(h, wayland, QT_QPA_PLATFORM=platform)
    folder = hidden_plugins_copy(h) if plugin == "absent" else unloadable_plugin_copy(h)
    clock = h.start_pikora(extra_env=env, program_dir=folder)
    assert clock.wait(20) == 1, clock.log()
    lines = clock.log().splitlines()
    assert len(lines) == 1 and expected in lines[0], lines
    assert ("(chosen with QT_QPA_PLATFORM)" in lines[0]) == (platform is not None), lines
    if plugin == "unloadable":
        assert 'Could not load the Qt platform plugin "wayland"' in lines[0], lines


@pytest.mark.desktop(window_manager=False, tray=False)
@pytest.mark.parametrize("env,args,expected", [
    ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": None}, [],
     ["the platform wayland chosen with QT_QPA_PLATFORM", "WAYLAND_DISPLAY is not set",
      "the X display {x} answers (unset QT_QPA_PLATFORM to use it)"]),
    ({"WAYLAND_DISPLAY": "wayland-nobody-listens"}, ["-platform", "wayland"],
     ["the platform wayland chosen with -platform",
      "the Wayland display wayland-nobody-listens (WAYLAND_DISPLAY) does not answer",
      "the X display {x} answers (leave out -platform to use it)"]),
    ({"DISPLAY": None, "QT_QPA_PLATFORM": "xcb"}, [],
     ["the platform xcb chosen with QT_QPA_PLATFORM", "DISPLAY is not set",
      "the Wayland display {wayland} answers"]),
    ({"DISPLAY": ":99999"}, ["-platform", "xcb"],
     ["the platform xcb chosen with -platform", "the X display :99999 (DISPLAY) does not answer",
      "the Wayland display {wayland} answers (leave out -platform to use it)"]),
    ({"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": "xcb"}, [],
     ["the platform xcb chosen with QT_QPA_PLATFORM", "DISPLAY is not set",
      "no other display answers either"]),
], ids=["QT_QPA_PLATFORM=wayland while X answers", "-platform wayland while X answers",
        "QT_QPA_PLATFORM=xcb while Wayland answers", "-platform xcb while Wayland answers",
        "QT_QPA_PLATFORM=xcb and nothing answers"])
def test_a_chosen_platform_without_its_display_names_the_choice(desktop, wayland, env, args, expected):
    h = desktop
    clock = h.start_pikora(extra_env={"QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": wayland, **env}, args=args)
    assert clock.wait(20) == 1, clock.log()
    lines = clock.log().splitlines()
    assert len(lines) == 1 and NO_DISPLAY in lines[0], lines
    for part in expected:
        assert part.format(x=h.display, wayland=wayland) in lines[0], lines


@pytest.mark.desktop(window_manager=False, tray=False)
@pytest.mark.parametrize("env", [
    {"DISPLAY": None, "WAYLAND_DISPLAY": None},
    {"DISPLAY": ":99999", "WAYLAND_DISPLAY": None},
    {"DISPLAY": None, "WAYLAND_DISPLAY": "wayland-nobody-listens"},
], ids=["nothing", "a display that does not answer", "a Wayland socket nobody listens on"])
def test_without_a_display_says_so_in_one_line(desktop, env):
    h = desktop
    clock = h.start_pikora(extra_env={"QT_QPA_PLATFORM": None, **env})
    assert clock.wait(20) == 1, clock.log()
    lines = clock.log().splitlines()
    assert len(lines) == 1 and NO_DISPLAY in lines[0], lines
