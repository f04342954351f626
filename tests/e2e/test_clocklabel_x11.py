"""The label test (tests/tst_clocklabel) on a real X server, where a label's
ticks are copied on the server instead of painted: each tick still looks as the
label drawn whole, opaque or transparent, over a colour or a picture, after
changes of colour, font, border and what lies under it too, at device pixel
ratios 1, 1.25, 1.5 and 2."""

import os
import subprocess
from pathlib import Path

import pytest

import harness

pytestmark = pytest.mark.desktop(tray=False, window_manager=False)


def label_test() -> Path:
    """tst_clocklabel of the build tree whose program is under test."""
    return Path(os.environ["PIKORA_BIN"]).resolve().parent.parent / "tests" / "tst_clocklabel"


@pytest.mark.parametrize("scale", ["1", "1.25", "1.5", "2"])
def test_ticks_drawn_on_the_server_look_as_drawn_whole(desktop, scale):
    binary = label_test()
    assert binary.is_file(), f"{binary} was not built"
    result = subprocess.run([str(binary)], env=dict(desktop.env, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR=scale),
                            capture_output=True, text=True, timeout=120 * harness.timeout_scale())
    assert result.returncode == 0, result.stdout + result.stderr
