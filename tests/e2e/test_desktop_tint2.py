"""The clock on openbox with tint2, an XEmbed tray: the desktop cases."""

import desktopcases
import harness


class OpenboxTint2Test(desktopcases.DesktopCases, harness.E2ETestCase):
    harness_options = {"desktop": harness.DESKTOP_TINT2, "workspaces": 2}


if __name__ == "__main__":
    harness.main()
