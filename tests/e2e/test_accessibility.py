"""The clock for screen-reader and keyboard users: the accessibility tree as
AT-SPI shows it (names, roles, states), and the popup menu opened, used and
closed by keyboard."""

import pytest

import clockdriver as cd
import harness

INVALID = "Accessible invalid"


def node(tree, role, name):
    return next((n for n in tree if n["role"] == role and n["name"] == name), None)


def children(tree, parent):
    """The direct children of a node of the tree."""
    depth, path = parent["depth"], parent["path"]
    return [n for n in tree if n["depth"] == depth + 1 and n["path"][:len(path)] == path]


class TestAccessibilityTree:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_clock_and_dialogs_read_by_name_role_and_state(self, desktop, subtests, start_clock):
        h = desktop
        clock, wid = start_clock()
        focus = cd.FocusWatcher(h)
        tree = h.accessible_tree(clock.pid)
        window = node(tree, "frame", "ピコラ")
        assert window is not None, [(n["role"], n["name"]) for n in tree if n["depth"] == 1]
        controls = [(n["role"], n["name"]) for n in children(tree, window)]
        for expected in (("push button", "日付を表示"), ("push button", "大"), ("push button", "小")):
            assert expected in controls
        assert not [n for n in tree if "Command2" in n["name"]], "Command2 is in the tree"

        cd.choose(h, focus, clock.pid, wid, "アラームの設定")
        cd.choose(h, focus, clock.pid, wid, "変更", "背景の選択", "画像選択")
        dialogs = {"アラームの設定": {("text", "設定された ＷＡＶＥ"), ("text", "指定時間 ： 例  16:20:30"),
                                    ("check box", "アラーム\u3000ON-OFF")},
                   "画像ファイルの選択": {("text", "設定された画像")}}
        common = {("combo box", "ドライブ"), ("list", "フォルダー"), ("list", "ファイル"),
                  ("push button", "ＯＫ"), ("push button", "キャンセル")}

        def both_open():
            t = h.accessible_tree(clock.pid)
            return t if all(node(t, "dialog", title) for title in dialogs) else None
        tree = harness.wait_for(both_open, timeout=10, message="both dialogs in the tree")
        for title, own in dialogs.items():
            with subtests.test(dialog=title):
                dialog = node(tree, "dialog", title)
                controls = {(n["role"], n["name"]) for n in children(tree, dialog)}
                assert common | own <= controls
                unnamed = [n["role"] for n in children(tree, dialog) if not n["name"]]
                assert unnamed == []
                inside = [n for n in tree if n["path"][:len(dialog["path"])] == dialog["path"]]
                assert [n for n in inside if "header" in n["role"]] == [], "a column header in the dialog"
                folders = node(children(tree, dialog), "list", "フォルダー")
                assert "/" in [n["name"] for n in children(tree, folders)]
        assert INVALID not in clock.log()


class TestKeyboardMenu:
    pytestmark = pytest.mark.desktop(accessibility=True)

    @staticmethod
    def menu_item(h, focus, pid, caption, seen):
        """Down until the item has the focus; its focus event."""
        for _ in range(12):
            h.key("Down")
            event = focus.wait_new(pid, seen, 2 * harness.timeout_scale())
            if event is not None:
                seen = len(focus.events(pid))
                if event["name"] == caption:
                    return event
        pytest.fail(f"{caption} never got the focus: {focus.events(pid)[-6:]}")

    def test_menu_key_and_shift_f10_open_the_popup_at_the_top_left_corner(self, desktop, subtests,
                                                                          start_clock):
        h = desktop
        clock, wid = start_clock()
        focus = cd.FocusWatcher(h)
        g = h.window_geometry(wid)
        # (how the clock gets the keyboard, the key, the check mark of 常に手前に表示
        # the item reads; the first "Menu" after a click chooses it with Return)
        cases = [
            ("the tray icon's left click", "Menu", False),
            ("a click on the clock", "Menu", False),
            ("a click on the clock", "shift+F10", True),
        ]
        for how, key, checked in cases:
            with subtests.test(focused_by=how, key=key):
                # Another window has the keyboard first: the help window.
                cd.choose(h, focus, clock.pid, wid, "ﾍﾙﾌﾟ")
                helpwin = h.find_window(pid=clock.pid, name="ピコラ ヘルプ")
                h.x(["xdotool", "windowmove", "--sync", str(helpwin), "600", "200"])
                h.activate(helpwin)
                harness.wait_for(lambda: h.active_window() == helpwin, timeout=10,
                                 message="the help window to have the keyboard")
                if how.startswith("a click"):
                    cd.click(h, *cd.at(h, wid, *cd.BACKGROUND_POINTS[0]))
                else:
                    cd.click(h, *h.wait_tray_icons(1, pid=clock.pid)[0].center)
                harness.wait_for(lambda: h.active_window() == wid, timeout=10,
                                 message="the clock to have the keyboard")
                seen = len(focus.events(clock.pid))
                h.key(key)
                _, menu = cd.wait_popup(h, clock.pid)
                assert menu.pos == h.window_geometry(wid).pos
                item = self.menu_item(h, focus, clock.pid, "常に手前に表示", seen)
                assert item["role"] == "check box"
                assert ("checked" in item["states"]) == checked, item["states"]
                if key == "Menu" and how.startswith("a click"):
                    h.key("Return")     # ticks it: the next case reads it checked
                    cd.wait_no_popup(h, clock.pid)
                    harness.wait_for(lambda: "_NET_WM_STATE_ABOVE" in h.wm_state(wid), timeout=10,
                                     message="the clock on top")
                else:
                    h.key("Escape")
                    cd.wait_no_popup(h, clock.pid)
        assert h.window_geometry(wid).pos == g.pos
        assert INVALID not in clock.log()
