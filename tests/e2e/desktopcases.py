"""Cases run on each desktop by the test_desktop_*.py scripts: the tray icon's
menu and left click, every workspace, minimise, maximise and the stored
position through size presets."""

import pytest

import clockdriver as cd
import harness

STORED = (300, 250)   # pixels
SMALL_BUTTON = (9, 11)   # Picture2, window-relative
BIG_BUTTON = (9, 37)     # Picture1

# Menu paths walked with the keyboard from a freshly opened popup (no item
# highlighted): Down picks the first item and skips separators, Right opens
# a sub-menu at its first item.
SMALL_PATH = ["Down", "Right", "Right", "Down", "Return"]    # 変更 > 時計の大きさ > 小
ALARM_PATH = ["Down", "Down", "Return"]                        # アラームの設定
PICTURE_PATH = ["Down", "Right", "Down", "Right", "Return"]    # 変更 > 背景の選択 > 画像選択
HELP_PATH = ["Down"] * 5 + ["Return"]                          # ﾍﾙﾌﾟ


def stored_position(x: int, y: int) -> str:
    return (f"[DspPoint]\nLeft={x * cd.TWIPS_PER_PIXEL}\nTop={y * cd.TWIPS_PER_PIXEL}\n")


class DesktopCases:
    """Cases run on each desktop; a subclass names it with the desktop mark."""

    @pytest.fixture(autouse=True)
    def _desktop(self, desktop):
        self.h = desktop

    def start(self, pos=STORED):
        self.h.write_settings(stored_position(*pos))
        clock, wid = cd.start_clock(self.h, wait_tray=False)
        self.tray_ready(clock.pid)
        return clock, wid

    def sni(self) -> bool:
        return self.h.desktop in harness.SNI_DESKTOPS

    def tray_ready(self, pid: int) -> None:
        if self.sni():
            self.h.wait_sni_item()
        else:
            self.h.wait_tray_icons(1, pid=pid)

    def icon_center(self, pid: int) -> tuple[int, int]:
        """A point of the tray icon to click.  On an XEmbed tray the clock's own
        icon window takes the clicks, and Qt makes a second press within the
        double-click time and distance (400 ms, 5 px) a double click, which a
        right button reports to nobody: a test faster than a user would click
        twice.  Each click here lands 3 px to the other side of the middle than
        the one before, 6 px away from it."""
        if self.sni():
            return self.h.sni_icon_center()
        x, y = self.h.wait_tray_icons(1, pid=pid)[0].center
        self._tray_side = -getattr(self, "_tray_side", 1)
        return x + 3 * self._tray_side, y

    def choose_from_tray(self, pid: int, keys: list[str]) -> None:
        """Right click on the tray icon, wait for the menu and walk it."""
        before = self.h.popup_windows()
        cd.click(self.h, *self.icon_center(pid), button=3)
        harness.wait_for(lambda: [w for w in self.h.popup_windows() if w not in before],
                         timeout=10, message="the tray icon's menu")
        self.h.key(*keys)

    def choose_from_face(self, pid: int, wid: int, keys: list[str]) -> None:
        cd.open_menu(self.h, pid, *cd.at(self.h, wid, *cd.BACKGROUND_BIG))
        self.h.key(*keys)

    def minimise(self, wid: int) -> None:
        """Minimise the window and wait until the window manager is done.

        openbox unmaps the window at once but keeps its frame on the screen
        while it animates the frame into the taskbar; a click sent meanwhile
        may be lost (the tray icon then shows no menu).  The frame unmapped
        is the end of it."""
        frame = self.h.toplevel(wid)
        self.h.x(["xdotool", "windowminimize", str(wid)])
        harness.wait_for(lambda: not self.h.window_geometry(wid).viewable
                         and not self.h.window_geometry(frame).viewable, timeout=10,
                         message="the window and its frame to be minimised")

    def wait_shown(self, wid: int) -> None:
        harness.wait_for(lambda: self.h.window_geometry(wid).viewable
                         and "_NET_WM_STATE_HIDDEN" not in self.h.wm_state(wid),
                         timeout=10, message="the window to show again")

    def test_tray_menu_works_and_left_click_restores(self, subtests):
        h = self.h
        clock, wid = self.start()
        with subtests.test("a sub-menu item of the tray icon's menu"):
            self.choose_from_tray(clock.pid, SMALL_PATH)
            cd.wait_geometry(h, wid, pos=STORED, size=cd.SMALL_SIZE)
        with subtests.test("a left click on the tray icon brings the minimised clock back"):
            self.minimise(wid)
            cd.click(h, *self.icon_center(clock.pid))
            self.wait_shown(wid)
            assert h.window_geometry(wid).pos == STORED
        with subtests.test("ﾍﾙﾌﾟ from the tray icon's menu"):
            self.choose_from_tray(clock.pid, HELP_PATH)
            h.find_window(pid=clock.pid, name_regex="ヘルプ|ﾍﾙﾌﾟ|ピコラ")

    def test_on_every_workspace(self):
        h = self.h
        clock, wid = self.start()
        assert h.window_workspace(wid) == harness.STICKY
        h.switch_workspace(1)
        assert h.window_geometry(wid).viewable
        # A dialog opens on the workspace in use.
        self.choose_from_face(clock.pid, wid, ALARM_PATH)
        dialog = h.find_window(pid=clock.pid, name="アラームの設定")
        assert h.window_workspace(dialog) == 1
        h.switch_workspace(0)
        assert h.window_geometry(wid).viewable
        assert h.window_workspace(wid) == harness.STICKY
        # Chosen again from another workspace, the open dialog comes there.
        self.choose_from_face(clock.pid, wid, ALARM_PATH)
        harness.wait_for(lambda: h.window_workspace(dialog) == 0, timeout=10,
                         message="the dialog on the workspace in use")
        harness.wait_for(lambda: h.window_geometry(dialog).viewable, timeout=10,
                         message="the dialog to show")

    def test_minimised_windows_come_back_with_their_command(self, subtests):
        h = self.h
        clock, wid = self.start()
        for name, path in (("アラームの設定", ALARM_PATH), ("画像選択", PICTURE_PATH),
                           ("ﾍﾙﾌﾟ", HELP_PATH)):
            with subtests.test(command=name):
                others = set(h.windows(pid=clock.pid)) - {wid}
                self.choose_from_face(clock.pid, wid, path)
                window = harness.wait_for(
                    lambda: (list(set(h.windows(pid=clock.pid)) - {wid} - others) or [None])[0],
                    timeout=10, message=f"the window of {name}")
                # xfwm4 minimises the clock with the dialog (one group): the
                # command comes from the tray icon then.
                self.minimise(window)
                self.choose_from_tray(clock.pid, path)
                self.wait_shown(window)
                h.close_window(window)
                h.wait_window_gone(window)

    def test_minimised_clock_comes_back(self, subtests):
        """Also when it is always on top, a minimised clock comes back on a
        left click on the tray icon, and with each command that shows a window."""
        h = self.h
        h.write_settings(stored_position(*STORED) + "Temae=True\n")
        clock, wid = cd.start_clock(h, wait_tray=False)
        self.tray_ready(clock.pid)
        for name, path in (("a left click on the tray icon", None), ("ﾍﾙﾌﾟ", HELP_PATH),
                           ("アラームの設定", ALARM_PATH)):
            with subtests.test(way=name):
                self.minimise(wid)
                others = set(h.windows(pid=clock.pid))
                if path is None:
                    cd.click(h, *self.icon_center(clock.pid))
                else:
                    self.choose_from_tray(clock.pid, path)
                self.wait_shown(wid)
                assert h.window_geometry(wid).pos == STORED
                assert "_NET_WM_STATE_ABOVE" in h.wm_state(wid)
                if path is None:
                    harness.wait_for(lambda: h.active_window() == wid, timeout=10,
                                     message="the clock to have the focus")
                else:
                    window = harness.wait_for(
                        lambda: (list(set(h.windows(pid=clock.pid)) - {wid} - others) or [None])[0],
                        timeout=10, message=f"the window of {name}")
                    h.close_window(window)
                    h.wait_window_gone(window)

    def test_maximise_and_resize_leave_the_size(self):
        h = self.h
        clock, wid = self.start()
        actions = h.window_property(wid, "_NET_WM_ALLOWED_ACTIONS") or []
        for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
            assert f"_NET_WM_ACTION_{action}" not in actions
        h.x(["wmctrl", "-i", "-r", hex(wid), "-b", "add,maximized_vert,maximized_horz"])
        h.x(["xdotool", "windowsize", str(wid), "900", "700"])
        cd.settle(h, clock.pid, wid)
        assert h.window_geometry(wid).size == cd.BIG_SIZE
        assert h.window_geometry(wid).pos == STORED

    def test_presets_keep_the_stored_position(self, subtests):
        h = self.h
        clock, wid = self.start()
        cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
        for run in range(10):
            with subtests.test(run=run):
                cd.click(h, *cd.at(h, wid, *SMALL_BUTTON))
                cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
                assert h.window_geometry(wid).pos == STORED
                cd.click(h, *cd.at(h, wid, *BIG_BUTTON))
                cd.wait_geometry(h, wid, size=cd.BIG_SIZE)
                assert h.window_geometry(wid).pos == STORED
        cd.settle(h, clock.pid, wid)
        assert h.window_geometry(wid).pos == STORED
        stored = h.settings()["DspPoint"]
        assert (stored["Left"], stored["Top"]) == (str(STORED[0] * cd.TWIPS_PER_PIXEL),
                                                   str(STORED[1] * cd.TWIPS_PER_PIXEL))
