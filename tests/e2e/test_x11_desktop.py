"""The desktop code's test (tests/tst_x11_desktop) on a real X server with a
real window manager: frame extents, activation with the user's time,
minimising, always on top, foreign sizes and where the frame goes, as each
window manager handles them. ctest runs one window manager per entry."""

import os
import subprocess
from pathlib import Path

import pytest

import harness

# The window managers and the desktops that run each alone; marco prevents
# focus stealing.
WINDOW_MANAGERS = {
    "openbox": harness.DESKTOP_TINT2,
    "i3": harness.DESKTOP_I3,
    "icewm": harness.DESKTOP_ICEWM,
    "xfwm4": harness.DESKTOP_XFCE,
    "marco": harness.DESKTOP_MARCO,
}


def desktop_test() -> Path:
    """tst_x11_desktop of the build tree whose program is under test."""
    return Path(os.environ["PIKORA_BIN"]).resolve().parent.parent / "tests" / "tst_x11_desktop"


@pytest.mark.parametrize("window_manager", [
    pytest.param(wm, marks=pytest.mark.desktop(desktop=desktop, tray=False), id=wm)
    for wm, desktop in WINDOW_MANAGERS.items()
])
def test_desktop_code(desktop, window_manager):
    binary = desktop_test()
    assert binary.is_file(), f"{binary} was not built"
    result = subprocess.run([str(binary)], env=dict(desktop.env, QT_QPA_PLATFORM="xcb"),
                            capture_output=True, text=True, timeout=120 * harness.timeout_scale())
    assert result.returncode == 0, result.stdout + result.stderr
