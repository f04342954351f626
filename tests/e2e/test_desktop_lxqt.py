"""The clock on openbox with lxqt-panel, a StatusNotifierItem tray over D-Bus:
the desktop cases, the tray icon's menu shown by the panel."""

import desktopcases
import harness


class OpenboxLxqtPanelTest(desktopcases.DesktopCases, harness.E2ETestCase):
    harness_options = {"desktop": harness.DESKTOP_LXQT, "workspaces": 2}


if __name__ == "__main__":
    harness.main()
