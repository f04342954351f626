"""The clock on xfwm4 with xfce4-panel, a StatusNotifierItem tray over D-Bus:
the desktop cases, and a window manager that honours the offered actions."""

import desktopcases
import harness


class Xfwm4XfcePanelTest(desktopcases.DesktopCases, harness.E2ETestCase):
    harness_options = {"desktop": harness.DESKTOP_XFCE, "workspaces": 2}

    def test_no_minimise_offered(self):
        _clock, wid = self.start()
        self.assertNotIn("_NET_WM_ACTION_MINIMIZE", self.h.window_property(wid, "_NET_WM_ALLOWED_ACTIONS") or [])


if __name__ == "__main__":
    harness.main()
