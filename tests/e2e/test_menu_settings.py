"""Menu commands that end the clock or reset its settings, and the settings
file across a kill -9, a restart and files that cannot be read."""

import os
import random
import shutil
import signal

import pytest

import clockdriver as cd
import harness


class TestMenuSettings:
    pytestmark = pytest.mark.desktop(accessibility=True)

    @pytest.fixture(autouse=True)
    def _focus(self, desktop):
        self.h = desktop
        self.focus = cd.FocusWatcher(desktop)

    def choose(self, clock, wid, *path, **kwargs):
        cd.choose(self.h, self.focus, clock.pid, wid, *path, **kwargs)

    def test_exit_item_removes_tray_icon_and_ends_with_status_zero(self, desktop, subtests, start_clock):
        h = desktop
        for way in ("clock menu, Return", "tray menu, click"):
            with subtests.test(way=way):
                clock, wid = start_clock()
                self.choose(clock, wid, "時計の終了", tray="tray" in way, by_click="click" in way)
                assert clock.wait(10) == 0
                assert h.tray_icons() == [], "a tray icon is left in the systray"
                assert h.windows(cls="pikora") == []

    def test_change_survives_kill_9_and_restart(self, desktop, subtests, start_clock):
        h = desktop

        def drag(clock, wid):
            cd.left_drag(h, wid, cd.BACKGROUND_BIG, (140, 90), steps=4, follow=True)
            return h.window_geometry(wid).pos

        def small_button(clock, wid):
            cd.click(h, *cd.at(h, wid, *cd.PICTURE2_CENTER))
            cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
            return 0, 0

        def on_top(clock, wid):
            self.choose(clock, wid, "常に手前に表示")
            return 0, 0

        # (change, size, always on top, what the settings hold for a position)
        cases = [
            (drag, cd.BIG_SIZE, False, lambda pos: cd.default_snapshot(*pos)),
            (small_button, cd.SMALL_SIZE, False, lambda pos: {"DspPoint": cd.SMALL_TWIPS}),
            (on_top, cd.BIG_SIZE, True, lambda pos: cd.default_snapshot(*pos, temae=True)),
        ]
        for change, size, above, stored in cases:
            with subtests.test(change=change.__name__):
                h.settings_path.unlink(missing_ok=True)
                clock, wid = start_clock()
                pos = change(clock, wid)
                # The menu opens only after every earlier event was handled.
                cd.settle(h, clock.pid, wid)
                clock.signal(signal.SIGKILL)
                assert clock.wait(10) == -signal.SIGKILL
                assert cd.stored_keys(h.settings()) == stored(pos)
                clock, wid = start_clock()
                cd.wait_geometry(h, wid, pos=pos, size=size)
                assert ("_NET_WM_STATE_ABOVE" in h.wm_state(wid)) == above
                clock.stop()

    def test_unreadable_settings_file_gives_default_clock(self, desktop, subtests, start_clock):
        h = desktop
        path = h.settings_path
        placing = "[DspPoint]\nLeft=1500\nTop=1500\n"

        def random_bytes():
            path.write_bytes(random.Random(20261220).randbytes(8192))

        def folder():
            path.mkdir()

        def fifo():
            os.mkfifo(path)

        def larger_than_1_mb():
            path.write_text(placing + ("; padding\n" * 110_000))

        def readable():  # the same keys in a small file do move the clock
            path.write_text(placing)

        cases = [(random_bytes, (0, 0)), (folder, (0, 0)), (fifo, (0, 0)),
                 (larger_than_1_mb, (0, 0)), (readable, (100, 100))]
        for make, pos in cases:
            with subtests.test(settings=make.__name__):
                path.parent.mkdir(parents=True, exist_ok=True)
                if path.is_dir():
                    shutil.rmtree(path)
                else:
                    path.unlink(missing_ok=True)
                make()
                clock, wid = start_clock()
                g = cd.wait_geometry(h, wid, pos=pos, size=cd.BIG_SIZE)
                assert g.viewable
                harness.wait_for(
                    lambda: cd.window_pixels(h, wid, [cd.BACKGROUND_BIG])[cd.BACKGROUND_BIG]
                    == cd.FACE_RGB, timeout=10, message="the face in its default colour")
                assert clock.alive()
                clock.stop()

    def test_reset_then_exit_leaves_no_keys_and_next_start_has_defaults(self, desktop, start_clock):
        h = desktop
        h.write_settings(
            "[DspPoint]\nLeft=1500\nTop=750\nHeight=720\nWidth=2925\nTemae=True\n\n"
            "[DspColor]\nFormBackColor=255\n\n"
            "[Alarm]\nTime=12:00:00\nFileName=/nowhere/alarm.wav\nAlmSwitch=1\n\n"
            "[form]\nBackStyle=0\nBorderStyle=0\n\n[Form]\nPic=\n")
        red = (0xFF, 0x00, 0x00)
        point = cd.BACKGROUND_POINTS[0]
        clock, wid = start_clock()
        g = cd.wait_geometry(h, wid, pos=(100, 50), size=cd.SMALL_SIZE)
        assert "_NET_WM_STATE_ABOVE" in h.wm_state(wid)
        harness.wait_for(lambda: cd.window_pixels(h, wid, [point])[point] == red, timeout=10,
                         message="the face in its stored colour")

        self.choose(clock, wid, "設定を初期化")
        harness.wait_for(lambda: not cd.stored_keys(h.settings()), timeout=10,
                         message="the settings to be deleted")
        # The reset applies nothing to the clock on the screen.
        cd.settle(h, clock.pid, wid)
        assert h.window_geometry(wid) == g
        assert "_NET_WM_STATE_ABOVE" in h.wm_state(wid)
        assert cd.window_pixels(h, wid, [point])[point] == red

        self.choose(clock, wid, "時計の終了")
        assert clock.wait(10) == 0
        assert cd.stored_keys(h.settings()) == {}

        clock, wid = start_clock()
        g = cd.wait_geometry(h, wid, pos=(0, 0), size=cd.BIG_SIZE)
        assert "_NET_WM_STATE_ABOVE" not in h.wm_state(wid)
        harness.wait_for(
            lambda: cd.window_pixels(h, wid, [point])[point] == cd.FACE_RGB, timeout=10,
            message="the face in its default colour")
        assert cd.stored_keys(h.settings()) == {}, "a start wrote settings"

    def test_custom_colours_write_no_file_of_qt(self, desktop, start_clock):
        h = desktop
        clock, wid = start_clock()
        self.choose(clock, wid, "変更", "色", "時計本体")
        dialog = h.find_window(pid=clock.pid, name_regex="色")
        add = cd.accessible(h, clock.pid, "push button", name_regex="カスタム|Custom")
        cd.click_accessible(h, add)
        # Qt would write its file when the dialog goes, whichever way it is closed.
        h.key("Escape", wid=dialog)
        h.wait_window_gone(dialog)
        self.choose(clock, wid, "時計の終了")
        assert clock.wait(10) == 0
        written = sorted(str(p.relative_to(h.config_home)) for p in h.config_home.rglob("*"))
        assert "QtProject.conf" not in written
        assert [p for p in written if not p.startswith("Pikora")] == []
