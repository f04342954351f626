"""The clock on openbox with tint2, an XEmbed tray: the desktop cases."""

import pytest

import desktopcases
import harness


class TestOpenboxTint2(desktopcases.DesktopCases):
    pytestmark = pytest.mark.desktop(desktop=harness.DESKTOP_TINT2, workspaces=2)
