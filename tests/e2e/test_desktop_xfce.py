"""The clock on xfwm4 with xfce4-panel, a StatusNotifierItem tray over D-Bus:
the desktop cases, and a window manager that honours the offered actions."""

import pytest

import desktopcases
import harness


class TestXfwm4XfcePanel(desktopcases.DesktopCases):
    pytestmark = pytest.mark.desktop(desktop=harness.DESKTOP_XFCE, workspaces=2)

    def test_no_minimise_offered(self):
        _clock, wid = self.start()
        assert "_NET_WM_ACTION_MINIMIZE" not in (self.h.window_property(wid, "_NET_WM_ALLOWED_ACTIONS") or [])
