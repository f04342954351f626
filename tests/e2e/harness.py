"""End-to-end harness: runs the real pikora on a private X display.

Every Harness owns, for one test:
  * an Xvfb server on a free display (``Xvfb -displayfd``), 1280x800x24,
  * openbox with a minimal configuration (nothing else starts),
  * tint2 as tray host with a systray and a taskbar, placed in the middle of
    the screen so that a popup menu opened above the tray icon fits,
  * private XDG_CONFIG_HOME, XDG_RUNTIME_DIR (0700), XDG_DATA_HOME, XDG_CACHE_HOME
    and HOME folders,
  * optionally a D-Bus session bus, the AT-SPI accessibility bus, a PulseAudio
    server with a null sink, and a libfaketime start time per program start.

``close()`` ends everything it started (also when a test failed) and removes
its temporary folder.  X through python3-xlib (one connection per harness),
pictures through python3-pil, the settings file through Qt's QSettings
(python3-pyqt6); AT-SPI queries run atspi_probe in a Debian python3 subprocess
that has python3-pyatspi.

The tests get a Harness from the ``desktop`` fixture of conftest.py; the
bench (bench/run.py, bench/heavy.py) makes its own.

Harness(tray=True, window_manager=True, dbus=False, accessibility=False, pulse=False,
        desktop="openbox+tint2", workspaces=1, screen=(1280, 800))
  desktops   desktop= one of DESKTOPS: "openbox+tint2" (XEmbed tray), "openbox+lxqt-panel"
             and "xfwm4+xfce4-panel" (StatusNotifierItem trays over a D-Bus session),
             "weston" (weston's x11 back end in a window on an Xvfb, with XWayland,
             no tray; fresh_xwayland=True leaves XWayland to start with the
             first X program, as at login: attach_xwayland() then; weston_screen()
             is what weston shows), "i3" (with i3bar's
             XEmbed tray; the clock floats as a utility window), "icewm" and
             "fluxbox" (each with its own XEmbed tray), "sway" (headless, with
             XWayland, no tray; as user 65534 when the tests run as root, the
             clock and the tools as root; python3-xlib cannot open an XWayland
             display in a process that opened Xvfb's, so weston's and sway's
             tests have files of their own), "marco" (MATE's window manager,
             no tray); workspaces= how many
             workspaces the window manager keeps (openbox and xfwm4)
  workspaces switch_workspace(n), window_workspace(wid)
  monitors   set_monitors([(x, y, w, h), ...]) (RandR monitors on the one X screen)
  SNI tray   wait_sni_item(), sni_icon_center() (the icon's place in the panel),
             popup_windows() (open menus of any client)
  programs   start_pikora(extra_env=, program_dir_copy=, program_dir=, faketime=, args=)
             (faketime= a start time, or a FakeClock from fake_clock(start) that
             the test moves with jump_to(moment)),
             start_openbox(wait=) (a window manager started by the test)
             start(argv, ...) for any other program; both return a Proc
             (pid, alive(), wait(timeout) -> exit status, log(), stop())
  waiting    wait_for(predicate, timeout) (module function; timeouts scale with
             PIKORA_E2E_TIMEOUT_SCALE and x3 for a sanitizer build)
  windows    windows(pid=, name=, name_regex=, cls=, managed=, viewable=),
             find_window(...), wait_window_gone(wid), window_geometry(wid),
             frame_extents(wid), wm_state(wid), wm_class(wid), window_name(wid),
             window_pid(wid), client_list(), active_window(), window_property(wid, name),
             root_property(name), close_window(wid) (a real close request)
  tray       systray_available(), tray_icons(pid=), wait_tray_icons(count, pid=),
             taskbar_entries() (task buttons tint2 shows)
  input      click(x, y, button, repeat), mouse_move, mouse_down/mouse_up(button, x, y),
             pointer(), activate(wid), key(*keys, wid=), type_text(text, wid=).
             A click does not focus a window (openbox has no mouse bindings
             here); key(wid=...) activates the window first.
  pictures   grab_window(wid) -> PIL RGB image,
             screenshot(path, wid=None) -> PNG; count_near(image, rgb, tolerance)
  settings   settings_path, settings() -> {section: {key: value}} (section case
             kept), write_settings(text); read_settings(path) for any INI file
  sound      sound_events(kind="new"), wait_for_sound(after, timeout)
                                                          (pulse=True or start_pulse())
  AT-SPI     accessible_tree(pid), find_accessible(pid, role=, name=, name_regex=)
                                                          (needs accessibility=True)
  helpers    probe_argv(module, *args), probe_env(): a helper module of these
             tests run in Debian's python3 on this desktop
  failures   pikora_logs(), save_artifacts(folder): what a failed test reports
  teardown   close(): ends every process it started (and whatever inherited its
             marker variable), removes the folders, fails on a sanitizer report
"""

from __future__ import annotations

import dataclasses
import datetime
import json
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from pathlib import Path
from typing import Any, Callable, Iterable, Optional

import PIL.Image
import PIL.ImageGrab
import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.X
import Xlib.Xatom

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
SCREEN_DEPTH = 24

# The desktops a Harness can run (see the module docstring).
DESKTOP_TINT2 = "openbox+tint2"
DESKTOP_LXQT = "openbox+lxqt-panel"
DESKTOP_XFCE = "xfwm4+xfce4-panel"
DESKTOP_WESTON = "weston"
DESKTOP_I3 = "i3"
DESKTOP_ICEWM = "icewm"
DESKTOP_FLUXBOX = "fluxbox"
DESKTOP_SWAY = "sway"
DESKTOP_MARCO = "marco"
# Window managers that run alone on Xvfb (with their own tray host, if any).
LONE_WM_DESKTOPS = (DESKTOP_I3, DESKTOP_ICEWM, DESKTOP_FLUXBOX)
DESKTOPS = (DESKTOP_TINT2, DESKTOP_LXQT, DESKTOP_XFCE, DESKTOP_WESTON, *LONE_WM_DESKTOPS,
            DESKTOP_SWAY, DESKTOP_MARCO)
# sway refuses to run as root: there it runs as this user.
SWAY_USER_ID = 65534
SNI_DESKTOPS = (DESKTOP_LXQT, DESKTOP_XFCE)
STICKY = 0xFFFFFFFF

# Colour of tint2's task buttons: any pixel of it in the taskbar is a listed window.
TASK_BUTTON_RGB = (0xFF, 0x00, 0xFF)

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
SYSTEM_PYTHON = "/usr/bin/python3"
NULL_SINK = "pikora_null"

# Markers of sanitizer reports in a program's output.
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                     "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer")


class HarnessError(RuntimeError):
    """The test environment could not be set up or a tool failed."""


class ToolError(HarnessError):
    """An X or sound tool exited with an error (for example a window that is gone)."""


# ----------------------------------------------------------------------------
# Timing

def _env_scale() -> float:
    try:
        return max(0.1, float(os.environ.get("PIKORA_E2E_TIMEOUT_SCALE", "1")))
    except ValueError:
        return 1.0


_ASAN_CACHE: dict[str, Optional[str]] = {}


def _sanitizer_runtime(binary: str) -> Optional[str]:
    """Path of the AddressSanitizer runtime the binary links, or None."""
    if binary not in _ASAN_CACHE:
        found = None
        try:
            out = subprocess.run(["ldd", binary], capture_output=True, text=True,
                                 timeout=30).stdout
            m = re.search(r"libasan\.so[.\d]*\s*=>\s*(\S+)", out)
            if m:
                found = m.group(1)
        except (OSError, subprocess.SubprocessError):
            pass
        _ASAN_CACHE[binary] = found
    return _ASAN_CACHE[binary]


def timeout_scale() -> float:
    """Factor for every harness timeout: PIKORA_E2E_TIMEOUT_SCALE, times 3 for a
    sanitizer build of PIKORA_BIN (it starts and runs several times slower)."""
    scale = _env_scale()
    binary = os.environ.get("PIKORA_BIN")
    if binary and os.path.exists(binary) and _sanitizer_runtime(binary):
        scale *= 3
    return scale


def wait_for(predicate: Callable[[], Any], timeout: float = 10.0, interval: float = 0.05,
             message: str = "condition", scale: bool = True) -> Any:
    """Poll ``predicate`` until it returns a true value and return that value.

    Raises TimeoutError after ``timeout`` seconds (multiplied by timeout_scale()
    unless scale=False).  A ToolError raised by the predicate (a window that
    vanished between two calls, say) counts as "not yet"."""
    limit = timeout * (timeout_scale() if scale else 1.0)
    deadline = time.monotonic() + limit
    last: Any = None
    last_error: Optional[BaseException] = None
    while True:
        try:
            last = predicate()
            last_error = None
        except ToolError as e:
            last, last_error = None, e
        if last:
            return last
        if time.monotonic() >= deadline:
            detail = f"; last error: {last_error}" if last_error else f"; last value: {last!r}"
            raise TimeoutError(f"timed out after {limit:.1f} s waiting for {message}{detail}")
        time.sleep(interval)


# ----------------------------------------------------------------------------
# Small value types

@dataclasses.dataclass(frozen=True)
class Geometry:
    """A window's absolute position and size in screen pixels."""
    x: int
    y: int
    width: int
    height: int
    border: int = 0
    viewable: bool = True
    override_redirect: bool = False

    @property
    def size(self) -> tuple[int, int]:
        return (self.width, self.height)

    @property
    def pos(self) -> tuple[int, int]:
        return (self.x, self.y)

    @property
    def center(self) -> tuple[int, int]:
        return (self.x + self.width // 2, self.y + self.height // 2)

    def contains(self, x: int, y: int) -> bool:
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height


@dataclasses.dataclass(frozen=True)
class TrayIcon:
    """An icon window docked in the systray."""
    wid: int
    geometry: Geometry
    pid: Optional[int]

    @property
    def center(self) -> tuple[int, int]:
        return self.geometry.center


def count_near(image: PIL.Image.Image, rgb: tuple[int, int, int], tolerance: int = 0) -> int:
    """How many pixels of the picture are within ``tolerance`` of the colour in each channel."""
    return sum(all(abs(a - b) <= tolerance for a, b in zip(p, rgb))
               for p in image.convert("RGB").getdata())


# ----------------------------------------------------------------------------
# The settings file, read by Qt's own QSettings (the clock writes it with QSettings)

def read_settings(path: str | os.PathLike) -> dict[str, dict[str, Any]]:
    """Sections of a Qt INI file as QSettings reads it: {section: {key: value}}, a
    value a string or (for "a, b") a list.  Case matters: "[form]" and "[Form]" are
    two sections.  Keys outside any section are in "General"."""
    from PyQt6.QtCore import QSettings
    # QSettings keeps what it read of a path and reads it again only when the
    # file's size or time changed: a copy under a new name is always read anew.
    with tempfile.TemporaryDirectory(prefix="pikora-settings-") as folder:
        copy = Path(folder) / "settings.ini"
        shutil.copyfile(path, copy)
        qs = QSettings(str(copy), QSettings.Format.IniFormat)
        qs.allKeys()  # reads the file now, while the copy exists
        sections: dict[str, dict[str, Any]] = {}
        if qs.childKeys():
            sections["General"] = {k: qs.value(k) for k in qs.childKeys()}
        for group in qs.childGroups():
            qs.beginGroup(group)
            sections.setdefault(group, {}).update({k: qs.value(k) for k in qs.allKeys()})
            qs.endGroup()
        del qs
    return sections


# ----------------------------------------------------------------------------
# A wall clock of the test's own

class FakeClock:
    """The wall clock of the clocks started with it (start_pikora(faketime=...)):
    libfaketime reads its file on every time call, so the time runs on at real
    speed from ``start`` and jump_to() moves it at once, for tests that would
    otherwise wait for seconds to pass.  The monotonic clock stays real, so
    timers keep running."""

    def __init__(self, path: Path, start: datetime.datetime):
        self.path = path
        self._offset = 0.0
        self.jump_to(start)

    def jump_to(self, moment: datetime.datetime) -> None:
        """From now on the time is ``moment`` (naive: local time) and runs on from there."""
        self._offset = moment.timestamp() - time.time()
        new = self.path.with_name(self.path.name + ".new")
        new.write_text(f"{self._offset:+.3f}\n")
        os.replace(new, self.path)

    def now(self) -> datetime.datetime:
        return datetime.datetime.fromtimestamp(time.time() + self._offset)

    def real_time(self, moment: datetime.datetime) -> float:
        """The real time.time() at which the faked time is ``moment``."""
        return moment.timestamp() - self._offset


# ----------------------------------------------------------------------------
# Processes

class Proc:
    """A process started by the harness, in its own process group."""

    def __init__(self, popen: subprocess.Popen, name: str, log_path: Path,
                 program_dir: Optional[Path] = None, started: Optional[float] = None):
        self.popen = popen
        self.started = time.monotonic() if started is None else started  # just before exec
        self.name = name
        self.log_path = log_path
        self.program_dir = program_dir

    @property
    def pid(self) -> int:
        return self.popen.pid

    @property
    def returncode(self) -> Optional[int]:
        return self.popen.poll()

    def alive(self) -> bool:
        return self.popen.poll() is None

    def wait(self, timeout: float = 10.0) -> int:
        """Wait for the process to end and return its exit status
        (negative: ended by that signal)."""
        limit = timeout * timeout_scale()
        try:
            return self.popen.wait(limit)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.name} (pid {self.pid}) still running after {limit:.1f} s; "
                               f"output:\n{self.log_tail()}") from None

    def log(self) -> str:
        try:
            return self.log_path.read_text(errors="replace")
        except OSError:
            return ""

    def log_tail(self, lines: int = 40) -> str:
        return "\n".join(self.log().splitlines()[-lines:])

    def signal(self, sig: int) -> None:
        if self.alive():
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                pass

    def stop(self, grace: float = 3.0) -> None:
        """SIGTERM to the process group, SIGKILL after ``grace`` seconds."""
        if self.alive():
            self.signal(signal.SIGTERM)
            try:
                self.popen.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.pid, signal.SIGKILL)  # also what the process left in its group
        except (ProcessLookupError, PermissionError):
            pass
        try:
            self.popen.wait(5)
        except subprocess.TimeoutExpired:
            pass


# ----------------------------------------------------------------------------
# Configuration files written for each test

# No mouse bindings at all: openbox's passive button grabs for them (click to
# focus, in the Client or the Frame context) swallow the XTEST clicks that xdotool
# sends to Qt windows.  So a click does not focus a window: tests that type into
# one activate it first (Harness.key(wid=...)).
# Placement as openbox's default: a window that asks for no position goes to the
# middle of the screen, never by chance to the top-left corner.
OPENBOX_RC = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number><firstdesk>1</firstdesk></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse><context name="Frame">
    <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
  </context></mouse>
  <menu></menu>
  <applications></applications>
</openbox_config>
"""

TINT2_RC = """\
# Background 1: panel
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #000000 0
# Background 2: task buttons (the harness looks for this colour)
rounded = 0
border_width = 0
background_color = #ff00ff 100
border_color = #000000 0

panel_items = TS
panel_position = center center horizontal
panel_size = 640 36
panel_margin = 0 0
panel_padding = 2 2 4
panel_background_id = 1
panel_layer = top
panel_dock = 0
wm_menu = 0
strut_policy = none
disable_transparency = 1
mouse_effects = 0
autohide = 0

taskbar_mode = single_desktop
taskbar_padding = 0 0 4
taskbar_background_id = 0
taskbar_active_background_id = 0
taskbar_name = 0
taskbar_hide_inactive_tasks = 0
taskbar_distribute_size = 0
task_icon = 0
task_text = 1
task_centered = 1
task_maximum_size = 120 32
task_padding = 4 2 4
task_font_color = #000000 100
task_active_font_color = #000000 100
task_background_id = 2
task_active_background_id = 2
task_urgent_background_id = 2
task_iconified_background_id = 2
urgent_nb_of_blink = 0
font_shadow = 0
tooltip = 0
mouse_left = none
mouse_middle = none
mouse_right = none
mouse_scroll_up = none
mouse_scroll_down = none

systray_padding = 4 2 4
systray_background_id = 0
systray_sort = ascending
systray_icon_size = 24
systray_icon_asb = 100 0 0
systray_monitor = 1
"""

# lxqt-panel at the bottom with only its StatusNotifierItem tray.
LXQT_PANEL_CONF = """\
[General]
__userfile__=true
panels=panel1

[panel1]
alignment=-1
plugins=statusnotifier
position=Bottom
width=100
width-percent=true
panelSize=32
iconSize=24
hidable=false

[statusnotifier]
type=statusnotifier
"""

XFWM4_CHANNEL = """\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="workspace_count" type="int" value="{workspaces}"/>
    <property name="use_compositing" type="bool" value="false"/>
    <property name="snap_to_border" type="bool" value="false"/>
    <property name="snap_to_windows" type="bool" value="false"/>
    <property name="wrap_windows" type="bool" value="false"/>
  </property>
</channel>
"""

# i3 with a bar at the bottom that holds the tray and nothing else.
I3_CONFIG = """\
font pango:DejaVu Sans Mono 8
focus_follows_mouse no
floating_modifier Mod1
bar {
    position bottom
    workspace_buttons no
    tray_output primary
}
"""

# icewm without its start-up programs, workspaces or sounds.
ICEWM_PREFERENCES = """\
TaskBarShowWorkspaces=0
TaskBarShowStartMenu=0
TaskBarShowClock=0
TaskBarEnableSystemTray=1
WorkspaceNames=" 1 "
"""

# fluxbox with its toolbar (and its tray) at the bottom.
FLUXBOX_INIT = """\
session.screen0.toolbar.visible: true
session.screen0.toolbar.placement: BottomCenter
session.screen0.toolbar.tools: iconbar, systemtray
session.screen0.workspaces: 1
session.screen0.workspaceNames: one
"""

# xfce4-panel at the bottom with only its tray (XEmbed and StatusNotifierItem).
XFCE4_PANEL_CHANNEL = """\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""



# ----------------------------------------------------------------------------
# The harness

class Harness:
    """One private desktop for one test.  See the module docstring."""

    def __init__(self, *, tray: bool = True, window_manager: bool = True, dbus: bool = False,
                 accessibility: bool = False, pulse: bool = False,
                 pikora_bin: Optional[str] = None, name: str = "e2e",
                 desktop: str = DESKTOP_TINT2, workspaces: int = 1,
                 screen: tuple[int, int] = (SCREEN_WIDTH, SCREEN_HEIGHT),
                 fresh_xwayland: bool = False):
        if desktop not in DESKTOPS:
            raise HarnessError(f"unknown desktop {desktop!r}; one of {DESKTOPS}")
        self.desktop = desktop
        self.workspaces = workspaces
        self.screen_size = screen
        self.marker = f"{name}-{uuid.uuid4().hex[:12]}"
        self.tmp = Path(tempfile.mkdtemp(prefix="pikora-e2e-"))
        self.home = self._mkdir("home")
        self.config_home = self._mkdir("config")
        self.data_home = self._mkdir("data")
        self.cache_home = self._mkdir("cache")
        self.runtime_dir = self._mkdir("runtime", 0o700)
        self.logs = self._mkdir("logs")
        self.pikora_bin = pikora_bin or os.environ.get("PIKORA_BIN", "")
        if self.pikora_bin:
            self.pikora_bin = os.path.abspath(self.pikora_bin)
        self.settings_path = self.config_home / "Pikora" / "Pikora.ini"
        self.display = ""
        self.xdisplay: Optional[Xlib.display.Display] = None
        self._atom_names: dict[int, str] = {}
        self.procs: list[Proc] = []        # everything started, in order
        self.pikoras: list[Proc] = []      # the clock processes
        self._log_counter = 0
        self._closed = False
        self._sound_events: list[tuple[float, str, int]] = []
        self._sound_lock = threading.Lock()
        self.pulse_socket: Optional[Path] = None
        self.dbus_address: Optional[str] = None
        self.tint2: Optional[Proc] = None
        self.panel: Optional[Proc] = None
        self._poke_count = 0
        self.env = self._base_env()
        try:
            if desktop == DESKTOP_WESTON:
                self._start_weston(fresh_xwayland)
            elif desktop == DESKTOP_SWAY:
                self._start_sway()
            else:
                self._start_xvfb()
            # The SNI panels and xfwm4 need the session bus from the start.
            if desktop in SNI_DESKTOPS:
                self._start_dbus()
            if window_manager and desktop in (DESKTOP_TINT2, DESKTOP_LXQT):
                self._start_openbox()
            if window_manager and desktop == DESKTOP_XFCE:
                self._start_xfwm4()
            if window_manager and desktop in LONE_WM_DESKTOPS:
                self._start_lone_wm(tray)
            if window_manager and desktop == DESKTOP_MARCO:
                self._start_marco()
            if (dbus or accessibility) and self.dbus_address is None:
                self._start_dbus()
            if accessibility:
                self._start_atspi()
            if pulse:
                self.start_pulse()
            if tray and desktop == DESKTOP_TINT2:
                self._start_tint2()
            if tray and desktop == DESKTOP_LXQT:
                self._start_lxqt_panel()
            if tray and desktop == DESKTOP_XFCE:
                self._start_xfce4_panel()
        except BaseException:
            self.close(check=False)
            raise

    # -- set-up -------------------------------------------------------------

    def _mkdir(self, name: str, mode: int = 0o755) -> Path:
        p = self.tmp / name
        p.mkdir(mode=mode)
        os.chmod(p, mode)
        return p

    def _base_env(self) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "DBUS_", "PULSE_", "GTK_", "WAYLAND_",
                                    "DESKTOP_", "SESSION_MANAGER", "AT_SPI", "FAKETIME",
                                    "XAUTHORITY", "DISPLAY", "LD_PRELOAD", "GNOME_", "KDE_"))}
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "XDG_SESSION_TYPE": "x11",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
            # No session bus unless a test asks for one: a bus address that does not
            # exist keeps libdbus from auto-launching a daemon bound to the display.
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.tmp}/no-session-bus",
            # No sound server unless a test asks for one (and never autospawn one).
            "PULSE_SERVER": f"unix:{self.tmp}/no-pulse-server",
            "PULSE_CLIENTCONFIG": str(self._write("pulse-client.conf", "autospawn = no\n")),
            "PULSE_RUNTIME_PATH": str(self.runtime_dir / "pulse"),
            "PIKORA_E2E_MARKER": self.marker,
        })
        return env

    def _write(self, name: str, text: str) -> Path:
        p = self.tmp / name
        p.write_text(text)
        return p

    def _log(self, name: str) -> Path:
        self._log_counter += 1
        return self.logs / f"{self._log_counter:02d}-{name}.log"

    def start(self, argv: list[str], *, name: Optional[str] = None, env: Optional[dict] = None,
              extra_env: Optional[dict] = None, cwd: Optional[str | os.PathLike] = None,
              pass_fds: tuple = (), stdin=subprocess.DEVNULL) -> Proc:
        """Start any program on this desktop (its own process group, output to a log)."""
        name = name or Path(argv[0]).name
        log_path = self._log(name)
        full_env = dict(self.env if env is None else env)
        if extra_env:
            full_env.update({k: str(v) for k, v in extra_env.items()})
        with open(log_path, "wb") as log:
            started = time.monotonic()
            popen = subprocess.Popen(argv, env=full_env, cwd=cwd, stdin=stdin, stdout=log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     pass_fds=pass_fds)
        proc = Proc(popen, name, log_path, started=started)
        self.procs.append(proc)
        return proc

    def _start_xvfb(self, connect: bool = True) -> None:
        """An Xvfb for the test (connect=False: for weston to show its window
        on, as host_display; the test's X display is then weston's)."""
        read_fd, write_fd = os.pipe()
        try:
            proc = self.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                               f"{self.screen_size[0]}x{self.screen_size[1]}x{SCREEN_DEPTH}",
                               "-nolisten", "tcp", "-noreset", "-dpi", "96"],
                              name="Xvfb", pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            data = b""
            deadline = time.monotonic() + 30 * timeout_scale()
            while not data.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not proc.alive():
                    raise HarnessError(f"Xvfb did not report a display:\n{proc.log_tail()}")
                ready, _, _ = select.select([read_fd], [], [], min(left, 0.5))
                if ready:
                    chunk = os.read(read_fd, 64)
                    if not chunk:
                        raise HarnessError(f"Xvfb ended:\n{proc.log_tail()}")
                    data += chunk
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        self.xvfb = proc
        if not connect:
            self.host_display = ":" + data.decode().strip()
            return
        self.display = ":" + data.decode().strip()
        self.env["DISPLAY"] = self.display
        wait_for(self._connect_x, timeout=20, message="X server to answer")

    def _connect_x(self) -> bool:
        """Open the harness's own connection to the display (False: not yet)."""
        try:
            self.xdisplay = Xlib.display.Display(self.display)
        except (Xlib.error.DisplayError, OSError):
            return False
        self._root = self.xdisplay.screen().root
        return True

    def _start_openbox(self) -> None:
        self.start_openbox()

    def start_openbox(self, wait: bool = True) -> Proc:
        """Start openbox on this display (for Harness(window_manager=False):
        a window manager that comes after the clock); wait=False returns at
        once, without waiting for openbox to manage the screen."""
        rc = self._write("openbox-rc.xml", OPENBOX_RC.replace(
            "<number>1</number>", f"<number>{self.workspaces}</number>"))
        self.openbox = self.start(["openbox", "--config-file", str(rc)], name="openbox")
        if wait:
            self.wait_window_manager_ready("openbox", self.openbox)
        return self.openbox

    def _start_weston(self, fresh_xwayland: bool) -> None:
        """weston's x11 back end, its output a window as large as the screen on an
        Xvfb of its own, with XWayland: weston's X display is the test's."""
        self._start_xvfb(connect=False)
        # The marker's unique tail alone: a socket's path, the runtime folder's
        # included, must fit in 108 bytes, and a test's name can be long.
        socket = f"wayland-{self.marker[-12:]}"
        self.weston = self.start(["weston", "--backend=x11-backend.so", "--xwayland",
                                  f"--socket={socket}", f"--width={self.screen_size[0]}",
                                  f"--height={self.screen_size[1]}", "--idle-time=0",
                                  "--use-pixman"],
                                 name="weston", extra_env={"DISPLAY": self.host_display})
        display = self._wait_running(
            self.weston, "weston",
            lambda: re.search(r"xserver listening on display (:\d+)", self.weston.log()),
            "weston's XWayland display", 20)
        self._wait_running(self.weston, "weston",
                           lambda: re.search(r"launching '.*weston-desktop-shell'", self.weston.log()),
                           "weston's shell to start", 20)
        self.display = display.group(1)
        self.env.update({"DISPLAY": self.display, "WAYLAND_DISPLAY": socket,
                         "XDG_SESSION_TYPE": "wayland"})
        if not fresh_xwayland:
            self.attach_xwayland()

    def attach_xwayland(self) -> None:
        """Connect to weston's XWayland (which starts it, if no X program has)
        and wait until its window manager manages a window."""
        wait_for(lambda: self.xdisplay is not None or self._connect_x(),
                 timeout=20, message="weston's XWayland to answer")
        self.wait_window_manager_ready("weston's XWayland window manager", self.weston)

    def weston_screen(self) -> PIL.Image.Image:
        """What weston shows: its output window, the whole screen of its Xvfb
        (XWayland's root shows nothing)."""
        try:
            return PIL.ImageGrab.grab(xdisplay=self.host_display).convert("RGB")
        except OSError as e:
            raise ToolError(f"weston's screen: {e}") from None

    # -- readiness of the desktop's parts -----------------------------------------
    #
    # A program that has claimed its place (the EWMH check window, a selection, a
    # D-Bus name) may not yet handle requests: each part counts as ready only once
    # it has answered one, a probe of the same kind as the clock's own.

    def _alive_or_fail(self, proc: Optional[Proc], what: str) -> None:
        if proc is not None and not proc.alive():
            raise HarnessError(f"{what} exited with status {proc.returncode}:\n{proc.log_tail()}")

    def _wait_running(self, proc: Optional[Proc], what: str, predicate: Callable[[], Any],
                      message: str, timeout: float, interval: float = 0.05) -> Any:
        """wait_for(predicate) that fails at once when proc (doing ``what``) has ended."""
        def check() -> Any:
            self._alive_or_fail(proc, what)
            return predicate()
        return wait_for(check, timeout=timeout, interval=interval, message=message)

    def _poke_root(self) -> None:
        """A harmless change on the root window: an event for every client that
        listens there (a window manager that sits on an unhandled request, say)."""
        self._poke_count += 1
        self._root.change_property(self.xdisplay.get_atom("_PIKORA_HARNESS_POKE"),
                                   Xlib.Xatom.CARDINAL, 32, [self._poke_count])
        self.xdisplay.flush()

    def _probe_window(self, title: str):
        window = self._root.create_window(0, 0, 16, 16, 0, self.xdisplay.screen().root_depth,
                                          background_pixel=0x808080)
        window.set_wm_name(title)
        window.set_wm_class("pikora-harness-probe", "PikoraHarnessProbe")
        # Not on the taskbar, whose count the tests read.
        window.change_property(self.xdisplay.get_atom("_NET_WM_STATE"), Xlib.Xatom.ATOM, 32,
                               [self.xdisplay.get_atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                self.xdisplay.get_atom("_NET_WM_STATE_SKIP_PAGER")])
        return window

    def _managed_by_wm(self, wid: int) -> bool:
        """The window manager has taken the window on: WM_STATE set, a frame around
        it, or its frame extents told."""
        if self.window_property(wid, "WM_STATE") or self.frame_extents(wid) is not None:
            return True
        return self.toplevel(wid) != wid

    def wait_window_manager_ready(self, what: str, proc: Optional[Proc] = None,
                                  timeout: float = 20.0) -> None:
        """Wait until the window manager has handled a map request: a small probe
        window is mapped, and is destroyed again once the window manager manages it.
        A window manager at its start-up can leave a map request unhandled until
        another event reaches it (openbox 3.6), so the root gets a harmless
        property change on every poll until then.  Any window manager the harness
        starts calls this once it runs."""
        self._wait_running(proc, what, lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"),
                           f"{what} to claim the screen", timeout)
        probe = self._probe_window(f"pikora-harness-probe {what}")
        probe.map()
        self.xdisplay.flush()

        def managed() -> bool:
            if self._managed_by_wm(probe.id):
                return True
            self._poke_root()
            return False
        try:
            self._wait_running(proc, what, managed, f"{what} to manage a probe window", timeout)
        finally:
            probe.destroy()
            self.xdisplay.sync()
        wait_for(lambda: probe.id not in self.client_list(), timeout=timeout,
                 message=f"{what} to let the probe window go")

    def wait_xembed_tray_ready(self, proc: Optional[Proc] = None, timeout: float = 20.0) -> None:
        """Wait until the XEmbed systray docks an icon: the selection is owned and
        a probe icon is taken into the tray (and is let go again)."""
        self._wait_running(proc, "the tray host", self.systray_available,
                           "the systray selection", timeout)
        owner = self.xdisplay.get_selection_owner(self.xdisplay.get_atom("_NET_SYSTEM_TRAY_S0"))
        icon = self._probe_window("pikora-harness-probe icon")
        request = Xlib.protocol.event.ClientMessage(
            window=owner, client_type=self.xdisplay.get_atom("_NET_SYSTEM_TRAY_OPCODE"),
            data=(32, [Xlib.X.CurrentTime, 0, icon.id, 0, 0]))  # SYSTEM_TRAY_REQUEST_DOCK
        owner.send_event(request, event_mask=Xlib.X.NoEventMask)
        self.xdisplay.flush()

        def docked() -> bool:
            return self.toplevel(icon.id) != icon.id and self.window_geometry(icon.id).viewable
        holders: list[int] = []
        try:
            self._wait_running(proc, "the tray host", docked, "the systray to dock a probe icon",
                               timeout)
            # The window the tray host put around this one icon (tint2's), not
            # its panel or bar (i3bar, icewm and fluxbox dock into the bar).
            holder = self._parent(icon.id)
            size = self.window_geometry(holder).size
            if (holder not in self.client_list() and self._parent(holder) != self._root.id
                    and max(size) < 64):
                holders.append(holder)
        finally:
            icon.destroy()
            self.xdisplay.sync()

        def let_go() -> bool:
            for wid in holders:
                try:
                    if self.window_geometry(wid).viewable:
                        return False
                except ToolError:
                    continue  # destroyed
            return True
        wait_for(let_go, timeout=timeout, message="the systray to let the probe icon go")

    def wait_sni_tray_ready(self, proc: Optional[Proc] = None, timeout: float = 20.0) -> None:
        """Wait until a StatusNotifierItem tray takes up an item: the watcher runs,
        a host is registered, and a probe item's properties are read by the host
        and its button shown; the probe then ends, and the watcher and the panel
        let it go."""
        self._wait_running(
            proc, "the tray host",
            lambda: "boolean true" in self._sni_watcher("IsStatusNotifierHostRegistered"),
            "a StatusNotifierItem host", timeout, interval=0.1)
        probe = self.start(self.probe_argv("sni_probe"), env=self.probe_env(), name="sni-probe")
        try:
            self._wait_running(probe, "the probe item", lambda: "read" in probe.log().split(),
                               "the tray host to read a probe item", timeout, interval=0.1)
            self._wait_running(proc, "the tray host", self._sni_first_button_shown,
                               "the panel to show the probe item", timeout)
        finally:
            probe.stop()
        wait_for(lambda: not self._sni_items(), timeout=timeout, interval=0.1,
                 message="the watcher to let the probe item go")
        wait_for(lambda: not self._sni_first_button_shown(), timeout=timeout,
                 message="the panel to let the probe item's button go")

    def _start_sway(self) -> None:
        """sway's headless back end with XWayland started at once; its X display
        is the test's, ready once sway's X window manager has managed a window."""
        user = os.getuid()
        folder = self.tmp / "sway"
        folder.mkdir(mode=0o700)
        argv = ["sway", "-c", str(folder / "config")]
        if user == 0:
            # Through a folder of its own; the harness's folders stay root's.
            os.chmod(self.tmp, 0o711)
            os.chown(folder, SWAY_USER_ID, SWAY_USER_ID)
            user = SWAY_USER_ID
            argv = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *argv]
        runtime = folder / "runtime"
        runtime.mkdir(mode=0o700)
        os.chown(runtime, user, user)
        display_file = folder / "display"
        # sway's X display is known to the programs it starts; its X server lets
        # in only sway's user until that user lets the tests' user in too.
        (folder / "config").write_text(
            "xwayland force\n"
            f"exec sh -c 'xhost +si:localuser:{pwd.getpwuid(os.getuid()).pw_name} >/dev/null;"
            f" echo \"display=$DISPLAY\" > {display_file}.new && mv {display_file}.new {display_file}'\n")
        env = dict(self.env)
        env.update({"HOME": str(folder), "XDG_RUNTIME_DIR": str(runtime), "WLR_BACKENDS": "headless",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})
        self.sway = self.start(argv, name="sway", env=env)
        self._wait_running(self.sway, "sway", display_file.exists, "sway's XWayland display", timeout=20)
        display = display_file.read_text().strip().removeprefix("display=")
        if not display:
            # wlroots' XWayland takes a display number from 0 to 32 only: with
            # that many X servers on the machine sway runs without it.
            raise HarnessError(f"sway started without XWayland:\n{self.sway.log_tail()}")
        self.display = display
        self.env.update({"DISPLAY": display, "XDG_SESSION_TYPE": "wayland"})
        wait_for(self._connect_x, timeout=20, message="sway's XWayland to answer")
        self.wait_window_manager_ready("sway", self.sway)

    def _start_lxqt_panel(self) -> None:
        folder = self.config_home / "lxqt"
        folder.mkdir(exist_ok=True)
        (folder / "panel.conf").write_text(LXQT_PANEL_CONF)
        self.panel = self.start(["lxqt-panel"], name="lxqt-panel")
        self.wait_sni_tray_ready(self.panel)

    def _xfconf_channel(self, name: str, text: str) -> None:
        folder = self.config_home / "xfce4" / "xfconf" / "xfce-perchannel-xml"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{name}.xml").write_text(text)

    def _start_xfwm4(self) -> None:
        self._xfconf_channel("xfwm4", XFWM4_CHANNEL.format(workspaces=self.workspaces))
        self.xfwm4 = self.start(["xfwm4", "--compositor=off"], name="xfwm4")
        self.wait_window_manager_ready("xfwm4", self.xfwm4)

    def _start_marco(self) -> None:
        """marco without compositing or a session manager; its settings in memory."""
        self.marco = self.start(["marco", "--no-composite", "--sm-disable"], name="marco",
                                extra_env={"GSETTINGS_BACKEND": "memory"})
        self.wait_window_manager_ready("marco", self.marco)

    def _start_lone_wm(self, tray: bool) -> None:
        """i3, icewm or fluxbox, ready once it has managed a probe window; with
        tray, once its tray host owns the tray selection too."""
        if self.desktop == DESKTOP_I3:
            config = self._write("i3.conf", I3_CONFIG if tray else I3_CONFIG.split("bar {")[0])
            argv = ["i3", "-c", str(config)]
        elif self.desktop == DESKTOP_ICEWM:
            folder = self.home / ".icewm"
            folder.mkdir(exist_ok=True)
            (folder / "preferences").write_text(
                ICEWM_PREFERENCES + ("" if tray else "ShowTaskBar=0\n"))
            argv = ["icewm"]
        else:
            folder = self.home / ".fluxbox"
            folder.mkdir(exist_ok=True)
            (folder / "init").write_text(FLUXBOX_INIT.replace(
                "visible: true", "visible: true" if tray else "visible: false"))
            argv = ["fluxbox", "-rc", str(folder / "init")]
        self.lone_wm = self.start(argv, name=self.desktop)
        self.wait_window_manager_ready(self.desktop, self.lone_wm)
        if tray:
            self.wait_xembed_tray_ready()

    def _start_xfce4_panel(self) -> None:
        self._xfconf_channel("xfce4-panel", XFCE4_PANEL_CHANNEL)
        self.panel = self.start(["xfce4-panel"], name="xfce4-panel")
        self.wait_sni_tray_ready(self.panel)

    def _sni_watcher(self, prop: str) -> str:
        r = subprocess.run(["dbus-send", "--session", "--print-reply",
                            "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                            "org.freedesktop.DBus.Properties.Get",
                            "string:org.kde.StatusNotifierWatcher", f"string:{prop}"],
                           env=self.env, capture_output=True, text=True, timeout=10)
        return r.stdout if r.returncode == 0 else ""


    def _sni_items(self) -> list[str]:
        """The items registered with the panel's StatusNotifierWatcher ("bus name/path")."""
        return re.findall(r'string "([^"]+)"', self._sni_watcher("RegisteredStatusNotifierItems"))

    def wait_sni_item(self, timeout: float = 15.0) -> str:
        """Wait until an item is registered and the panel shows its button; returns
        the item ("bus name/path")."""
        item = wait_for(lambda: (self._sni_items() or [None])[0], timeout=timeout,
                        message="a StatusNotifierItem icon")
        wait_for(self._sni_first_button_shown, timeout=timeout,
                 message="the panel to show the item's button")
        return item

    def _sni_panel_geometry(self) -> Geometry:
        """The SNI panel's own window (the panel has the tray alone)."""
        assert self.panel is not None
        def panel_window() -> Optional[Geometry]:
            for wid in self._xdotool_search(["--onlyvisible", "--pid", str(self.panel.pid)]):
                try:
                    geo = self.window_geometry(wid)
                except ToolError:
                    continue
                if geo.viewable and geo.width >= 200 and geo.height >= 16:
                    return geo
            return None
        return wait_for(panel_window, timeout=10, message="the panel's window")

    def _sni_first_button_shown(self) -> bool:
        """The panel shows a button where its first icon goes: that square differs
        from the square at the panel's far end, where no button ever is."""
        geo = self._sni_panel_geometry()
        side = geo.height
        row = self._grab(geo.x, geo.y, geo.width, side)
        first = row.crop((0, 0, side, side)).getdata()
        empty = row.crop((geo.width - side, 0, geo.width, side)).getdata()
        return sum(max(abs(a - b) for a, b in zip(p, q)) > 40 for p, q in zip(first, empty)) > side

    def sni_icon_center(self) -> tuple[int, int]:
        """Where the one icon of the SNI panel is: the panel has the tray alone,
        and the icon is its first (leftmost) button."""
        geo = self._sni_panel_geometry()
        return geo.x + geo.height // 2, geo.y + geo.height // 2

    def popup_windows(self, min_size: int = 60) -> list[int]:
        """Viewable override-redirect windows on the root larger than min_size
        either way: open menus of any client (a GTK panel's carry no pid)."""
        found = []
        for wid in self._children(None):
            try:
                g = self.window_geometry(wid)
            except ToolError:
                continue
            if g.viewable and g.override_redirect and g.width > min_size and g.height > min_size:
                found.append(wid)
        return found

    def set_monitors(self, rects: list[tuple[int, int, int, int]]) -> None:
        """Split the X screen into RandR monitors (x, y, width, height), as a
        desktop of several screens shows to its programs."""
        for n, (x, y, w, h) in enumerate(rects):
            self.x(["xrandr", "--setmonitor", f"m{n}", f"{w}/{w // 4}x{h}/{h // 4}+{x}+{y}",
                    "screen" if n == 0 else "none"])
        wait_for(lambda: f"Monitors: {len(rects)}" in self.x(["xrandr", "--listmonitors"]),
                 timeout=10, message="the monitors")

    # -- workspaces ----------------------------------------------------------

    def _workspace(self) -> int:
        return (self.root_property("_NET_CURRENT_DESKTOP") or [0])[0]

    def switch_workspace(self, n: int) -> None:
        self.x(["wmctrl", "-s", str(n)])
        wait_for(lambda: self._workspace() == n, timeout=10, message=f"workspace {n}")

    def window_workspace(self, wid: int) -> Optional[int]:
        """_NET_WM_DESKTOP of the window (STICKY: on every workspace)."""
        found = self.window_property(wid, "_NET_WM_DESKTOP")
        return found[0] if found else None

    def _start_tint2(self) -> None:
        rc = self._write("tint2rc", TINT2_RC)
        self.tint2 = self.start(["tint2", "-c", str(rc)], name="tint2")
        wait_for(lambda: self.tint2_panel() is not None, timeout=20, message="tint2's panel")
        self.wait_xembed_tray_ready(self.tint2)

    def _start_dbus(self) -> None:
        socket_path = self.tmp / "session-bus"
        read_fd, write_fd = os.pipe()
        try:
            self.dbus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    f"--address=unix:path={socket_path}",
                                    f"--print-address={write_fd}"],
                                   name="dbus-daemon", pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            line = b""
            deadline = time.monotonic() + 20 * timeout_scale()
            while not line.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not self.dbus.alive():
                    raise HarnessError(f"dbus-daemon did not start:\n{self.dbus.log_tail()}")
                ready, _, _ = select.select([read_fd], [], [], min(left, 0.5))
                if ready:
                    chunk = os.read(read_fd, 512)
                    if not chunk:
                        raise HarnessError(f"dbus-daemon ended:\n{self.dbus.log_tail()}")
                    line += chunk
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        self.dbus_address = line.decode().strip()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.dbus_address

    def _start_atspi(self) -> None:
        self.env.pop("NO_AT_BRIDGE", None)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self.atspi = self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                name="at-spi-bus-launcher")

        def bus_ready() -> bool:
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               env=self.env, capture_output=True, text=True, timeout=10)
            return r.returncode == 0 and "unix:" in r.stdout
        wait_for(bus_ready, timeout=20, interval=0.1, message="the AT-SPI bus")

    def start_pulse(self) -> None:
        """Start the sound server (at set-up with pulse=True, or later by a test)."""
        pulse_dir = self._mkdir("pulse", 0o700)
        self.pulse_socket = pulse_dir / "native"
        env = dict(self.env)
        env["PULSE_STATE_PATH"] = str(pulse_dir / "state")
        env.pop("PULSE_SERVER", None)
        self.pulse = self.start(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--realtime=no", "--high-priority=no", "--log-target=stderr", "--disallow-exit",
             "-L", f"module-null-sink sink_name={NULL_SINK} rate=44100",
             "-L", f"module-native-protocol-unix socket={self.pulse_socket} auth-anonymous=1"],
            name="pulseaudio", env=env)
        self.env["PULSE_SERVER"] = f"unix:{self.pulse_socket}"
        wait_for(lambda: self._pactl_ok(), timeout=20, interval=0.1,
                 message="the PulseAudio server")
        self._pactl_subscribe = self.start(["pactl", "subscribe"], name="pactl-subscribe",
                                           stdin=subprocess.DEVNULL)
        # pactl subscribe writes to the log file; a thread follows it.
        self._sound_thread = threading.Thread(target=self._follow_sound_events, daemon=True)
        self._sound_thread.start()
        wait_for(lambda: self._pactl_subscribe.log_path.exists(), timeout=5,
                 message="pactl subscribe")

    def _pactl_ok(self) -> bool:
        r = subprocess.run(["pactl", "info"], env=self.env, capture_output=True, text=True,
                           timeout=10)
        return r.returncode == 0 and NULL_SINK in r.stdout

    def _follow_sound_events(self) -> None:
        pattern = re.compile(r"Event '(\w+)' on sink-input #(\d+)")
        proc = self._pactl_subscribe
        pos = 0
        while not self._closed:
            try:
                with open(proc.log_path, "rb") as f:
                    f.seek(pos)
                    data = f.read()
            except OSError:
                data = b""
            if data:
                end = data.rfind(b"\n") + 1
                pos += end
                for line in data[:end].decode(errors="replace").splitlines():
                    m = pattern.search(line)
                    if m:
                        with self._sound_lock:
                            self._sound_events.append((time.monotonic(), m.group(1),
                                                       int(m.group(2))))
            elif not proc.alive():
                return
            time.sleep(0.02)

    # -- tools ----------------------------------------------------------------

    def x(self, argv: list[str], timeout: float = 20.0, check: bool = True,
          input: Optional[bytes] = None, binary: bool = False):
        """Run an X tool on this display and return its output (text, or bytes)."""
        try:
            r = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout * timeout_scale(),
                               input=input, stdin=None if input is not None else subprocess.DEVNULL)
        except subprocess.TimeoutExpired as e:
            raise ToolError(f"{' '.join(argv)} timed out") from e
        if check and r.returncode != 0:
            raise ToolError(f"{' '.join(argv)} exited {r.returncode}: "
                            f"{r.stderr.decode(errors='replace').strip()}")
        return r.stdout if binary else r.stdout.decode(errors="replace")

    # -- program starts -------------------------------------------------------

    def _copy_program_dir(self, source: Optional[str | os.PathLike] = None) -> Path:
        """Copy pikora and the files of its folder into a new temporary folder."""
        src = Path(source or self.pikora_bin).resolve().parent
        n = 1
        while (self.tmp / f"program{n}").exists():
            n += 1
        dst = self.tmp / f"program{n}"
        dst.mkdir()
        for item in src.iterdir():
            if item.is_file():
                shutil.copy2(item, dst / item.name)
        return dst

    def fake_clock(self, start: datetime.datetime) -> FakeClock:
        """A new wall clock of the test's own, at ``start`` (see FakeClock)."""
        n = 1
        while (self.tmp / f"faketime{n}.rc").exists():
            n += 1
        return FakeClock(self.tmp / f"faketime{n}.rc", start)

    def _pikora_env(self, extra_env: Optional[dict] = None,
                    faketime: Optional[str | FakeClock] = None,
                   binary: Optional[str] = None) -> dict[str, str]:
        """The environment a clock process gets (see start_pikora)."""
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        preload = []
        if faketime:
            runtime = _sanitizer_runtime(binary or self.pikora_bin)
            if runtime:
                preload.append(runtime)  # the sanitizer runtime must come first
            preload.append(LIBFAKETIME)
            if isinstance(faketime, FakeClock):
                env["FAKETIME_TIMESTAMP_FILE"] = str(faketime.path)
            else:
                env["FAKETIME"] = faketime if faketime[:1] in "@+-" else "@" + faketime
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
            env["FAKETIME_NO_CACHE"] = "1"
        if preload:
            env["LD_PRELOAD"] = " ".join(preload)
        if extra_env:
            for k, v in extra_env.items():
                if v is None:
                    env.pop(k, None)
                else:
                    env[k] = str(v)
        return env

    def start_pikora(self, *, extra_env: Optional[dict] = None, program_dir_copy: bool = False,
                     program_dir: Optional[str | os.PathLike] = None,
                     faketime: Optional[str | FakeClock] = None,
                     args: Iterable[str] = (), cwd: Optional[str | os.PathLike] = None) -> Proc:
        """Start the clock.

        extra_env: variables to add (None as a value removes one).
        program_dir_copy: run a copy of the program and its files from a new
            temporary folder (returned as proc.program_dir) so that a test can
            put files next to it; program_dir: run the copy in that folder.
        faketime: a start time such as "2026-12-20 23:59:58" (the clock then runs
            on from it) or any libfaketime FAKETIME value starting with @, + or -;
            or a FakeClock of fake_clock(), which the test can move.
        """
        if not self.pikora_bin or not os.path.exists(self.pikora_bin):
            raise HarnessError(f"PIKORA_BIN does not name the program: {self.pikora_bin!r}")
        binary = Path(self.pikora_bin)
        if program_dir is not None:
            binary = Path(program_dir) / binary.name
        elif program_dir_copy:
            binary = self._copy_program_dir() / binary.name
        env = self._pikora_env(extra_env, faketime, str(binary))
        proc = self.start([str(binary), *args], name="pikora", env=env,
                          cwd=cwd if cwd is not None else self.home)
        proc.program_dir = binary.parent
        self.pikoras.append(proc)
        return proc

    # -- windows --------------------------------------------------------------

    def _window(self, wid: Optional[int]):
        if self.xdisplay is None:
            raise ToolError("no X display")
        return self._root if wid is None else self.xdisplay.create_resource_object("window", wid)

    def _atom_name(self, atom: int) -> str:
        if atom not in self._atom_names:
            self._atom_names[atom] = self.xdisplay.get_atom_name(atom)
        return self._atom_names[atom]

    def window_property(self, wid: Optional[int], name: str) -> Optional[list]:
        """One property of the window (wid None: the root), None when it is not
        set: a list of strings for text, of atom names for atoms, else of numbers."""
        try:
            prop = self._window(wid).get_full_property(self.xdisplay.get_atom(name),
                                                       Xlib.X.AnyPropertyType)
        except Xlib.error.XError as e:
            raise ToolError(f"property {name} of {wid}: {e}") from None
        if prop is None:
            return None
        if prop.format == 8:
            value = prop.value if isinstance(prop.value, bytes) else prop.value.encode("latin-1")
            encoding = "latin-1" if prop.property_type == Xlib.Xatom.STRING else "utf-8"
            parts = value.split(b"\0")
            if len(parts) > 1 and not parts[-1]:
                parts.pop()  # the terminator of the last string
            return [t.decode(encoding, errors="replace") for t in parts]
        if prop.property_type == Xlib.Xatom.ATOM:
            return [self._atom_name(a) for a in prop.value]
        return list(prop.value)

    def root_property(self, name: str) -> Optional[list]:
        return self.window_property(None, name)

    def _children(self, wid: Optional[int]) -> list[int]:
        """The child windows, bottom to top."""
        try:
            return [w.id for w in self._window(wid).query_tree().children]
        except Xlib.error.XError as e:
            raise ToolError(f"children of {wid}: {e}") from None

    def client_list(self) -> list[int]:
        """The windows the window manager manages (_NET_CLIENT_LIST)."""
        return self.root_property("_NET_CLIENT_LIST") or []

    def active_window(self) -> Optional[int]:
        ids = self.root_property("_NET_ACTIVE_WINDOW")
        return ids[0] if ids and ids[0] else None

    def wm_state(self, wid: int) -> set[str]:
        """The atoms of _NET_WM_STATE (e.g. {"_NET_WM_STATE_SKIP_TASKBAR"})."""
        return set(self.window_property(wid, "_NET_WM_STATE") or [])

    def wm_class(self, wid: int) -> tuple[str, str]:
        """(instance, class) of WM_CLASS, empty strings when unset."""
        parts = self.window_property(wid, "WM_CLASS") or []
        return (parts[0] if parts else "", parts[1] if len(parts) > 1 else "")

    def window_name(self, wid: int) -> str:
        """_NET_WM_NAME, else WM_NAME (empty when neither is set)."""
        for p in ("_NET_WM_NAME", "WM_NAME"):
            s = self.window_property(wid, p)
            if s:
                return s[0]
        return ""

    def window_pid(self, wid: int) -> Optional[int]:
        value = self.window_property(wid, "_NET_WM_PID")
        return value[0] if value else None

    def frame_extents(self, wid: int) -> Optional[tuple[int, int, int, int]]:
        """_NET_FRAME_EXTENTS (left, right, top, bottom) set by the window manager."""
        value = self.window_property(wid, "_NET_FRAME_EXTENTS")
        return tuple(value[:4]) if value and len(value) >= 4 else None  # type: ignore[return-value]

    def window_geometry(self, wid: int) -> Geometry:
        """Absolute position (of the outer corner of its X border) and size of the
        X window, with its X border width, map state and override-redirect flag."""
        try:
            window = self._window(wid)
            geo = window.get_geometry()
            attributes = window.get_attributes()
            corner = self._root.translate_coords(window, -geo.border_width, -geo.border_width)
        except Xlib.error.XError as e:
            raise ToolError(f"window {wid:#x}: {e}") from None
        return Geometry(corner.x, corner.y, geo.width, geo.height, geo.border_width,
                        attributes.map_state == Xlib.X.IsViewable,
                        bool(attributes.override_redirect))

    def windows(self, *, pid: Optional[int] = None, name: Optional[str] = None,
                name_regex: Optional[str] = None, cls: Optional[str] = None,
                managed: bool = True, viewable: bool = True) -> list[int]:
        """Windows that match every given filter.

        managed=True: only windows of _NET_CLIENT_LIST (top-level windows the
        window manager manages: the clock, dialogs, message boxes); False: every
        window that xdotool finds (also menus and other override-redirect ones).
        name matches _NET_WM_NAME/WM_NAME exactly, name_regex with re.search;
        cls matches the WM_CLASS instance or class, case-insensitively."""
        if managed:
            candidates = self.client_list()
            if pid is not None:
                pid_windows = set(self._xdotool_search(["--pid", str(pid)]))
                candidates = [w for w in candidates if w in pid_windows]
        else:
            args = ["--pid", str(pid)] if pid is not None else ["--name", ""]
            candidates = self._xdotool_search(args)
        result = []
        for wid in candidates:
            try:
                if cls is not None and cls.lower() not in (c.lower() for c in self.wm_class(wid)):
                    continue
                if name is not None or name_regex is not None:
                    title = self.window_name(wid)
                    if name is not None and title != name:
                        continue
                    if name_regex is not None and not re.search(name_regex, title):
                        continue
                if viewable and not self.window_geometry(wid).viewable:
                    continue
            except ToolError:
                continue  # gone meanwhile
            result.append(wid)
        return result

    def _xdotool_search(self, args: list[str]) -> list[int]:
        out = self.x(["xdotool", "search", *args], check=False)
        return [int(line) for line in out.split() if line.isdigit()]

    def find_window(self, *, timeout: float = 10.0, **filters) -> int:
        """Wait for exactly one window matching the filters of windows() and return its id."""
        owner = next((p for p in self.procs if p.pid == filters.get("pid")), None)

        def one() -> Optional[int]:
            found = self.windows(**filters)
            if len(found) == 1:
                return found[0]
            if owner is not None and not owner.alive():
                raise HarnessError(f"{owner.name} (pid {owner.pid}) exited with status "
                                   f"{owner.returncode} before showing a window {filters}; "
                                   f"output:\n{owner.log_tail()}")
            return None
        try:
            return wait_for(one, timeout=timeout, message=f"one window {filters}")
        except TimeoutError as e:
            pid = filters.get("pid")
            near = self.windows(pid=pid) if pid is not None else self.client_list()
            described = [f"{w:#x} {self.window_name(w)!r} {self.wm_class(w)}" for w in near]
            raise TimeoutError(f"{e}; windows now{' of that pid' if pid else ''}: {described}; "
                               f"pikora output:\n{self.pikora_logs()}") from None

    def wait_window_gone(self, wid: int, timeout: float = 10.0) -> None:
        def gone() -> bool:
            try:
                return not self.window_geometry(wid).viewable
            except ToolError:
                return True
        wait_for(gone, timeout=timeout, message=f"window {wid:#x} to go")

    # -- tray and taskbar -------------------------------------------------------

    def systray_available(self) -> bool:
        return self.xdisplay.get_selection_owner(
            self.xdisplay.get_atom("_NET_SYSTEM_TRAY_S0")) != Xlib.X.NONE

    def tint2_panel(self) -> Optional[int]:
        for wid in self.client_list():
            try:
                if self.wm_class(wid)[0] == "tint2":
                    return wid
            except ToolError:
                continue
        return None

    def _parent(self, wid: int) -> int:
        try:
            return self._window(wid).query_tree().parent.id
        except Xlib.error.XError as e:
            raise ToolError(f"parent of {wid:#x}: {e}") from None

    def toplevel(self, wid: int) -> int:
        """The child of the root that holds the window: the window manager's
        frame of a managed window, else the window itself."""
        try:
            while True:
                tree = self._window(wid).query_tree()
                if tree.parent.id == tree.root.id:
                    return wid
                wid = tree.parent.id
        except Xlib.error.XError as e:
            raise ToolError(f"parent of {wid:#x}: {e}") from None

    def _foreign_windows(self, wid: int) -> list[int]:
        """Windows of other clients inside the window, outermost only: the X
        resource id base tells whose a window is."""
        base_mask = ~0x1FFFFF
        found = []
        for child in self._children(wid):
            if child & base_mask != wid & base_mask:
                found.append(child)
                continue
            try:
                found += self._foreign_windows(child)
            except ToolError:
                continue  # destroyed since the parent was listed
        return found

    def tray_icons(self, pid: Optional[int] = None) -> list[TrayIcon]:
        """Icon windows docked in tint2's systray (viewable, with a size), left to right.

        A docked icon is a window of another client that tint2 has reparented into
        its panel (on i3, icewm and fluxbox: into a window of the tray's owner)."""
        hosts = self._lone_wm_tray_windows() if self.desktop in LONE_WM_DESKTOPS else [self.tint2_panel()]
        # icewm owns the tray itself: its frames hold managed windows, no icons.
        managed = set(self.client_list())
        icons: list[TrayIcon] = []
        for wid in (w for host in hosts if host is not None for w in self._foreign_windows(host)
                    if w not in managed):
            try:
                info = self.window_geometry(wid)
                icon_pid = self.window_pid(wid)
            except ToolError:
                continue
            if not info.viewable or info.width <= 1 or info.height <= 1:
                continue
            if pid is not None and icon_pid != pid:
                continue
            icons.append(TrayIcon(wid, info, icon_pid))
        icons.sort(key=lambda i: i.geometry.x)
        return icons

    def _lone_wm_tray_windows(self) -> list[int]:
        """The outermost windows of the client that owns the tray selection
        (i3bar's sit inside i3's frames)."""
        owner = self.xdisplay.get_selection_owner(self.xdisplay.get_atom("_NET_SYSTEM_TRAY_S0"))
        if owner == Xlib.X.NONE:
            return []
        base_mask = ~0x1FFFFF
        found, pending = [], self._children(None)
        while pending:
            wid = pending.pop()
            if wid & base_mask == owner.id & base_mask:
                found.append(wid)
            else:
                pending += self._children(wid)
        return found

    def wait_tray_icons(self, count: int, pid: Optional[int] = None,
                        timeout: float = 10.0) -> list[TrayIcon]:
        """Wait until exactly ``count`` icons are docked (of ``pid`` if given)."""
        def check():
            icons = self.tray_icons(pid)
            return icons if len(icons) == count else None
        if count == 0:
            wait_for(lambda: len(self.tray_icons(pid)) == 0, timeout=timeout,
                     message="no tray icon")
            return []
        return wait_for(check, timeout=timeout, message=f"{count} tray icon(s)")

    def taskbar_entries(self) -> int:
        """How many task buttons tint2's taskbar shows (counted by their colour
        along a row at the top of the taskbar, left of the systray)."""
        panel = self.tint2_panel()
        if panel is None:
            raise HarnessError("no tint2 panel")
        geo = self.window_geometry(panel)
        right = geo.x + geo.width
        for icon in self.tray_icons():
            right = min(right, icon.geometry.x - 4)
        row = self._grab(geo.x, geo.y + 4, right - geo.x, 1)
        runs, inside = 0, False
        for x in range(row.width):
            hit = row.getpixel((x, 0)) == TASK_BUTTON_RGB
            if hit and not inside:
                runs += 1
            inside = hit
        return runs

    # -- input ----------------------------------------------------------------

    def _move_words(self, x: int, y: int, current: Optional[tuple[int, int]] = None) -> list[str]:
        """xdotool words that move the pointer to (x, y). ``--sync`` waits for
        the motion, which never comes when the pointer is already there."""
        if current is None:
            current = self.pointer()
        return ["mousemove"] + (["--sync"] if (x, y) != current else []) + [str(x), str(y)]

    def mouse_move(self, x: int, y: int) -> None:
        self.x(["xdotool"] + self._move_words(x, y))

    def pointer(self) -> tuple[int, int]:
        out = self.x(["xdotool", "getmouselocation", "--shell"])
        vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"])

    def click(self, x: int, y: int, button: int = 1, repeat: int = 1) -> None:
        """Move the pointer to (x, y) and click (repeat=2: a double click)."""
        args = ["xdotool"] + self._move_words(x, y) + ["click"]
        if repeat > 1:
            args += ["--repeat", str(repeat), "--delay", "80"]
        self.x(args + [str(button)])

    def mouse_down(self, button: int = 1, x: Optional[int] = None, y: Optional[int] = None) -> None:
        args = ["xdotool"]
        if x is not None and y is not None:
            args += self._move_words(x, y)
        self.x(args + ["mousedown", str(button)])

    def mouse_up(self, button: int = 1, x: Optional[int] = None, y: Optional[int] = None) -> None:
        args = ["xdotool"]
        if x is not None and y is not None:
            args += self._move_words(x, y)
        self.x(args + ["mouseup", str(button)])

    def activate(self, wid: int) -> None:
        """Give the window the focus through the window manager (or directly)."""
        try:
            self.x(["xdotool", "windowactivate", "--sync", str(wid)], timeout=5)
        except ToolError:
            self.x(["xdotool", "windowfocus", "--sync", str(wid)], timeout=5)

    def key(self, *keys: str, wid: Optional[int] = None) -> None:
        """Press keys (xdotool key names: "Return", "Escape", "ctrl+a", "Down") in the
        focused window, or in ``wid`` after activating it."""
        if wid is not None:
            self.activate(wid)
        self.x(["xdotool", "key", "--delay", "30", *keys])

    def type_text(self, text: str, wid: Optional[int] = None) -> None:
        if wid is not None:
            self.activate(wid)
        self.x(["xdotool", "type", "--delay", "30", text])

    def close_window(self, wid: int) -> None:
        """A real close request (WM_DELETE_WINDOW through the window manager)."""
        self.x(["wmctrl", "-i", "-c", hex(wid)])

    # -- pictures ---------------------------------------------------------------

    def _grab(self, x: int = 0, y: int = 0, width: Optional[int] = None,
             height: Optional[int] = None) -> PIL.Image.Image:
        """An RGB picture of a rectangle of the screen as shown (default: the whole screen)."""
        try:
            image = PIL.ImageGrab.grab(xdisplay=self.display)
        except OSError as e:
            raise ToolError(f"screen grab: {e}") from None
        width = image.width - x if width is None else width
        height = image.height - y if height is None else height
        if (x, y, width, height) == (0, 0, image.width, image.height):
            return image
        return image.crop((x, y, x + width, y + height))

    def grab_window(self, wid: int) -> PIL.Image.Image:
        g = self.window_geometry(wid)
        return self._grab(g.x, g.y, g.width, g.height)

    def screenshot(self, path: str | os.PathLike, wid: Optional[int] = None) -> Path:
        """Save the screen (or the area of one window) as PNG."""
        image = self.grab_window(wid) if wid is not None else self._grab()
        image.save(path, "PNG")
        return Path(path)

    # -- settings ---------------------------------------------------------------

    def settings(self) -> dict[str, dict[str, Any]]:
        """The settings file as read_settings() reads it (empty when missing)."""
        try:
            return read_settings(self.settings_path)
        except FileNotFoundError:
            return {}

    def write_settings(self, text: str) -> Path:
        """Put a settings file in place before a start."""
        self.settings_path.parent.mkdir(parents=True, exist_ok=True)
        self.settings_path.write_text(text, encoding="utf-8")
        return self.settings_path

    # -- sound ----------------------------------------------------------------

    def sound_events(self, kind: str = "new") -> list[tuple[float, int]]:
        """(monotonic time, sink-input index) of each sink-input event of that kind
        ("new", "change", "remove") seen on the sound server so far."""
        if self.pulse_socket is None:
            raise HarnessError("start the Harness with pulse=True")
        with self._sound_lock:
            return [(t, i) for t, k, i in self._sound_events if k == kind]

    def wait_for_sound(self, after: int = 0, timeout: float = 10.0) -> tuple[float, int]:
        """Wait until more than ``after`` streams have appeared on the null sink;
        return the first new one (time, index).  Pass len(h.sound_events()) taken
        before the action as ``after``."""
        return wait_for(lambda: (self.sound_events()[after:] or [None])[0],
                        timeout=timeout, message="a sound stream")

    # -- accessibility ----------------------------------------------------------

    def accessible_tree(self, pid: int, limit: int = 3000) -> list[dict[str, Any]]:
        """The AT-SPI objects of the process as a screen reader sees them, depth
        first: dicts with path, depth, role, name, description, states, extents
        (x, y, w, h on the screen) and text.  Needs Harness(accessibility=True)."""
        if "QT_LINUX_ACCESSIBILITY_ALWAYS_ON" not in self.env:
            raise HarnessError("start the Harness with accessibility=True")
        try:
            r = subprocess.run(self.probe_argv("atspi_probe", "tree", str(pid), str(limit)),
                               env=self.probe_env(), capture_output=True, text=True,
                               timeout=30 * timeout_scale())
        except subprocess.TimeoutExpired as e:
            raise ToolError("AT-SPI query timed out") from e
        if r.returncode != 0:
            raise ToolError(f"AT-SPI query failed: {r.stderr.strip()[-2000:]}")
        return json.loads(r.stdout or "[]")

    def find_accessible(self, pid: int, *, role: Optional[str] = None,
                        name: Optional[str] = None, name_regex: Optional[str] = None,
                        timeout: float = 10.0) -> dict[str, Any]:
        """Wait for an accessible object of the process with that role and name."""
        def match() -> Optional[dict[str, Any]]:
            for node in self.accessible_tree(pid):
                if role is not None and node["role"] != role:
                    continue
                if name is not None and node["name"] != name:
                    continue
                if name_regex is not None and not re.search(name_regex, node["name"]):
                    continue
                return node
            return None
        return wait_for(match, timeout=timeout, interval=0.1,
                        message=f"accessible role={role} name={name or name_regex}")

    def probe_argv(self, module: str, *args: str) -> list[str]:
        """Command line of a helper module of these tests run in Debian's python3
        (the one with python3-pyatspi and python3-xlib), with probe_env()."""
        python = SYSTEM_PYTHON if os.path.exists(SYSTEM_PYTHON) else sys.executable
        return [python, "-u", "-m", module, *args]

    def probe_env(self) -> dict[str, str]:
        """This desktop's environment, with the folder of the helper modules as
        the only Python path."""
        return {**self.env, "PYTHONPATH": str(Path(__file__).resolve().parent)}

    # -- diagnostics and teardown -----------------------------------------------

    def pikora_logs(self, lines: int = 60) -> str:
        parts = []
        for p in self.pikoras:
            parts.append(f"--- {p.name} pid {p.pid} exit {p.returncode} ---\n{p.log_tail(lines)}")
        return "\n".join(parts) or "(no pikora started)"

    def _sanitizer_reports(self) -> list[str]:
        """Output of clock processes that holds a sanitizer report."""
        found = []
        for p in self.pikoras:
            text = p.log()
            if any(m in text for m in SANITIZER_MARKERS):
                found.append(f"--- {p.name} pid {p.pid} exit {p.returncode} ---\n{text[-20000:]}")
        return found

    def save_artifacts(self, folder: str | os.PathLike) -> Path:
        """Keep a screenshot and every log of this desktop in ``folder``."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        if self.display and getattr(self, "xvfb", None) and self.xvfb.alive():
            try:
                self.screenshot(folder / "screen.png")
            except (HarnessError, OSError):
                pass
        for log in self.logs.iterdir():
            shutil.copy2(log, folder / log.name)
        if self.settings_path.exists():
            shutil.copy2(self.settings_path, folder / "Pikora.ini")
        return folder

    def _marked_pids(self) -> list[int]:
        """Processes that inherited this harness's marker (daemons started by others)."""
        needle = f"PIKORA_E2E_MARKER={self.marker}".encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                continue
        return pids

    def close(self, check: bool = True) -> None:
        """End everything this harness started and remove its folders.  With
        check=True, raise AssertionError if a clock process reported a
        sanitizer error."""
        if self._closed:
            return
        reports = self._sanitizer_reports() if check else []
        self._closed = True
        if self.xdisplay is not None:
            try:
                self.xdisplay.close()
            except (Xlib.error.XError, OSError):
                pass
            self.xdisplay = None
        for proc in reversed(self.pikoras):
            proc.stop(grace=2.0)
        for proc in reversed(self.procs):
            proc.stop(grace=2.0)
        for _ in range(3):
            pids = self._marked_pids()
            if not pids:
                break
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.1)
        shutil.rmtree(self.tmp, ignore_errors=True)
        if reports:
            raise AssertionError("sanitizer report from pikora:\n" + "\n".join(reports))

    def __enter__(self) -> "Harness":
        return self

    def __exit__(self, *exc) -> None:
        self.close(check=exc[0] is None)
