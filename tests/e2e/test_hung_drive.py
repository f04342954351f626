"""A drive that never answers (a FUSE file system whose daemon never reads,
as a USB disk that hangs or was pulled): the clock ticks on, the dialogs open
and answer, the drive counts as not ready, an alarm file there rings nothing
and a stored picture there leaves the clock's colours."""

import time

import pytest

import clockdriver as cd
import harness
import hungfs

FACE = (5, 5)   # a point of the window's own face, outside the labels

_unavailable = hungfs.available()
pytestmark = [pytest.mark.skipif(_unavailable is not None, reason=_unavailable or ""),
              pytest.mark.desktop(accessibility=True)]


class TestHungDrive:

    @pytest.fixture(autouse=True)
    def _drive(self, desktop, sound_sink):
        self.h = desktop
        self.drive = desktop.tmp / "hungdrive"
        self.drive.mkdir()

    def start(self, settings: str, program_dir=None):
        self.h.write_settings(settings)
        clock = hungfs.start_pikora(self.h, self.drive, program_dir=program_dir)
        wid = self.h.find_window(pid=clock.pid, cls="pikora", timeout=15)
        return clock, wid

    def test_stored_picture_there_leaves_the_colours(self, desktop):
        h = desktop
        clock, wid = self.start(f"[Form]\nPic={self.drive}/背景.bmp\n")
        # Past the time limit of the picture's check, every second shown.
        cd.assert_ticks_every_second(h, clock.pid, wid, 4)
        assert cd.window_pixels(h, wid, [FACE])[FACE] == cd.FACE_RGB
        assert clock.alive()

    def test_alarm_there_rings_nothing_and_the_clock_ticks_through_it(self, desktop):
        h = desktop
        alarm = time.localtime(time.time() + 3 + 2 * harness.timeout_scale())
        clock, wid = self.start(f"[Alarm]\nTime={time.strftime('%H:%M:%S', alarm)}\n"
                                f"FileName={self.drive}/アラーム.wav\nAlmSwitch=1\n")
        before = len(h.sound_events())
        shown = cd.assert_ticks_every_second(h, clock.pid, wid, 3)
        while shown[-1] <= time.strftime('%H:%M:%S', alarm):
            shown = cd.assert_ticks_every_second(h, clock.pid, wid, 3)
        assert h.sound_events()[before:] == [], "a file on a drive that never answers sounded"

    @pytest.mark.parametrize("item, title", [(("アラームの設定",), "アラームの設定"),
                                              (("変更", "背景の選択", "画像選択"), "画像ファイルの選択")])
    def test_dialog_opens_and_the_drive_is_not_ready(self, desktop, item, title):
        h = desktop
        focus = cd.FocusWatcher(h)
        clock, wid = self.start("")
        cd.choose(h, focus, clock.pid, wid, *item)
        dialog = h.find_window(pid=clock.pid, name=title)
        # The drive list holds the drive; choosing it is told "not ready"
        # within the time limit, while the clock ticks.
        cd.click_accessible(h, cd.accessible(h, clock.pid, "combo box", name="ドライブ"))
        h.type_text(str(self.drive))
        h.key("Return")
        cd.assert_ticks_every_second(h, clock.pid, wid, 2)
        box = h.find_window(pid=clock.pid, name="確認", timeout=10)
        h.find_accessible(clock.pid, role="label", name="ドライブの準備ができていません！")
        h.key("Return", wid=box)
        h.wait_window_gone(box)
        # The dialog still answers.
        cd.click_accessible(h, cd.accessible(h, clock.pid, "push button", name="キャンセル"))
        h.wait_window_gone(dialog)
        cd.assert_ticks_every_second(h, clock.pid, wid, 1)

    def test_folder_with_a_link_there_lists_its_other_files(self, desktop):
        h = desktop
        focus = cd.FocusWatcher(h)
        program = h._copy_program_dir()
        for name in ("朝.wav", "夜.wav"):
            cd.make_tone(program / name)
        # Each is left out after the time limit, one after the other.
        for name in ("hung.wav", "hung 2.wav"):
            (program / name).symlink_to(self.drive / "アラーム.wav")
        (program / "hung folder").symlink_to(self.drive)
        clock, wid = self.start("", program_dir=program)
        cd.choose(h, focus, clock.pid, wid, "アラームの設定")
        h.find_window(pid=clock.pid, name="アラームの設定")

        names = harness.wait_for(lambda: sorted(n["name"] for n in cd.file_items(h, clock.pid)) or None,
                                 timeout=15, message="the file list to fill")
        assert names == sorted(["pikora-alarm.wav", "朝.wav", "夜.wav"])
        cd.assert_ticks_every_second(h, clock.pid, wid, 1)
