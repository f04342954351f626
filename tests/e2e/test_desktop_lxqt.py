"""The clock on openbox with lxqt-panel, a StatusNotifierItem tray over D-Bus:
the desktop cases, the tray icon's menu shown by the panel."""

import pytest

import desktopcases
import harness


class TestOpenboxLxqtPanel(desktopcases.DesktopCases):
    pytestmark = pytest.mark.desktop(desktop=harness.DESKTOP_LXQT, workspaces=2)
