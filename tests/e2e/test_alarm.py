"""The alarm really plays: a WAV file made here, a PulseAudio null sink, the
clock's time from libfaketime (moved on by the test where it would only wait
for seconds to pass) or the real time, and the alarm dialog that arms it."""

import array
import datetime
import json
import math
import os
import re
import signal
import subprocess
import time
import wave
from pathlib import Path

import psutil

import pytest

import clockdriver as cd
import harness

MEDIA_LIBRARIES = re.compile(r"libsndfile|libpulse|libasound|gstreamer")

ALARM = datetime.datetime(2026, 12, 20, 8, 0, 1)   # over the turn of the hour


def hms(moment: datetime.datetime) -> str:
    return moment.strftime("%H:%M:%S")


pytestmark = pytest.mark.desktop(accessibility=True)


def watch_label(h: harness.Harness, clock, alarm: str, until: str, streams_before: int):
    """Read Label1 until it shows ``until``; fail if a stream appeared while it
    still showed a time before ``alarm``.  Returns the new streams."""
    early = []

    def passed():
        streams = len(h.sound_events())   # counted before the label is read
        shown = cd.label_time(h, clock.pid)
        if shown < alarm and streams > streams_before:
            early.append(shown)
        return shown >= until
    harness.wait_for(passed, timeout=30, interval=0.1, message=f"Label1 to show {until}")
    assert early == [], f"the alarm of {alarm} sounded at {early[:1]}"
    return h.sound_events()[streams_before:]


def wall_time(monotonic: float) -> float:
    """The time.time() of a moment taken with time.monotonic()."""
    return time.time() - (time.monotonic() - monotonic)


def stopped(pid: int) -> bool:
    """Every thread of the process is stopped by a signal."""
    states = []
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            states.append((task / "stat").read_text().rsplit(")", 1)[1].split()[0])
        except OSError:
            continue  # a thread that ended meanwhile
    return bool(states) and all(state in ("T", "t") for state in states)  # t: under a tracer


def media_libraries(pid: int) -> set[str]:
    maps = Path(f"/proc/{pid}/maps").read_text()
    return {line.split()[-1] for line in maps.splitlines() if MEDIA_LIBRARIES.search(line)}


class TestAlarmSound:
    pytestmark = pytest.mark.usefixtures("sound_sink")

    def test_alarm_plays_at_its_second_and_not_before(self, desktop, subtests, start_clock):
        h = desktop
        tone = cd.make_tone(h.tmp / "sounds" / "alarm tone.wav")
        for switch, rings in (("1", True), ("0", False)):
            with subtests.test(AlmSwitch=switch):
                h.write_settings(f"[Alarm]\nTime={hms(ALARM)}\nFileName={tone}\n"
                                 f"AlmSwitch={switch}\n")
                before = len(h.sound_events())
                fake = h.fake_clock(ALARM - datetime.timedelta(minutes=1))
                clock, _ = start_clock(faketime=fake)
                cd.label_time(h, clock.pid)
                # Running, a while before the alarm: on to the seconds just before it.
                fake.jump_to(ALARM - datetime.timedelta(seconds=2))
                later = hms(ALARM + datetime.timedelta(seconds=2))
                streams = watch_label(h, clock, hms(ALARM), later, before)
                if rings:
                    assert streams, "no sound at the alarm time"
                    started = wall_time(streams[0][0])
                    assert started >= fake.real_time(ALARM) - 0.02, "the alarm sounded early"
                    assert started < fake.real_time(ALARM) + 1 + 3 * harness.timeout_scale(), \
                        "the alarm sounded late"
                else:
                    assert streams == [], "an alarm that is off sounded"
                clock.stop()

    def test_whole_file_is_heard_once_at_the_real_time(self, desktop, start_clock):
        h = desktop
        tone = cd.make_tone(h.tmp / "音 ファイル" / "アラーム.wav", seconds=1.0)
        recording = h.tmp / "sink.raw"
        cd.record_sink(h, recording)
        alarm = math.ceil(time.time()) + 3 + math.ceil(2 * harness.timeout_scale())
        h.write_settings(f"[Alarm]\nTime={time.strftime('%H:%M:%S', time.localtime(alarm))}\n"
                         f"FileName={tone}\nAlmSwitch=1\n")
        before = len(h.sound_events())
        clock, _ = start_clock()
        idle = psutil.Process(clock.pid)
        threads = idle.num_threads()
        seen, _ = h.wait_for_sound(before, timeout=alarm - time.time() + 10)
        started = wall_time(seen)
        assert started >= alarm - 0.02, "the alarm sounded before its second"
        assert started < alarm + 1 + 3 * harness.timeout_scale()

        def tone_ended():
            length, runs = cd.loud_runs(recording)
            return runs and length - sum(runs[-1]) >= 1.0 and runs
        runs = harness.wait_for(tone_ended, timeout=15, interval=0.2,
                                message="the tone on the sink to end")
        assert len(runs) == 1, f"sounds on the sink (start, length): {runs}"
        assert runs[0][1] >= 0.9, f"only part of the file was heard: {runs}"
        assert runs[0][1] <= 1.25, f"more than the file was heard: {runs}"

        # The sound played in a helper process: nothing of it stays in the clock.
        assert media_libraries(clock.pid) == set()
        harness.wait_for(lambda: idle.num_threads() == threads and not idle.children(),
                         timeout=5 * harness.timeout_scale(),
                         message=f"the clock back to {threads} threads and no player")

    def test_a_tick_held_up_across_the_alarm_second_still_rings(self, desktop, start_clock):
        h = desktop
        tone = cd.make_tone(h.tmp / "sounds" / "late.wav")
        h.write_settings(f"[Alarm]\nTime={hms(ALARM)}\nFileName={tone}\nAlmSwitch=1\n")
        before = len(h.sound_events())
        fake = h.fake_clock(ALARM - datetime.timedelta(minutes=1))
        clock, _ = start_clock(faketime=fake)
        cd.label_time(h, clock.pid)
        # A machine that stands still over the alarm second: the clock stops
        # well before it, and runs on only after it.
        clock.signal(signal.SIGSTOP)
        try:
            harness.wait_for(lambda: stopped(clock.pid), timeout=5, message="the clock to stop")
            assert h.sound_events()[before:] == [], "the alarm sounded a minute early"
            fake.jump_to(ALARM + datetime.timedelta(seconds=2))
        finally:
            clock.signal(signal.SIGCONT)
        h.wait_for_sound(before, timeout=5 + 3 * harness.timeout_scale())
        assert cd.label_time(h, clock.pid) > hms(ALARM)


class TestLateSoundServer:

    def test_alarm_sounds_on_a_server_started_after_the_clock(self, desktop, start_clock):
        h = desktop
        tone = cd.make_tone(h.tmp / "sounds" / "alarm.wav")
        h.write_settings(f"[Alarm]\nTime={hms(ALARM)}\nFileName={tone}\nAlmSwitch=1\n")
        fake = h.fake_clock(ALARM - datetime.timedelta(minutes=1))
        # The address the server will have: the clock starts while nothing answers there.
        clock, _ = start_clock(faketime=fake, extra_env={"PULSE_SERVER": f"unix:{h.tmp}/pulse/native"})
        cd.label_time(h, clock.pid)
        h.start_pulse()
        assert h.sound_events() == []
        fake.jump_to(ALARM - datetime.timedelta(seconds=1))
        h.wait_for_sound(0, timeout=10)
        assert media_libraries(clock.pid) == set()


class TestAlarmWithoutSoundServer:

    def test_alarm_reaches_alsa_without_a_sound_server(self, desktop, start_clock):
        """Nothing answers at the sound server's address: the alarm goes to
        ALSA's default device, here one of a private configuration that writes
        what it gets to a file."""
        h = desktop
        seconds, rate = 0.5, 44100
        tone = cd.make_tone(h.tmp / "sounds" / "alsa.wav", seconds=seconds)
        device = h.tmp / "alsa-device.raw"
        config = h.tmp / "alsa.conf"
        config.write_text("</usr/share/alsa/alsa.conf>\n"
                          f'pcm.!default {{ type file slave.pcm "null" format "raw" file "{device}" }}\n')
        h.write_settings(f"[Alarm]\nTime={hms(ALARM)}\nFileName={tone}\nAlmSwitch=1\n")
        fake = h.fake_clock(ALARM - datetime.timedelta(minutes=1))
        clock, _ = start_clock(faketime=fake, extra_env={"PULSE_SERVER": f"unix:{h.tmp}/no-sound-server",
                                                         "ALSA_CONFIG_PATH": str(config)})
        cd.label_time(h, clock.pid)
        assert not device.exists(), "the alarm sounded early"
        fake.jump_to(ALARM - datetime.timedelta(seconds=1))
        frames = round(seconds * rate)
        # The device gets 32-bit floats, one a frame of the mono tone.
        harness.wait_for(lambda: device.exists() and device.stat().st_size >= frames * 4, timeout=10,
                         message="the tone on the ALSA device")
        harness.wait_for(lambda: not psutil.Process(clock.pid).children(), timeout=10,
                         message="the player to end")
        with wave.open(str(tone)) as wav:
            tone_samples = array.array("h", wav.readframes(wav.getnframes()))
        received = array.array("f", device.read_bytes())
        assert len(received) == frames, "only part of the file, or more, reached the device"
        assert received.tolist() == [sample / 32768 for sample in tone_samples]
        assert media_libraries(clock.pid) == set()


def write_undecodable_wav(path: Path) -> Path:
    """A WAV header whose format chunk and samples are garbage."""
    path.parent.mkdir(parents=True, exist_ok=True)
    garbage = bytes(range(256)) * 8
    path.write_bytes(b"RIFF" + (4 + 8 + 16 + 8 + len(garbage)).to_bytes(4, "little") + b"WAVE"
                     + b"fmt " + (16).to_bytes(4, "little") + b"\xff" * 16
                     + b"data" + len(garbage).to_bytes(4, "little") + garbage)
    return path


def no_sound_output(h: harness.Harness) -> dict[str, str]:
    """The environment of a machine with neither a sound server nor a sound
    device: nothing answers at the server's address, and ALSA's default device
    is a card that is not there."""
    config = h.tmp / "alsa-no-card.conf"
    config.write_text('</usr/share/alsa/alsa.conf>\npcm.!default { type hw card "NoSuchCard" }\n')
    return {"PULSE_SERVER": f"unix:{h.tmp}/no-sound-server", "ALSA_CONFIG_PATH": str(config)}


def unheard_lines(clock) -> list[str]:
    return [line for line in clock.log().splitlines() if "cannot be heard" in line]


def ring_alarm(h: harness.Harness, start_clock, sound_file: Path, extra_env: dict[str, str]):
    """Start a clock whose alarm plays sound_file and bring its time to the alarm."""
    h.write_settings(f"[Alarm]\nTime={hms(ALARM)}\nFileName={sound_file}\nAlmSwitch=1\n")
    fake = h.fake_clock(ALARM - datetime.timedelta(minutes=1))
    clock, wid = start_clock(faketime=fake, extra_env=extra_env)
    cd.label_time(h, clock.pid)
    fake.jump_to(ALARM - datetime.timedelta(seconds=1))
    return clock, wid


class TestAlarmThatCannotBeHeard:
    """Told once at the alarm second: a notification where a notification
    server answers on the session bus, else a box that leaves the clock usable;
    and one line on stderr."""

    pytestmark = pytest.mark.usefixtures("sound_sink")
    SUMMARY = f"アラーム {hms(ALARM)} を鳴らせませんでした"

    def test_notification_tells_why(self, desktop, subtests, start_clock):
        h = desktop
        server = h.start(h.probe_argv("notification_server"), env=h.probe_env(), name="notification-server")
        harness.wait_for(lambda: "ready" in server.log().split(), timeout=10,
                         message="the notification server on the bus")
        cases = [
            ("a file the player cannot decode", write_undecodable_wav(h.tmp / "sounds" / "壊れた.wav"), {},
             "再生できません"),
            ("no sound server and no device", cd.make_tone(h.tmp / "sounds" / "tone.wav"), no_sound_output(h),
             "サウンドサーバーもサウンドデバイスも"),
            ("a missing file", h.tmp / "sounds" / "ない.wav", {}, "開けません"),
        ]
        for what, sound_file, env, reason in cases:
            with subtests.test(what=what):
                before = len(server.log().splitlines())
                clock, _ = ring_alarm(h, start_clock, sound_file, env)

                def notified():
                    return [json.loads(line) for line in server.log().splitlines()[before:]]
                shown = harness.wait_for(notified, timeout=10 + 3 * harness.timeout_scale(),
                                         message="the notification")
                assert [n["summary"] for n in shown] == [self.SUMMARY]
                assert reason in shown[0]["body"], shown[0]["body"]
                if what == "a missing file":
                    assert str(sound_file) in shown[0]["body"]
                assert (shown[0]["app"], shown[0]["urgency"]) == ("ピコラ", 2)
                assert len(unheard_lines(clock)) == 1, clock.log_tail()
                assert h.windows(pid=clock.pid, name="ピコラ") == []
                clock.stop()

    def test_preview_in_the_alarm_dialog_stays_silent(self, desktop, start_clock):
        """A click on an undecodable file in the dialog's list plays it as the
        user's own test: nothing is told of it. The alarm told after it, on the
        same bus connection, is the barrier: its notification is the only one."""
        h = desktop
        server = h.start(h.probe_argv("notification_server"), env=h.probe_env(), name="notification-server")
        harness.wait_for(lambda: "ready" in server.log().split(), timeout=10,
                         message="the notification server on the bus")
        h.write_settings(f"[Alarm]\nTime={hms(ALARM)}\nFileName={h.tmp / 'ない.wav'}\nAlmSwitch=1\n")
        fake = h.fake_clock(ALARM - datetime.timedelta(minutes=1))
        clock, wid = start_clock(faketime=fake, program_dir_copy=True)
        write_undecodable_wav(clock.program_dir / "壊れた.wav")
        focus = cd.FocusWatcher(h)
        cd.choose(h, focus, clock.pid, wid, "アラームの設定")
        h.find_window(pid=clock.pid, name="アラームの設定")
        cd.click_accessible(h, cd.accessible(h, clock.pid, "list item", name="壊れた.wav"))
        harness.wait_for(lambda: str(clock.program_dir / "壊れた.wav") in clock.log(), timeout=10,
                         message="the player's word on the file")
        harness.wait_for(lambda: not psutil.Process(clock.pid).children(), timeout=10,
                         message="the player to end")
        fake.jump_to(ALARM - datetime.timedelta(seconds=1))
        harness.wait_for(lambda: len(server.log().splitlines()) > 1, timeout=10 + 3 * harness.timeout_scale(),
                         message="the alarm's notification")
        shown = [json.loads(line)["summary"] for line in server.log().splitlines()[1:]]
        assert shown == [self.SUMMARY]
        assert len(unheard_lines(clock)) == 1, clock.log_tail()

    def test_box_where_no_notification_server_answers(self, desktop, start_clock):
        h = desktop
        names = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"],
                               env=h.env, capture_output=True, text=True, check=True).stdout
        if "org.freedesktop.Notifications" in names:
            pytest.skip("a notification server is installed and starts on demand on this session bus")
        clock, wid = ring_alarm(h, start_clock, cd.make_tone(h.tmp / "sounds" / "tone.wav"), no_sound_output(h))
        box = h.find_window(pid=clock.pid, name="ピコラ", timeout=10 + 3 * harness.timeout_scale())
        h.find_accessible(clock.pid, role="label", name_regex="^" + re.escape(self.SUMMARY))
        assert len(unheard_lines(clock)) == 1, clock.log_tail()
        # Not modal: moved off the clock, the box leaves the clock's menu to open on its face.
        h.x(["xdotool", "windowmove", "--sync", str(box), "400", "300"])
        cd.open_menu(h, clock.pid, *cd.at(h, wid, *cd.BACKGROUND_BIG))
        h.key("Escape")
        cd.wait_no_popup(h, clock.pid)


class TestAlarmDialog:

    @pytest.fixture(autouse=True)
    def _focus(self, desktop, sound_sink):
        self.h = desktop
        self.focus = cd.FocusWatcher(desktop)

    def open_dialog(self, clock, wid):
        cd.choose(self.h, self.focus, clock.pid, wid, "アラームの設定")
        return self.h.find_window(pid=clock.pid, name="アラームの設定")

    def time_box(self, clock):
        return cd.accessible(self.h, clock.pid, "text", name_regex="^指定時間")

    def type_time(self, clock, dialog, text):
        h = self.h
        h.activate(dialog)
        cd.click_accessible(h, self.time_box(clock))
        h.key("ctrl+a")
        h.type_text(text)
        harness.wait_for(lambda: self.time_box(clock)["text"] == text, timeout=10,
                         message=f"the time box to hold {text!r}")

    def dialogs(self, clock):
        return self.h.windows(pid=clock.pid, managed=False, viewable=False,
                              name="アラームの設定")

    def test_choosing_twice_keeps_one_dialog_and_cancel_closes_it(self, desktop, start_clock):
        h = desktop
        clock, wid = start_clock()
        dialog = self.open_dialog(clock, wid)
        assert self.time_box(clock)["text"] == "0"
        self.type_time(clock, dialog, "12:34:56")

        cd.choose(h, self.focus, clock.pid, wid, "アラームの設定")
        cd.settle(h, clock.pid, wid)
        assert self.dialogs(clock) == [dialog]
        assert h.windows(pid=clock.pid, name="アラームの設定") == [dialog]
        assert self.time_box(clock)["text"] == "12:34:56", "the second choice loaded the dialog anew"

        cd.click_accessible(h, cd.accessible(h, clock.pid, "push button", name="キャンセル"))
        h.wait_window_gone(dialog)
        assert "Alarm" not in h.settings()
        dialog = self.open_dialog(clock, wid)
        assert self.time_box(clock)["text"] == "0"

    def test_ok_stores_the_alarm_which_then_plays(self, desktop, start_clock):
        h = desktop
        tone = cd.make_tone(h.tmp / "sounds" / "alarm.wav")
        h.write_settings(f"[Alarm]\nFileName={tone}\n")
        before = len(h.sound_events())
        fake = h.fake_clock(datetime.datetime(2026, 12, 20, 6, 59, 50))
        clock, wid = start_clock(faketime=fake)
        dialog = self.open_dialog(clock, wid)
        assert cd.accessible(h, clock.pid, "text", name_regex="ＷＡＶＥ$")["text"] == str(tone)
        switch = cd.accessible(h, clock.pid, "check box", name_regex="^アラーム")
        assert "checked" not in switch["states"]
        cd.click_accessible(h, switch)
        harness.wait_for(lambda: "checked" in cd.accessible(
            h, clock.pid, "check box", name_regex="^アラーム")["states"], timeout=10,
            message="the alarm switch ticked")

        now = datetime.datetime.strptime("2026-12-20 " + cd.label_time(h, clock.pid),
                                         "%Y-%m-%d %H:%M:%S")
        alarm = now + datetime.timedelta(minutes=1)
        self.type_time(clock, dialog, f"{alarm.hour}:{alarm:%M:%S}")   # 7:00:5x, no zero
        cd.click_accessible(h, cd.accessible(h, clock.pid, "push button", name="ＯＫ"))
        h.wait_window_gone(dialog)
        assert h.settings().get("Alarm") == {"Time": hms(alarm), "FileName": str(tone), "AlmSwitch": "1"}

        shown = cd.label_time(h, clock.pid)
        assert shown < hms(alarm), "typing the alarm took too long"
        fake.jump_to(alarm - datetime.timedelta(seconds=2))
        streams = watch_label(h, clock, hms(alarm),
                                   hms(alarm + datetime.timedelta(seconds=2)), before)
        assert streams, "the alarm set in the dialog did not sound"


# "テスト" in Shift_JIS, as names from old archives and disks are, and as the
# chooser shows it: U+FFFD for each byte that is not UTF-8.
SHIFT_JIS = "テスト".encode("shift_jis")
SHIFT_JIS_SHOWN = SHIFT_JIS.decode("utf-8", errors="replace")
UNSTORABLE = "このファイル名は設定に保存できない文字を含んでいます。名前を変えてから選んでください。"


class TestNameThatIsNotUtf8:

    def test_plays_on_a_click_and_is_not_stored(self, desktop, sound_sink, start_clock):
        h = desktop
        focus = cd.FocusWatcher(h)
        h.write_settings("[Alarm]\nTime=07:30:00\n")
        clock, wid = start_clock(program_dir_copy=True)
        cd.make_tone(clock.program_dir / os.fsdecode(SHIFT_JIS + b".wav"))
        cd.choose(h, focus, clock.pid, wid, "アラームの設定")
        dialog = h.find_window(pid=clock.pid, name="アラームの設定")
        before = len(h.sound_events())
        cd.click_accessible(h, cd.file_item(h, clock.pid, SHIFT_JIS_SHOWN + ".wav"))
        harness.wait_for(lambda: len(h.sound_events()) > before, timeout=10, message="the file to play")
        shown = cd.accessible(h, clock.pid, "text", name_regex="ＷＡＶＥ$")["text"]
        assert shown == f"{clock.program_dir}/{SHIFT_JIS_SHOWN}.wav"

        cd.click_accessible(h, cd.accessible(h, clock.pid, "push button", name="ＯＫ"))
        box = h.find_window(pid=clock.pid, name="ピコラ")
        h.find_accessible(clock.pid, role="label", name=UNSTORABLE)
        h.key("Return", wid=box)
        h.wait_window_gone(box)
        assert h.windows(pid=clock.pid, name="アラームの設定") == [dialog]
        assert h.settings()["Alarm"] == {"Time": "07:30:00"}
