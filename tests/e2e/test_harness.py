"""Self-test of the end-to-end harness: the private desktop comes up with a
systray and a taskbar that the helpers can read, sound streams are seen, and
closing the harness leaves nothing behind."""

import os
import subprocess
import time

import pytest

import harness

def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class TestDesktop:

    def test_desktop_has_window_manager_tray_and_panel(self, desktop):
        h = desktop
        assert h.root_property("_NET_SUPPORTING_WM_CHECK")
        assert h.systray_available()
        panel = h.window_geometry(h.tint2_panel())
        # Centred, so that a menu 128 px above a tray icon fits on the screen.
        assert panel.center == (harness.SCREEN_WIDTH // 2, harness.SCREEN_HEIGHT // 2)
        assert h.taskbar_entries() == 0

    def test_docked_icon_is_found_and_clickable(self, desktop):
        h = desktop
        h.start(h.probe_argv("xembed_icon"), env=h.probe_env(), name="fake-tray-icon")
        icon = h.wait_tray_icons(1)[0]
        panel = h.window_geometry(h.tint2_panel())
        assert icon.geometry.size == (24, 24)  # systray_icon_size
        assert panel.contains(*icon.center)
        h.click(*icon.center)
        assert h.pointer() == icon.center

    def test_taskbar_lists_a_normal_window(self, desktop):
        # Makes sure taskbar_entries() can see a listed window at all.
        h = desktop
        h.start(["xmessage", "-title", "listed", "hello"])
        wid = h.find_window(name="listed")
        assert harness.wait_for(h.taskbar_entries, timeout=5) == 1
        assert h.wm_class(wid) == ("xmessage", "Xmessage")
        h.close_window(wid)
        harness.wait_for(lambda: h.taskbar_entries() == 0, timeout=5,
                         message="the task button to go")

    def test_screen_changes_are_seen(self, desktop):
        h = desktop
        h.start(["xclock", "-digital", "-update", "1"])
        wid = h.find_window(cls="xclock")
        first = h.grab_window(wid)
        harness.wait_for(lambda: h.grab_window(wid) != first, timeout=3,
                         message="the clock to change its picture")
        path = h.screenshot(h.tmp / "screen.png")
        assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


@pytest.mark.desktop(tray=False, window_manager=False)
class TestReadiness:
    def test_a_window_manager_that_claims_the_screen_but_manages_nothing_is_not_ready(self, desktop):
        # As openbox at its start-up: the check window is set, a map request stays unhandled.
        h = desktop
        h.x(["xprop", "-root", "-f", "_NET_SUPPORTING_WM_CHECK", "32c",
             "-set", "_NET_SUPPORTING_WM_CHECK", "1"])
        with pytest.raises(TimeoutError, match="to manage a probe window"):
            h.wait_window_manager_ready("a silent window manager", timeout=1)
        assert h.client_list() == []


class TestSound:
    def test_stream_on_null_sink_is_reported(self, sound_sink):
        h = sound_sink
        tone = h.tmp / "tone.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", str(tone), "synth", "0.3",
                        "sine", "440"], check=True)
        assert h.sound_events() == []
        player = h.start(["paplay", str(tone)], name="paplay")
        h.wait_for_sound(0, timeout=10)
        assert player.wait(10) == 0


class TestCleanup:
    def test_close_ends_everything_and_removes_folders(self):
        inner = harness.Harness(name="inner")
        tmp = inner.tmp
        # A process that leaves its group and its parent: only the marker finds it.
        inner.start(["setsid", "-f", "sleep", "300"], name="escaper")
        harness.wait_for(lambda: any(
            harness.Path(f"/proc/{p}/cmdline").read_bytes().startswith(b"sleep")
            for p in inner._marked_pids()), timeout=5, message="the escaped sleep")
        marked_before = inner._marked_pids()
        display = inner.display
        inner.close()
        assert not tmp.exists()
        for pid in marked_before:
            assert not running(pid), f"process {pid} still running"
        lock = f"/tmp/.X{display[1:]}-lock"
        deadline = time.monotonic() + 5
        while os.path.exists(lock) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert not os.path.exists(lock), "the X server is still there"


# (as the file holds it, as QSettings reads it)
INI_VALUES = [
    ("plain", "plain"),
    ("  padded  ", "padded"),
    ('"  kept  "', "  kept  "),
    ('"a, b"', "a, b"),
    ("a, b", ["a", "b"]),
    ('"say \\"hi\\""', 'say "hi"'),
    ("ＭＳ Ｐゴシック", "ＭＳ Ｐゴシック"),
    ("\\x30b4\\x30b7", "ゴシ"),
    ("", ""),
    ("12 ; comment", "12"),
]


@pytest.mark.parametrize("raw, expected", INI_VALUES)
def test_settings_reader_reads_qt_ini_values(tmp_path, raw, expected):
    path = tmp_path / "values.ini"
    path.write_text(f"[Values]\nKey={raw}\n", encoding="utf-8")
    assert harness.read_settings(path) == {"Values": {"Key": expected}}


@pytest.mark.desktop(tray=False, window_manager=False)
def test_settings_sections_keep_their_case(desktop):
    desktop.write_settings("[form]\nLeft=1\n[Form]\nLeft=2\n[TFont]\nName=\"a;b\"\nPath%20x=3\n")
    assert desktop.settings() == {"form": {"Left": "1"}, "Form": {"Left": "2"},
                                  "TFont": {"Name": "a;b", "Path x": "3"}}


@pytest.mark.parametrize("name", harness.LONE_WM_DESKTOPS)
def test_lone_window_manager_manages_and_docks(name):
    """i3, icewm and fluxbox come up managing windows, with a tray whose
    docked icon the helpers find (and not the managed windows beside it)."""
    with harness.Harness(desktop=name, name=f"harness-{name}") as h:
        h.start(["xmessage", "-title", "managed", "hello"])
        h.find_window(name="managed")
        h.start(h.probe_argv("xembed_icon"), env=h.probe_env(), name="fake-tray-icon")
        icon = h.wait_tray_icons(1)[0]
        assert icon.geometry.viewable and icon.geometry.width > 1
