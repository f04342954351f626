#!/usr/bin/python3
"""Footprint bench: pikora next to ``xclock -digital -update 1``.

Both programs run side by side on the end-to-end harness's private desktop
(tests/e2e/harness.py: Xvfb, openbox as the window manager, tint2 with a
systray as the tray host).  Every program start
gets its own fresh HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, XDG_CACHE_HOME and
XDG_DATA_HOME, so pikora starts as on a first run with its own lock.

Measured for each program (medians of several runs), and as pikora/xclock:
  * start to mapped window: from just before exec until the window manager
    maps the program's top-level frame (a MapNotify on the root window, read
    from an X connection of our own, not by polling);
  * RSS and PSS (/proc/PID/smaps_rollup) at the settle time and at the end;
  * CPU time used between those two moments (the first minute) and over the
    idle seconds after the end (the steady state), each scaled to a minute:
    the sum of every thread's /proc/PID/task/TID/schedstat run time (ns),
    with /proc/PID/stat utime+stime (10 ms ticks) as a cross-check;
  * instructions per second of idle ticking under callgrind (zeroed after
    the settle time, dumped N seconds later), plus malloc calls per second.

Then, pikora alone on the end-to-end harness's desktop (bench/heavy.py): the
heavy states (after an alarm, the help window, each dialog), the settings writes
of one mouse release, and a long run under libfaketime at 100 x.

The zone phase runs the clock on a private zone file (TZ=":FOLDER/localtime")
with ten unrelated files written a second into FOLDER, beside the same clock
whose folder nobody writes: its wake-ups and CPU.

``--looks`` runs the clock in each of its looks beside one xclock and the bare
xcb floor (bench/xcb-clock), each client on a desktop of its own.

``--profile`` shows where pikora's idle instructions go instead (callgrind
inclusive and self tops, instructions by library, allocation calls), and
adds a heaptrack and strace summary when those tools are installed.

Run by hand; not part of CI.  Exit status: 0 all targets met, 1 a target
missed, 2 the bench could not run.  Uses the e2e harness, python3-xlib and
psutil.
"""

from __future__ import annotations

import argparse
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from typing import Callable, Optional

import psutil
import Xlib.display
import Xlib.error
import Xlib.X

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import harness  # noqa: E402

DEFAULT_PIKORA = REPO / "build" / "program" / "pikora"
XCLOCK_ARGS = ["xclock", "-digital", "-update", "1"]

SCREEN = f"{harness.SCREEN_WIDTH}x{harness.SCREEN_HEIGHT}x{harness.SCREEN_DEPTH}"

# Targets.
CPU_RATIO_MAX = 1.0          # CPU per minute, pikora / xclock
FLOOR_RATIO_MAX = 1.5        # CPU per minute, the default look / the bare xcb floor (bench/xcb-clock)
WAKEUPS_MAX = 1.5            # wake-ups per second idle
ZONE_WAKEUPS_MAX = 1.05      # voluntary wake-ups per second with files written in the zone folder
ZONE_WRITES_PER_S = 10       # unrelated files written a second into the zone folder
START_RATIO_MAX = 1.0        # start to mapped window, pikora / xclock
START_IR_RATIO_MAX = 0.8     # start-up instructions, pikora / xclock
PRIVATE_MAX_KIB = 4 * 1024   # private (dirty) memory at the end
RSS_GROWTH_KIB = 300         # RSS at the end may exceed RSS at settle by this much
IR_PER_SECOND_MAX = 45_000   # idle instructions per second
HEAVY_RSS_KIB = 1024         # after an alarm, the help window or a dialog: RSS within this of idle
HEAVY_CPU_RATIO = 1.10       # after an alarm: idle CPU within 10 % of the baseline
LONG_SLOPE_KIB_DAY = 300     # long run: RSS growth per simulated day
LONG_LAG_S = 100             # long run: the time shown at most this far behind (simulated s)
NAIVE_CLOCK = Path(__file__).resolve().parent / "naive-clock.cpp"
NAIVE_CLOCK_FONT = ["IPAGothic", "20"]  # what the clock's "ＭＳ ゴシック" 20 pt becomes here
# What each window keeps --window-settle seconds after its close.
WINDOW_HEAP_KIB = 0.3 * 1024   # heap (private dirty) within this of the state before the opening
WINDOW_RSS_KIB = 0.5 * 1024    # RSS within this of the state before the opening
WINDOW_SETTLE_S = 30.0

# Debian packages of the tools (command -> package).
REQUIRED_TOOLS = {
    "Xvfb": "xvfb",
    "openbox": "openbox",
    "tint2": "tint2",
    "xclock": "x11-apps",
    "valgrind": "valgrind",
    "callgrind_control": "valgrind",
    "callgrind_annotate": "valgrind",
}
OPTIONAL_TOOLS = {"heaptrack": "heaptrack", "heaptrack_print": "heaptrack", "strace": "strace"}
# The heavy states and the long run drive the clock through the end-to-end harness.
HEAVY_TOOLS = {"xdotool": "xdotool", "wmctrl": "wmctrl", "pulseaudio": "pulseaudio",
               "dbus-launch": "dbus-x11", "faketime": "faketime", "strace": "strace",
               "c++": "g++", "pkg-config": "pkg-config"}

ALLOC_FUNCTIONS = {"malloc", "calloc", "realloc", "memalign", "posix_memalign",
                   "aligned_alloc", "valloc", "pvalloc"}

# The clock's looks for --looks: its settings file and its environment. The
# time label made transparent is what 変更 > 色 > 時刻と日付 > 背景を透明化 stores.
TRANSPARENT_TIME = "[form]\nBackStyle=0\nBorderStyle=0\n"
LOOKS = {
    "default": ("", {}),
    "transparent": (TRANSPARENT_TIME, {}),
    "transparent-picture": ("[Form]\nPic={picture}\n\n" + TRANSPARENT_TIME, {}),
    "picture": ("[Form]\nPic={picture}\n", {}),
    "scale-1.5": ("", {"QT_SCALE_FACTOR": "1.5"}),
    "scale-2": ("", {"QT_SCALE_FACTOR": "2"}),
}


class BenchError(RuntimeError):
    """The bench could not set up or run a program."""


class ProgramEnded(BenchError):
    """A measured program ended in the middle of a run (something outside the
    bench may have ended it); the run is repeated."""


def log(msg: str) -> None:
    print(msg, file=sys.stderr, flush=True)


# ----------------------------------------------------------------------------
# The map of a program's window, seen by a connection of our own

class MapWatch:
    """An X connection that follows the root window's children (SubstructureNotify)."""

    def __init__(self, display: str):
        try:
            self.dpy = Xlib.display.Display(display)
        except (Xlib.error.DisplayError, OSError) as e:
            raise BenchError(f"cannot open X display {display}: {e}") from None
        self.root = self.dpy.screen().root
        self.pid_atom = self.dpy.get_atom("_NET_WM_PID")
        self.root.change_attributes(event_mask=Xlib.X.SubstructureNotifyMask)
        self.dpy.sync()

    def close(self) -> None:
        self.dpy.close()

    def has_pid(self, window, pgid: int, depth: int = 3) -> bool:
        """Whether the window or one of its descendants belongs to a process of the
        process group pgid (by _NET_WM_PID): the program, or the program started
        by a wrapper such as heaptrack.  A window that went meanwhile has none."""
        try:
            prop = window.get_full_property(self.pid_atom, Xlib.X.AnyPropertyType)
            if prop is not None and prop.format == 32 and len(prop.value) \
                    and in_group(prop.value[0], pgid):
                return True
            children = window.query_tree().children if depth > 0 else []
        except Xlib.error.XError:
            return False
        return any(self.has_pid(c, pgid, depth - 1) for c in children)

    def drain(self) -> None:
        while self.dpy.pending_events():
            self.dpy.next_event()

    def wait_for_map(self, pid: int, deadline: float, alive: Callable[[], bool]) -> float:
        """Wait until a top-level (window-manager-managed) window of pid is mapped;
        return the monotonic time at which its MapNotify arrived.

        A program may set _NET_WM_PID after asking for the map (Xt does, and under
        valgrind the gap is long): a mapped frame without the pid yet is kept and
        checked again until the pid shows up, and its own arrival time counts."""
        pending: list[tuple[object, float]] = []   # (frame, arrival) not yet matched
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BenchError(f"no mapped window of pid {pid} in time")
            if not self.dpy.pending_events():
                ready, _, _ = select.select([self.dpy.fileno()], [], [], min(left, 0.02))
                if not ready:
                    for frame, arrived in pending:
                        if self.has_pid(frame, pid):
                            return arrived
                    if not alive():
                        raise BenchError(f"pid {pid} ended before mapping a window")
                    continue
            arrived = time.monotonic()
            while self.dpy.pending_events():
                event = self.dpy.next_event()
                if event.type != Xlib.X.MapNotify:
                    continue
                if event.event.id == self.root.id and not event.override:
                    if self.has_pid(event.window, pid):
                        return arrived
                    pending.append((event.window, arrived))


# ----------------------------------------------------------------------------
# Processes

def in_group(pid: int, pgid: int) -> bool:
    if pid == pgid:
        return True
    try:
        return os.getpgid(pid) == pgid
    except OSError:
        return False


def how_ended(proc: harness.Proc) -> str:
    code = proc.returncode
    if code is None:
        return "still running"
    if code < 0:
        return f"killed by signal {-code} ({signal.Signals(-code).name})"
    return f"exit status {code}"


class Desktop:
    """The harness's desktop (Xvfb, openbox, tint2 with a systray); starts each
    program in fresh folders of its own and times it to its mapped window."""

    def __init__(self, tmp: Path):
        self.tmp = tmp
        self.h: Optional[harness.Harness] = None
        self.watch: Optional[MapWatch] = None
        self.display = ""
        self.extra_env: dict[str, dict[str, str]] = {}   # per program name
        self.settings: dict[str, str] = {}                 # Pikora.ini's text, per program name
        self._n = 0

    def start_session(self) -> None:
        try:
            self.h = harness.Harness(name="bench")
        except (harness.HarnessError, TimeoutError) as e:
            raise BenchError(f"the desktop did not start: {e}") from None
        self.display = self.h.display
        self.watch = MapWatch(self.display)
        time.sleep(0.5)  # let the panel finish its first layout

    def _fresh_dirs(self, name: str) -> dict[str, str]:
        self._n += 1
        base = self.tmp / f"{self._n:03d}-{name}"
        dirs = {}
        for var, sub, mode in (("HOME", "home", 0o755), ("XDG_CONFIG_HOME", "config", 0o755),
                               ("XDG_CACHE_HOME", "cache", 0o755),
                               ("XDG_DATA_HOME", "data", 0o755),
                               ("XDG_RUNTIME_DIR", "runtime", 0o700)):
            p = base / sub
            p.mkdir(parents=True)
            os.chmod(p, mode)
            dirs[var] = str(p)
        return dirs

    def launch(self, name: str, argv: list[str], wrapper: list[str] = (),
               map_timeout: float = 30.0) -> tuple[harness.Proc, float]:
        """Start a program in fresh folders; return it and seconds from exec to mapped window."""
        assert self.h is not None and self.watch is not None
        env = {k: v for k, v in self.h.env.items() if not k.startswith("VALGRIND_")}
        env.update(self._fresh_dirs(name))
        env.update(self.extra_env.get(name, {}))
        if name in self.settings:
            ini = Path(env["XDG_CONFIG_HOME"]) / "Pikora" / "Pikora.ini"
            ini.parent.mkdir(parents=True)
            ini.write_text(self.settings[name], encoding="utf-8")
        self.watch.drain()
        proc = self.h.start(list(wrapper) + argv, name=name, env=env)
        try:
            mapped = self.watch.wait_for_map(proc.pid, proc.started + map_timeout, proc.alive)
        except BenchError as e:
            tail, how = proc.log_tail(15), how_ended(proc)
            proc.stop()
            raise BenchError(f"{name}: {e} ({how})\n{tail}") from None
        return proc, mapped - proc.started

    def close(self) -> None:
        """End everything started, keeping the programs' output in tmp/logs."""
        if self.watch:
            self.watch.close()
            self.watch = None
        if self.h:
            shutil.copytree(self.h.logs, self.tmp / "logs", dirs_exist_ok=True)
            self.h.close(check=False)
            self.h = None


class Desktops:
    """A desktop of its own (the harness's, as Desktop) for each client, so that
    no other client's window overlaps its window and sends it Expose events.
    Launches a client by name on its desktop; settings and extra_env as Desktop's."""

    def __init__(self, tmp: Path, names: list[str]):
        self.settings: dict[str, str] = {}
        self.extra_env: dict[str, dict[str, str]] = {}
        self.desks: dict[str, Desktop] = {}
        try:
            for i, name in enumerate(names):
                desk = Desktop(tmp / f"desktop-{i:02d}")
                desk.settings, desk.extra_env = self.settings, self.extra_env
                self.desks[name] = desk
                desk.start_session()
        except BaseException:
            self.close()
            raise

    def launch(self, name: str, argv: list[str], wrapper: list[str] = (),
               map_timeout: float = 30.0) -> tuple[harness.Proc, float]:
        return self.desks[name].launch(name, argv, wrapper, map_timeout)

    def close(self) -> None:
        for desk in self.desks.values():
            desk.close()


# ----------------------------------------------------------------------------
# /proc readings

def memory_kib(pid: int) -> dict[str, int]:
    """RSS, PSS, USS (every page no other process maps) and the private dirty
    part of USS: the memory that is the process's own. USS also holds clean
    file pages, such as a font's, that only this process maps at the moment,
    so it grows when no other program shares them; the private dirty part
    does not depend on what else runs."""
    info = psutil.Process(pid).memory_full_info()
    with open(f"/proc/{pid}/smaps_rollup") as f:
        dirty = next(int(line.split()[1]) for line in f if line.startswith("Private_Dirty:"))
    return {"Rss": info.rss // 1024, "Pss": info.pss // 1024, "Uss": info.uss // 1024,
            "Dirty": dirty}


def cpu_sample(pid: int) -> dict:
    """Run time per thread (ns, schedstat) and utime+stime of the process (ticks)."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                threads[int(tid)] = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    switches = threads_of(pid).values()
    times = psutil.Process(pid).cpu_times()
    return {"threads": threads, "ticks_s": times.user + times.system,
            "switches": sum(t["switches"] for t in switches),
            "voluntary": sum(t["voluntary"] for t in switches), "t": time.monotonic()}


def cpu_between(a: dict, b: dict) -> dict:
    """CPU seconds used between two samples."""
    ns = sum(b["threads"].values()) - sum(v for t, v in a["threads"].items()
                                          if t in b["threads"])
    ended = sorted(set(a["threads"]) - set(b["threads"]))
    return {"precise_s": ns / 1e9, "ticks_s": b["ticks_s"] - a["ticks_s"],
            "wall_s": b["t"] - a["t"], "threads_ended": ended,
            "wakeups_s": (b["switches"] - a["switches"]) / (b["t"] - a["t"]),
            "voluntary_s": (b["voluntary"] - a["voluntary"]) / (b["t"] - a["t"]),
            "threads": len(b["threads"])}


# ----------------------------------------------------------------------------
# Callgrind

CALLGRIND_OPTS = ["valgrind", "--tool=callgrind", "--dump-instr=no", "--compress-strings=yes"]


def callgrind_control(*args: str) -> None:
    r = subprocess.run(["callgrind_control", *args], capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or "OK" not in r.stdout:
        raise BenchError(f"callgrind_control {' '.join(args)} failed:\n{r.stdout}{r.stderr}")


def latest_dump(prefix: Path) -> Path:
    dumps = sorted(prefix.parent.glob(prefix.name + ".*"),
                   key=lambda p: int(p.suffix[1:]) if p.suffix[1:].isdigit() else -1)
    dumps = [d for d in dumps if d.suffix[1:].isdigit()]
    if not dumps:
        raise BenchError(f"no callgrind dump {prefix}.N")
    return dumps[-1]


def parse_callgrind(path: Path) -> dict:
    """Read a callgrind dump: total Ir, self Ir per object and per function,
    call edges (calls, inclusive Ir) and calls to allocation functions.

    Functions are keyed "name [object file name]"."""
    names: dict[str, dict[str, str]] = {"ob": {}, "fn": {}, "fl": {}}
    share = {"ob": "ob", "cob": "ob", "fn": "fn", "cfn": "fn",
             "fl": "fl", "fi": "fl", "fe": "fl", "cfi": "fl", "cfl": "fl"}

    def resolve(key: str, value: str) -> str:
        table = names[share[key]]
        m = re.match(r"\((\d+)\)(?:\s+(.*))?$", value)
        if not m:
            return value
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
            return m.group(2)
        return table.get(m.group(1), value)

    total = 0
    by_object: dict[str, int] = {}
    by_function: dict[str, int] = {}
    edges: dict[tuple[str, str], list[int]] = {}   # (caller, callee) -> [calls, inclusive Ir]
    allocs = 0
    ob = fn = cfn = ""
    cob: Optional[str] = None
    call: Optional[tuple[str, str, int]] = None     # a calls= line waiting for its cost line
    with open(path, errors="replace") as f:
        for line in f:
            c = line[:1]
            if c.isdigit() or c in "+-*":
                parts = line.split()
                ir = int(parts[1]) if len(parts) > 1 else 0
                if call is not None:      # inclusive cost of a call, not self cost
                    edge = edges.setdefault(call[:2], [0, 0])
                    edge[0] += call[2]
                    edge[1] += ir
                    call = None
                    continue
                by_object[ob] = by_object.get(ob, 0) + ir
                key = f"{fn} [{os.path.basename(ob)}]"
                by_function[key] = by_function.get(key, 0) + ir
                continue
            if "=" not in line:
                if line.startswith("summary:"):
                    total = int(line.split()[1])
                continue
            key, _, value = line.rstrip("\n").partition("=")
            if key == "calls":
                count = int(value.split()[0])
                callee = f"{cfn} [{os.path.basename(cob if cob is not None else ob)}]"
                call = (f"{fn} [{os.path.basename(ob)}]", callee, count)
                cob = None
                if cfn.split("'")[0] in ALLOC_FUNCTIONS:
                    allocs += count
                continue
            if key in share:
                v = resolve(key, value)
                if key == "ob":
                    ob = v
                elif key == "fn":
                    fn = v
                elif key == "cfn":
                    cfn = v
                elif key == "cob":
                    cob = v
    return {"total": total, "by_object": by_object, "by_function": by_function,
            "edges": edges, "alloc_calls": allocs}


class Callgrinded:
    """A program under callgrind, from start to one dump of its idle ticking."""

    def __init__(self, desktop: Desktop, name: str, argv: list[str], outdir: Path):
        self.desktop, self.name, self.argv = desktop, name, argv
        self.prefix = outdir / f"callgrind.{name}.{time.monotonic_ns()}"
        self.proc: Optional[harness.Proc] = None
        self.zeroed = 0.0

    def start(self) -> None:
        wrapper = CALLGRIND_OPTS + [f"--callgrind-out-file={self.prefix}"]
        self.proc, _ = self.desktop.launch(self.name, self.argv, wrapper, map_timeout=180)

    def _check(self) -> None:
        assert self.proc
        if not self.proc.alive():
            raise ProgramEnded(f"{self.name} under callgrind ended ({how_ended(self.proc)})")

    def dump_now(self) -> Path:
        """Dump what was counted so far (right after the start: the start-up)."""
        assert self.proc
        self._check()
        callgrind_control("-d", str(self.proc.pid))
        return latest_dump(self.prefix)

    def zero(self) -> None:
        assert self.proc
        self._check()
        callgrind_control("-z", str(self.proc.pid))
        self.zeroed = time.monotonic()

    def dump(self) -> tuple[Path, float]:
        assert self.proc
        wall = time.monotonic() - self.zeroed
        self._check()
        callgrind_control("-d", str(self.proc.pid))
        path = latest_dump(self.prefix)
        self.proc.stop()
        return path, wall


# ----------------------------------------------------------------------------
# Phases

def median(values: list[float]) -> Optional[float]:
    return statistics.median(values) if values else None


def phase_startup(desk: Desktop, programs: dict[str, list[str]], runs: int) -> dict:
    """Exec to mapped window, each program alone on the desktop, alternating."""
    times: dict[str, list[float]] = {n: [] for n in programs}
    for i in range(runs + 1):          # run 0 warms the page cache and is not counted
        for name, argv in programs.items():
            proc, secs = desk.launch(name, argv)
            proc.stop()
            time.sleep(1.0)    # let openbox and tint2 finish with the window that went
            if i > 0:
                times[name].append(secs * 1000)
        if i > 0:
            log(f"  start-up {i}/{runs}: " + ", ".join(
                f"{n} {times[n][-1]:.1f} ms" for n in programs))
    return times


ATTEMPTS = 3   # tries per run when a program ends in the middle of it


def repeated(runs: int, label: str, one_run: Callable[[], dict]) -> list[dict]:
    """Results of `runs` good runs of one_run; a run in which a program ended
    is repeated, up to ATTEMPTS times."""
    results = []
    for i in range(runs):
        for attempt in range(1, ATTEMPTS + 1):
            try:
                results.append(one_run())
                break
            except ProgramEnded as e:
                if attempt == ATTEMPTS:
                    raise
                log(f"  {label} {i + 1}/{runs}: {e}; repeating the run")
    return results


def phase_steady(desk: Desktop, programs: dict[str, list[str]], runs: int,
                 settle: float, end: float, idle: float) -> dict:
    """Both programs side by side: memory at settle and end, CPU in between
    (the first minute, while the label still makes the cells of new digits)
    and over the idle seconds after the end (the steady state)."""
    done = 0

    def one_run() -> dict:
        nonlocal done
        procs = {n: desk.launch(n, argv)[0] for n, argv in programs.items()}
        try:
            samples: dict[tuple[str, str], dict] = {}
            events = sorted([(p.started + at, n, which) for n, p in procs.items()
                             for at, which in ((settle, "a"), (end, "b"), (end + idle, "c"))])
            for when, name, which in events:
                delay = when - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                p = procs[name]
                try:
                    samples[(name, which)] = {"mem": memory_kib(p.pid), "cpu": cpu_sample(p.pid)}
                except (OSError, ValueError, KeyError):
                    pass
                if not p.alive() or (name, which) not in samples:
                    raise ProgramEnded(f"{name} ended ({how_ended(p)}) {p.log_tail(3)}".strip())
        finally:
            for p in procs.values():
                p.stop()
        out = {}
        for name in programs:
            a, b, c = samples[(name, "a")], samples[(name, "b")], samples[(name, "c")]
            first = cpu_between(a["cpu"], b["cpu"])
            cpu = cpu_between(b["cpu"], c["cpu"])
            per_min = 60.0 / cpu["wall_s"]
            out[name] = {"rss_a": a["mem"]["Rss"], "pss_a": a["mem"]["Pss"],
                         "rss_b": b["mem"]["Rss"], "pss_b": b["mem"]["Pss"], "uss_b": b["mem"]["Uss"],
                         "dirty_b": b["mem"]["Dirty"],
                         "cpu_first_min": first["precise_s"] * 60.0 / first["wall_s"] * 1000,
                         "cpu_min": cpu["precise_s"] * per_min * 1000,
                         "cpu_ticks_min": cpu["ticks_s"] * per_min * 1000,
                         "wakeups_s": cpu["wakeups_s"], "voluntary_s": cpu["voluntary_s"],
                         "threads": cpu["threads"], "ended": cpu["threads_ended"]}
        done += 1
        log(f"  steady {done}/{runs}: " + ", ".join(
            f"{n} RSS {out[n]['rss_b'] / 1024:.1f} MiB, CPU {out[n]['cpu_min']:.1f} ms/min"
            for n in programs))
        return out

    results = repeated(runs, "steady", one_run)
    res: dict[str, dict[str, list]] = {}
    for name in programs:
        r = res[name] = {k: [run[name][k] for run in results]
                         for k in ("rss_a", "pss_a", "rss_b", "pss_b", "uss_b", "dirty_b", "cpu_first_min", "cpu_min",
                                   "cpu_ticks_min", "wakeups_s", "voluntary_s", "threads")}
        r["notes"] = [f"run {i + 1}: threads {run[name]['ended']} ended in the window; "
                      "their time is only in the tick figure"
                      for i, run in enumerate(results) if run[name]["ended"]]
    return res


def phase_callgrind(desk: Desktop, programs: dict[str, list[str]], runs: int,
                    settle: float, seconds: float, outdir: Path) -> dict:
    """Both programs under callgrind side by side; Ir per second of idle ticking."""
    done = 0

    def one_run() -> dict:
        nonlocal done
        now = {n: Callgrinded(desk, n, argv, outdir) for n, argv in programs.items()}
        out = {}
        started = {}
        try:
            for name, cg in now.items():
                cg.start()
                started[name] = parse_callgrind(cg.dump_now())["total"]
            time.sleep(settle)
            for cg in now.values():
                cg.zero()
            time.sleep(seconds)
            for name, cg in now.items():
                path, wall = cg.dump()
                data = parse_callgrind(path)
                out[name] = {"ir_s": data["total"] / wall, "alloc_s": data["alloc_calls"] / wall,
                             "start_ir": started[name], "dumps": str(path)}
        finally:
            for cg in now.values():
                if cg.proc:
                    cg.proc.stop()
        done += 1
        log(f"  callgrind {done}/{runs}: " + ", ".join(
            f"{n} {out[n]['ir_s'] / 1000:.1f}k Ir/s" for n in programs))
        return out

    results = repeated(runs, "callgrind", one_run)
    return {name: {k: [run[name][k] for run in results]
                   for k in ("ir_s", "alloc_s", "start_ir", "dumps")}
            for name in programs}


# ----------------------------------------------------------------------------
# Report

def fmt(v: Optional[float], digits: int = 1) -> str:
    return "-" if v is None else f"{v:.{digits}f}"


def spread(values: list[float], scale: float = 1.0, digits: int = 1) -> str:
    if len(values) < 2:
        return ""
    return f"  [{min(values) * scale:.{digits}f}..{max(values) * scale:.{digits}f}]"


def report(programs: list[str], start: dict, steady: dict, cg: dict, args,
           naive: Optional[dict] = None, heavy: Optional[dict] = None,
           long: Optional[dict] = None, naive_start: Optional[list[float]] = None,
           naive_cg: Optional[dict] = None) -> bool:
    """Print the table, the spread and the targets; whether every target is met."""
    rows = []   # (label, {name: (median, spread)}, digits, scale)

    def add(label: str, per_prog: dict[str, list[float]], scale: float = 1.0,
            digits: int = 1) -> None:
        rows.append((label, per_prog, scale, digits))

    if start:
        add("start to mapped window (ms)", start)
        add("start to mapped window, best (ms)", {n: [min(start[n])] for n in programs})
    if steady:
        add(f"RSS at {args.settle:g} s (MiB)", {n: steady[n]["rss_a"] for n in programs},
            1 / 1024, 2)
        add(f"RSS at {args.end:g} s (MiB)", {n: steady[n]["rss_b"] for n in programs},
            1 / 1024, 2)
        add(f"PSS at {args.settle:g} s (MiB)", {n: steady[n]["pss_a"] for n in programs},
            1 / 1024, 2)
        add(f"PSS at {args.end:g} s (MiB)", {n: steady[n]["pss_b"] for n in programs},
            1 / 1024, 2)
        add(f"USS at {args.end:g} s (MiB)", {n: steady[n]["uss_b"] for n in programs},
            1 / 1024, 2)
        add(f"private memory (private dirty) at {args.end:g} s (MiB)",
            {n: steady[n]["dirty_b"] for n in programs}, 1 / 1024, 2)
        add(f"RSS growth {args.settle:g}->{args.end:g} s (KiB)",
            {n: [b - a for a, b in zip(steady[n]["rss_a"], steady[n]["rss_b"])]
             for n in programs}, 1, 0)
        add(f"CPU per minute {args.settle:g}->{args.end:g} s (ms, schedstat)",
            {n: steady[n]["cpu_first_min"] for n in programs})
        add(f"CPU per minute idle {args.end:g}->{args.end + args.idle:g} s (ms, schedstat)",
            {n: steady[n]["cpu_min"] for n in programs})
        add("CPU per minute idle (ms, stat ticks)",
            {n: steady[n]["cpu_ticks_min"] for n in programs})
        add("wakeups per second idle (ctx switches)",
            {n: steady[n]["wakeups_s"] for n in programs})
        add("  of them voluntary (slept and woken)", {n: steady[n]["voluntary_s"] for n in programs})
        add("threads", {n: steady[n]["threads"] for n in programs}, 1, 0)
    if cg:
        add("idle instructions per second (k Ir/s)", {n: cg[n]["ir_s"] for n in programs},
            1 / 1000, 1)
        add("idle malloc calls per second", {n: cg[n]["alloc_s"] for n in programs}, 1, 1)
        add("start-up instructions until mapped (M Ir)", {n: cg[n]["start_ir"] for n in programs},
            1e-6, 1)

    width = max(len(r[0]) for r in rows) + 2 if rows else 30
    head = f"{'':{width}}" + "".join(f"{n:>12}" for n in programs)
    if len(programs) == 2:
        head += f"{'ratio':>10}"
    if rows:
        print()
        print(head)
    for label, per_prog, scale, digits in rows:
        line = f"{label:{width}}"
        meds = {}
        for n in programs:
            m = median(per_prog[n])
            meds[n] = m
            line += f"{fmt(None if m is None else m * scale, digits):>12}"
        if len(programs) == 2:
            a, b = meds[programs[0]], meds[programs[1]]
            ratio = None if a is None or not b else a / b
            line += f"{fmt(ratio, 2):>10}"
        print(line)
    if rows and (args.runs > 1 or (start and len(next(iter(start.values()))) > 1)):
        print("\nspread over runs [min..max]:")
        for label, per_prog, scale, digits in rows:
            s = "   ".join(f"{n}{spread(per_prog[n], scale, digits)}" for n in programs
                           if len(per_prog[n]) > 1)
            if s:
                print(f"  {label:{width}}{s}")
    notes = [f"{n}: {note}" for n in programs if steady for note in steady[n]["notes"]]
    for note in notes:
        print(f"note: {note}")
    naive_rss = median(naive["rss_b"]) if naive else None
    if naive_rss is not None:
        print(f"\na naive Qt clock (bench/naive-clock.cpp) beside them: RSS at {args.end:g} s "
              f"{naive_rss / 1024:.2f} MiB, CPU {median(naive['cpu_min']):.1f} ms/min, "
              f"{median(naive['wakeups_s']):.1f} wake-ups/s")
    if naive_start and "xclock" in start:
        print(f"a naive Qt clock started in turn with them maps its window in "
              f"{median(naive_start):.1f} ms (best {min(naive_start):.1f}): "
              f"{median(naive_start) / median(start['xclock']):.2f} x xclock's, "
              f"best {min(naive_start) / min(start['xclock']):.2f} x")
    if naive_cg:
        print(f"under callgrind beside them, the naive Qt clock: "
              f"{median(naive_cg['ir_s']) / 1000:.1f}k Ir/s idle, "
              f"{median(naive_cg['start_ir']) / 1e6:.1f}M Ir from exec to its mapped window")
    if heavy:
        print_heavy(heavy)
    if long:
        print(f"\nlong run under libfaketime x{heavy_mod().SPEED}, {long['simulated_days']:.2f} simulated days "
              f"(RSS from day {long['from_day']:.2f} on): "
              f"RSS {long['rss_first_kib'] / 1024:.2f} -> {long['rss_last_kib'] / 1024:.2f} MiB, "
              f"slope {fmt(long['rss_slope_kib_day'], 0)} KiB per simulated day, "
              f"time shown {fmt(long['lag_simulated_s'], 0)} simulated s behind, CPU {long['cpu_s']:.1f} s")

    # Targets.
    results = []
    if "pikora" in programs and "xclock" in programs:
        def med(d, key=None):
            return {n: median(d[n] if key is None else d[n][key]) for n in programs}
        if steady:
            cpu = med(steady, "cpu_min")
            limit = CPU_RATIO_MAX * cpu["xclock"]
            results.append((cpu["pikora"] <= limit,
                            f"CPU per minute {cpu['pikora']:.1f} ms <= {CPU_RATIO_MAX:g} x "
                            f"xclock's ({limit:.1f} ms)"))
        if start:
            st = med(start)
            limit = START_RATIO_MAX * st["xclock"]
            results.append((st["pikora"] <= limit,
                            f"start to mapped window {st['pikora']:.1f} ms <= "
                            f"{START_RATIO_MAX:g} x xclock's ({limit:.1f} ms)"))
        if cg:
            sir = med(cg, "start_ir")
            limit = START_IR_RATIO_MAX * sir["xclock"]
            results.append((sir["pikora"] <= limit,
                            f"start-up instructions {sir['pikora'] / 1e6:.1f}M <= "
                            f"{START_IR_RATIO_MAX:g} x xclock's ({limit / 1e6:.1f}M)"))
    if "pikora" in programs:
        if steady:
            wake = median(steady["pikora"]["wakeups_s"])
            results.append((wake <= WAKEUPS_MAX, f"wake-ups {wake:.2f}/s <= {WAKEUPS_MAX:g}/s"))
            own = median(steady["pikora"]["dirty_b"])
            results.append((own <= PRIVATE_MAX_KIB,
                            f"private memory (private dirty) {own / 1024:.2f} MiB <= "
                            f"{PRIVATE_MAX_KIB / 1024:g} MiB"))
            rss = median(steady["pikora"]["rss_b"])
            if naive_rss is not None:
                results.append((rss <= naive_rss,
                                f"steady RSS {rss / 1024:.2f} MiB <= the naive Qt clock's "
                                f"({naive_rss / 1024:.2f} MiB)"))
            growth = median([b - a for a, b in zip(steady["pikora"]["rss_a"],
                                                   steady["pikora"]["rss_b"])])
            results.append((growth <= args.rss_growth_kb,
                            f"RSS at {args.end:g} s - RSS at {args.settle:g} s = "
                            f"{growth:.0f} KiB <= {args.rss_growth_kb} KiB"))
        if cg:
            ir = median(cg["pikora"]["ir_s"])
            results.append((ir <= IR_PER_SECOND_MAX,
                            f"idle instructions {ir / 1000:.1f}k/s <= "
                            f"{IR_PER_SECOND_MAX / 1000:g}k/s"))
    if heavy:
        results += heavy_targets(heavy)
    if long:
        slope, lag = long["rss_slope_kib_day"], long["lag_simulated_s"]
        results.append((slope is not None and slope <= LONG_SLOPE_KIB_DAY,
                        f"long run: RSS slope {fmt(slope, 0)} KiB per simulated day <= {LONG_SLOPE_KIB_DAY}"))
        results.append((lag is not None and abs(lag) <= LONG_LAG_S,
                        f"long run: time shown {fmt(lag, 0)} simulated s behind the clock, "
                        f"at most {LONG_LAG_S}"))
    if results:
        print("\ntargets:")
        for ok, text in results:
            print(f"  {'PASS' if ok else 'MISS'}  {text}")
    return all(ok for ok, _ in results)


def heavy_mod():
    """bench/heavy.py, which needs the end-to-end harness and psutil."""
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import heavy
    return heavy


def print_heavy(heavy: dict) -> None:
    print("\nheavy states (each measured after the event, idle CPU over the window):")
    print(f"  {'':34}{'RSS MiB':>9}{'USS MiB':>9}{'threads':>9}{'CPU ms/min':>12}")
    for name, st in heavy["states"]:
        print(f"  {name:34}{st['rss_kib'] / 1024:>9.2f}{st['uss_kib'] / 1024:>9.2f}"
              f"{st['threads']:>9}{st['cpu_ms_min']:>12.1f}")
    before = None
    for name, st in heavy["states"]:
        if before is not None and name.startswith("after"):
            added = list(st["thread_names"])
            for t in before["thread_names"]:
                if t in added:
                    added.remove(t)
            if added:
                print(f"  threads new {name}: {', '.join(added)}")
            if "anon_kib" in st:
                print(f"  RSS {name}, against the state before: "
                      f"anonymous (heap, stacks) {(st['anon_kib'] - before['anon_kib']) / 1024:+.2f} MiB, "
                      f"clean file pages {(st['clean_kib'] - before['clean_kib']) / 1024:+.2f} MiB, "
                      f"other {(st['other_kib'] - before['other_kib']) / 1024:+.2f} MiB")
        if not name.startswith("with"):
            before = st
    save = heavy.get("save")
    if save:
        print(f"\nsettings written on one mouse release (under strace): {fmt(save['ms'], 1)} ms, "
              f"{save['files_written']} files written, {save['syncs']} syncs, {save['renames']} renames")


def heavy_targets(heavy: dict) -> list[tuple[bool, str]]:
    # Each state against the one before its event, so that one state that
    # keeps too much does not count again for the states after it.
    results = []
    base = None
    for name, st in heavy["states"]:
        if name.startswith("with"):
            continue
        if base is not None:
            grew = st["rss_kib"] - base["rss_kib"]
            ok = grew <= HEAVY_RSS_KIB and st["threads"] <= base["threads"]
            text = (f"{name}: RSS {grew / 1024:+.2f} MiB (<= 1), "
                    f"threads {st['threads'] - base['threads']:+d} (<= 0) against the state before")
            if name == "after the alarm":
                ok = ok and st["cpu_ms_min"] <= HEAVY_CPU_RATIO * base["cpu_ms_min"]
                text += f", CPU {st['cpu_ms_min'] / base['cpu_ms_min']:.2f} x idle (<= {HEAVY_CPU_RATIO:g})"
            results.append((ok, text))
        base = st
    save = heavy.get("save")
    if save:
        results.append((save["renames"] == 1 and save["syncs"] <= 2,
                        f"one mouse release commits the settings once: {save['renames']} renames, "
                        f"{save['syncs']} syncs"))
    return results


def build_naive_clock(tmp: Path) -> Optional[list[str]]:
    """The naive Qt clock, compiled for this run; None when it cannot be."""
    out = tmp / "naive-clock"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], capture_output=True,
                           text=True)
    if flags.returncode != 0:
        return None
    r = subprocess.run(["c++", "-O2", "-fPIC", str(NAIVE_CLOCK), *flags.stdout.split(), "-o", str(out)],
                       capture_output=True, text=True)
    # In the clock's own default font, whose glyphs' pages count in its RSS.
    return [str(out), *NAIVE_CLOCK_FONT] if r.returncode == 0 else None


# ----------------------------------------------------------------------------
# Profile mode

def annotate_inclusive(dump: Path, top: int) -> str:
    """The head of callgrind_annotate --inclusive=yes."""
    r = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", str(dump)],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise BenchError(f"callgrind_annotate failed:\n{r.stderr}")
    out: list[str] = []
    rows = 0
    in_table = False
    for line in r.stdout.splitlines():
        if line.strip().endswith("PROGRAM TOTALS"):
            out.append(line)
        elif "file:function" in line:
            in_table = True
            out.append(line)
        elif in_table and line.strip() and not line.startswith("-"):
            out.append(line)
            rows += 1
            if rows >= top:
                break
    return "\n".join(out)


def short(name: str, width: int = 110) -> str:
    return name if len(name) <= width else name[:width - 3] + "..."


def threads_of(pid: int) -> dict[int, dict]:
    """Name and context switches (voluntary + involuntary, and voluntary alone: the
    thread slept and was woken; an involuntary one is a busy machine taking the
    CPU away) of each thread."""
    out = {}
    for thread in psutil.Process(pid).threads():
        try:
            t = psutil.Process(thread.id)  # a thread's own /proc entry
            switches = t.num_ctx_switches()
            out[thread.id] = {"name": t.name(), "switches": sum(switches),
                              "voluntary": switches.voluntary}
        except psutil.Error:
            continue  # ended meanwhile
    return out


def rss_by_mapping(pid: int) -> list[tuple[int, int, str]]:
    """(RSS KiB, private KiB, name) summed per mapped file or kind of anonymous memory,
    largest RSS first.  Private pages (relocated library data, heap) are this
    process's own; the rest are shared page-cache pages."""
    return sorted(((m.rss // 1024, (m.private_clean + m.private_dirty) // 1024, m.path)
                   for m in psutil.Process(pid).memory_maps(grouped=True)), reverse=True)


def print_callgrind(dump: Path, own_object: str, top: int, wall: Optional[float]) -> dict:
    """Where the instructions of one dump go.  With wall (seconds), costs are also
    shown per second and calls as calls per second; without, as totals."""
    data = parse_callgrind(dump)
    total = data["total"] or 1
    edges = data["edges"]

    def cost(ir: float) -> str:
        return f"{ir / wall / 1000:8.1f}k/s" if wall else f"{ir / 1e6:8.2f}M"

    def count(n: float) -> str:
        return f"{n / wall:6.1f}/s" if wall else f"{n:7d}x"

    print(f"dump: {dump}")
    if wall:
        print(f"{data['total']:,} Ir in {wall:.1f} s = {data['total'] / wall / 1000:.1f}k Ir/s; "
              f"{data['alloc_calls']} allocation calls = {data['alloc_calls'] / wall:.1f}/s")
    else:
        print(f"{data['total']:,} Ir; {data['alloc_calls']} allocation calls")

    print("\nself instructions by library:")
    for ob, ir in sorted(data["by_object"].items(), key=lambda kv: -kv[1])[:15]:
        print(f"  {100 * ir / total:5.1f}% {cost(ir)}  {ob or '???'}")

    # pikora's own functions: inclusive cost and calls, and what each one calls.
    inclusive: dict[str, int] = {}
    calls_in: dict[str, int] = {}
    for (caller, callee), (n, ir) in edges.items():
        calls_in[callee] = calls_in.get(callee, 0) + n
        if caller.endswith(f"[{own_object}]") and caller != callee:
            inclusive[caller] = inclusive.get(caller, 0) + ir
    for fn, ir in data["by_function"].items():
        if fn.endswith(f"[{own_object}]"):
            inclusive[fn] = inclusive.get(fn, 0) + ir
    spine = {fn for fn, ir in inclusive.items() if ir >= 0.98 * total}  # main and above
    own = sorted(((ir, fn) for fn, ir in inclusive.items() if fn not in spine), reverse=True)
    print("\npikora's own functions, inclusive (and how often they were called):")
    for ir, fn in own[:12]:
        print(f"  {100 * ir / total:5.1f}% {cost(ir)}  {count(calls_in.get(fn, 0))}  {short(fn)}")
    for ir, fn in own[:4]:
        callees = sorted(((e[1], e[0], callee) for (caller, callee), e in edges.items()
                          if caller == fn), reverse=True)[:6]
        if callees:
            print(f"  {short(fn, 80)} calls:")
            for cir, n, callee in callees:
                print(f"      {100 * cir / total:5.1f}% {cost(cir)}  {count(n)}  {short(callee, 90)}")

    # Hot functions by self cost; a function without a name (a stripped library's
    # internal one) is shown with the callers it was reached from.
    print("\nfunctions by self instructions (unnamed ones with their callers):")
    for fn, ir in sorted(data["by_function"].items(), key=lambda kv: -kv[1])[:top]:
        print(f"  {100 * ir / total:5.1f}% {cost(ir)}  {short(fn)}")
        if fn.startswith("0x"):
            callers = sorted(((e[1], caller) for (caller, callee), e in edges.items()
                              if callee == fn and caller != fn), reverse=True)[:2]
            for cir, caller in callers:
                print(f"           <- {100 * cir / total:5.1f}%  {short(caller, 95)}")

    print(f"\ntop {top} functions, inclusive (callgrind_annotate --inclusive=yes):")
    print(annotate_inclusive(dump, top))
    return data


def profile(desk: Desktop, pikora: list[str], args, outdir: Path) -> None:
    own_object = os.path.basename(pikora[0])
    cg = Callgrinded(desk, "pikora", pikora, outdir)
    try:
        cg.start()
        start_dump = cg.dump_now()
        time.sleep(args.cg_settle)
        cg.zero()
        time.sleep(args.cg_seconds)
        dump, wall = cg.dump()
    finally:
        if cg.proc:
            cg.proc.stop()

    print(f"\n== pikora's idle ticking: callgrind, {args.cg_seconds:g} s after "
          f"{args.cg_settle:g} s of settling")
    print_callgrind(dump, own_object, args.top, wall)
    print("\n== pikora's start-up: callgrind, from exec until just after the window was mapped")
    print_callgrind(start_dump, own_object, args.top // 2, None)

    # The same program without valgrind: wakeups per thread, system calls, memory map.
    print(f"\n== idle pikora without valgrind, {args.strace_seconds:g} s after {args.settle:g} s:")
    proc, _ = desk.launch("pikora", pikora)
    try:
        time.sleep(args.settle)
        before, t0 = threads_of(proc.pid), time.monotonic()
        time.sleep(args.strace_seconds)
        after, t1 = threads_of(proc.pid), time.monotonic()
        print("  wakeups (context switches) per second by thread, all and voluntary:")
        for tid, info in sorted(after.items()):
            was = before.get(tid, {"switches": 0, "voluntary": 0})
            n, v = info["switches"] - was["switches"], info["voluntary"] - was["voluntary"]
            print(f"    {n / (t1 - t0):6.1f}/s {v / (t1 - t0):6.1f}/s  {tid} {info['name']}")
        mapping = rss_by_mapping(proc.pid)
        print(f"  RSS by mapping, KiB (largest 20 of {len(mapping)}; private = not shared):")
        print(f"    {'RSS':>7} {'private':>8}")
        for rss, priv, name in mapping[:20]:
            print(f"    {rss:7d} {priv:8d}  {name}")
        libs = [m for m in mapping if ".so" in m[2]]
        print(f"    {sum(m[0] for m in libs):7d} {sum(m[1] for m in libs):8d}  "
              f"all {len(libs)} shared libraries")
        print(f"    {sum(m[0] for m in mapping):7d} {sum(m[1] for m in mapping):8d}  total")
        if shutil.which("strace"):
            print(f"  system calls over {args.strace_seconds:g} s (strace -c -f):")
            r = subprocess.run(["timeout", "-s", "INT", str(args.strace_seconds), "strace",
                                "-c", "-f", "-p", str(proc.pid)], capture_output=True,
                               text=True, timeout=args.strace_seconds + 30)
            table = [line for line in r.stderr.splitlines() if not line.startswith("strace:")]
            print("    " + "\n    ".join(table[:25]))
        else:
            print("  (strace not installed: no system call summary; apt-get install strace)")
    finally:
        proc.stop()

    if shutil.which("heaptrack") and shutil.which("heaptrack_print"):
        try:
            heap_profile(desk, pikora, args, outdir)
        except BenchError as e:
            print(f"  heaptrack run failed: {e}")
    else:
        print("\n(heaptrack not installed: no heap summary; apt-get install heaptrack)")


def heap_profile(desk: Desktop, pikora: list[str], args, outdir: Path) -> None:
    seconds = args.settle + args.cg_seconds
    print(f"\n== heaptrack over the first {seconds:g} s (start-up and idle):")
    out = outdir / "heaptrack.pikora"
    proc, _ = desk.launch("pikora", pikora, ["heaptrack", "-o", str(out)], map_timeout=120)
    try:
        time.sleep(seconds)
        # End the program itself (not heaptrack), so heaptrack writes its data.
        target = None
        for pid in (int(p) for p in os.listdir("/proc") if p.isdigit()):
            try:
                if (os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(pikora[0])
                        and os.getpgid(pid) == proc.pid):
                    target = pid
            except OSError:
                continue
        if target:
            os.kill(target, signal.SIGTERM)
        proc.popen.wait(60)
    except subprocess.TimeoutExpired:
        pass
    finally:
        proc.stop()
    files = sorted(outdir.glob("heaptrack.pikora*"))
    if not files:
        print(f"  heaptrack wrote no data; log:\n{proc.log_tail()}")
        return
    r = subprocess.run(["heaptrack_print", "-f", str(files[-1]), "-n", "8", "-s", "3",
                        "--print-temporary", "0", "--print-leaks", "0",
                        "--print-allocators", "0", "--print-peaks", "1"],
                       capture_output=True, text=True, timeout=300)
    text = r.stdout
    summary = text[text.find("total runtime"):] if "total runtime" in text else text[-2500:]
    print("  " + summary.strip().replace("\n", "\n  "))
    peaks = text.find("PEAK MEMORY CONSUMERS")
    if peaks >= 0:
        print("\n  peak heap consumers (allocation site, and the first frame in our sources):")
        end = text.find("total runtime", peaks)
        section = text[peaks:end if end > 0 else len(text)].splitlines()[1:]
        shown = 0
        for i, line in enumerate(section):
            if "peak memory consumed" not in line or line.startswith(" "):
                continue
            site = " ".join(x.strip() for x in section[i + 1:i + 3])
            ours = ""
            for j in range(i + 1, len(section)):
                if "peak memory consumed" in section[j] and not section[j].startswith(" "):
                    break
                if f"at {REPO}/" in section[j]:
                    ours = section[j - 1].strip() + " " + section[j].strip()
                    break
            print(f"    {line.strip()}\n      {site}" + (f"\n      via {ours}" if ours else ""))
            shown += 1
            if shown >= 8:
                break
    print(f"  full data: heaptrack_print -f {files[-1]}")


# ----------------------------------------------------------------------------

def check_tools() -> list[str]:
    return sorted({pkg for tool, pkg in REQUIRED_TOOLS.items() if not shutil.which(tool)})


def main() -> int:
    sys.stdout.reconfigure(line_buffering=True)
    ap = argparse.ArgumentParser(
        description="Footprint of pikora next to xclock -digital -update 1 (see bench/README.md).")
    ap.add_argument("--runs", type=int, help="runs per figure, median reported (3; --quick 1)")
    ap.add_argument("--start-runs", type=int, default=None,
                    help="start-up measurements per program (default: 3 x --runs)")
    ap.add_argument("--quick", action="store_true",
                    help="shorter defaults: one run, samples at 5 s and 25 s, 5 s callgrind "
                         "settle and 10 s window, 5 starts (options given still count)")
    ap.add_argument("--settle", type=float,
                    help="seconds after start of the first memory/CPU sample (10; --quick 5)")
    ap.add_argument("--end", type=float,
                    help="seconds after start of the second sample (70; --quick 25)")
    ap.add_argument("--idle", type=float,
                    help="seconds of steady idling after the second sample, over which idle CPU "
                         "and wake-ups are counted (60; --quick 20)")
    ap.add_argument("--cg-settle", type=float,
                    help="seconds after the window is mapped under callgrind before zeroing "
                         "(70, a minute of seconds drawn once; --quick 5)")
    ap.add_argument("--cg-seconds", type=float,
                    help="seconds of idle ticking counted under callgrind (20; --quick 10)")
    ap.add_argument("--rss-growth-kb", type=int, default=RSS_GROWTH_KIB,
                    help=f"allowed RSS growth between the samples, KiB ({RSS_GROWTH_KIB})")
    ap.add_argument("--only", choices=("pikora", "xclock"),
                    help="measure one program alone (no ratios)")
    ap.add_argument("--skip", action="append", default=[],
                    choices=("startup", "steady", "callgrind", "heavy", "windows", "zone", "long"),
                    help="leave a phase out")
    ap.add_argument("--heavy-window", type=float,
                    help="seconds of idle CPU counted in each heavy state (10; --quick 5)")
    ap.add_argument("--heavy-settle", type=float,
                    help="seconds from a window's close (or the sound's end) to its state (10; --quick 5)")
    ap.add_argument("--window-settle", type=float, default=WINDOW_SETTLE_S,
                    help=f"seconds from a window's close to what it kept ({WINDOW_SETTLE_S:g})")
    ap.add_argument("--long-seconds", type=float,
                    help="real seconds of the long run at 100 x (300; --quick 60)")
    ap.add_argument("--profile", action="store_true",
                    help="profile pikora's idle ticking instead of the comparison")
    ap.add_argument("--top", type=int, default=30, help="functions listed by --profile (30)")
    ap.add_argument("--strace-seconds", type=float, default=10.0,
                    help="seconds of strace -c in --profile (10)")
    ap.add_argument("--pikora-env", action="append", default=[], metavar="NAME=VALUE",
                    help="extra environment for pikora, to try a change (QT_NO_GLIB=1, say)")
    ap.add_argument("--json", type=Path, help="also write every measurement to this file")
    ap.add_argument("--looks", metavar="LOOK,...",
                    help="CPU and instructions of the clock in each look, side by side with xclock "
                         f"(any of {', '.join(LOOKS)}, or all); nothing else is measured")
    ap.add_argument("--before", type=Path, metavar="PIKORA",
                    help="with --looks: another build, measured in each look beside the first")
    ap.add_argument("--install-size", action="store_true",
                    help="also measure the package's install size in a clean Debian 12 system "
                         "(root and debootstrap; see bench/install_size.py)")
    ap.add_argument("--install-root", type=Path,
                    help="the clean system of --install-size: made there once and kept (default: "
                         "made in the temporary folder each run)")
    ap.add_argument("--keep", action="store_true",
                    help="keep the temporary folder (logs, callgrind dumps)")
    args = ap.parse_args()
    defaults = ({"runs": 1, "settle": 5.0, "end": 25.0, "idle": 20.0, "cg_settle": 5.0, "cg_seconds": 10.0,
                 "start_runs": 5, "heavy_window": 5.0, "heavy_settle": 5.0, "long_seconds": 60.0}
                if args.quick else
                {"runs": 3, "settle": 10.0, "end": 70.0, "idle": 60.0, "cg_settle": 70.0, "cg_seconds": 20.0,
                 "heavy_window": 10.0, "heavy_settle": 10.0, "long_seconds": 300.0})
    for key, value in defaults.items():
        if getattr(args, key) is None:
            setattr(args, key, value)
    if args.start_runs is None:
        args.start_runs = 3 * args.runs
    if args.runs < 1 or args.start_runs < 1:
        ap.error("--runs and --start-runs must be at least 1")
    if args.end <= args.settle:
        ap.error("--end must be later than --settle")

    missing = check_tools()
    if missing:
        log("bench/run: missing tools; install them with:\n  apt-get install " + " ".join(missing))
        return 2

    heavy_missing = sorted({pkg for tool, pkg in HEAVY_TOOLS.items() if not shutil.which(tool)})
    if heavy_missing and not {"heavy", "long"} <= set(args.skip):
        log("bench/run: no heavy states and no long run without: apt-get install " + " ".join(heavy_missing))
        args.skip += ["heavy", "long"]

    pikora_bin = Path(os.environ.get("PIKORA_BIN") or DEFAULT_PIKORA)
    if not pikora_bin.is_absolute():
        pikora_bin = REPO / pikora_bin
    names = ["pikora", "xclock"] if args.only is None else [args.only]
    if "pikora" in names or args.profile:
        if not os.access(pikora_bin, os.X_OK):
            log(f"bench/run: no pikora at {pikora_bin}\n"
                "  build it (cmake -S . -B build -G Ninja && cmake --build build) "
                "or set PIKORA_BIN")
            return 2
    # A SIGTERM or SIGHUP ends the bench as Ctrl-C does: everything started is stopped.
    def interrupt(_sig, _frame):
        raise KeyboardInterrupt
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, interrupt)

    tmp = Path(tempfile.mkdtemp(prefix="pikora-bench."))
    desk = Desktop(tmp)
    for item in args.pikora_env:
        name, sep, value = item.partition("=")
        if not sep or not name:
            ap.error(f"--pikora-env wants NAME=VALUE, not {item!r}")
        desk.extra_env.setdefault("pikora", {})[name] = value
    status = 0
    try:
        shown_bin = args.install_binary = pikora_bin
        if "pikora" in names or args.profile:
            # Run a copy of the program folder, so that a rebuild during the bench
            # changes nothing (the clock finds its files beside the executable).
            pikora_bin = snapshot_program(pikora_bin, tmp / "program")
        programs = {"pikora": [str(pikora_bin)], "xclock": XCLOCK_ARGS}
        programs = {n: programs[n] for n in names}
        looks_only = bool(args.looks) and not args.profile
        if looks_only:
            print(f"pikora bench, each client on a desktop of its own (Xvfb {SCREEN}, openbox, tint2 systray)")
        else:
            desk.start_session()
            print(f"pikora bench on {desk.display} (Xvfb {SCREEN}, openbox, tint2 systray)")
        if "pikora" in names or args.profile:
            print(f"pikora: {shown_bin} ({build_type(shown_bin)}), run from a copy")
            if args.pikora_env:
                print(f"pikora's extra environment: {' '.join(args.pikora_env)}")
        print(f"xclock: {' '.join(XCLOCK_ARGS)}")
        if args.profile:
            profile(desk, [str(pikora_bin)], args, tmp)
        elif looks_only:
            status = compare_looks(pikora_bin, args, tmp)
        else:
            status = compare(desk, programs, args, tmp)
    except BenchError as e:
        log(f"bench/run: {e}")
        status = 2
    except KeyboardInterrupt:
        log("bench/run: interrupted")
        status = 2
    finally:
        desk.close()
        if args.keep or args.profile or status == 2:
            log(f"kept {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)
    return status


def compare(desk: Desktop, programs: dict[str, list[str]], args, tmp: Path) -> int:
    """The side-by-side figures and the targets; 0 all met, 1 one missed."""
    names = list(programs)
    print(f"runs: {args.runs} (start-up: {args.start_runs}), memory at {args.settle:g} s "
          f"and {args.end:g} s, CPU in between, callgrind {args.cg_seconds:g} s after "
          f"{args.cg_settle:g} s of settling")
    start = steady = cg = {}
    naive = heavy = long = None
    # The naive Qt clock starts in turn with the others and runs beside them: a
    # yardstick of what any Qt program costs, not a program with targets.
    naive_argv = None
    if "pikora" in programs and not {"startup", "steady", "callgrind"} <= set(args.skip):
        naive_argv = build_naive_clock(tmp)
        if not naive_argv:
            log("  no naive Qt clock (c++ and Qt's pkg-config files are needed): its RSS target is left out")
    yardstick = {"naive": naive_argv} if naive_argv else {}
    naive_start = naive_cg = None
    if "startup" not in args.skip:
        log(f"start-up ({args.start_runs} + 1 warm-up each) ...")
        start = phase_startup(desk, {**programs, **yardstick}, args.start_runs)
        naive_start = start.pop("naive", None)
    if "steady" not in args.skip:
        log(f"steady running ({args.runs} x {args.end + args.idle:g} s) ...")
        steady = phase_steady(desk, {**programs, **yardstick}, args.runs, args.settle, args.end,
                              args.idle)
        naive = steady.pop("naive", None)
    if "callgrind" not in args.skip:
        log(f"callgrind ({args.runs} x ~{args.cg_settle + args.cg_seconds:g} s) ...")
        cg = phase_callgrind(desk, {**programs, **yardstick}, args.runs, args.cg_settle,
                             args.cg_seconds, tmp)
        naive_cg = cg.pop("naive", None)
    if "pikora" in programs and "heavy" not in args.skip:
        log("heavy states (alarm, help window, dialogs, a mouse release) ...")
        heavy = heavy_mod().heavy_states(programs["pikora"][0], args.heavy_window, args.heavy_settle)
    windows = None
    if "pikora" in programs and "windows" not in args.skip:
        log(f"what each window keeps ({args.runs} x 5 windows, {args.window_settle:g} s after each close) ...")
        windows = [heavy_mod().window_footprint(programs["pikora"][0], args.window_settle)
                   for _ in range(args.runs)]
    zone = None
    if "pikora" in programs and "zone" not in args.skip:
        log(f"zone folder written {ZONE_WRITES_PER_S} times a second ({args.runs} x {args.end + args.idle:g} s) ...")
        zone = phase_zone(tmp, programs["pikora"], desk.extra_env.get("pikora", {}), args.runs, args.settle,
                          args.end, args.idle)
    if "pikora" in programs and "long" not in args.skip:
        log(f"long run under libfaketime ({args.long_seconds:g} s) ...")
        long = heavy_mod().long_run(programs["pikora"][0], args.long_seconds)
    install = None
    if "pikora" in programs and args.install_size:
        install = measure_install_size(args, tmp)
    ok = report(names, start, steady, cg, args, naive, heavy, long, naive_start, naive_cg)
    ok = naive_start_target(start, naive_start) and ok
    if windows:
        ok = windows_report(windows, args.window_settle) and ok
    if zone:
        ok = zone_report(zone, args.idle) and ok
    if install:
        ok = install_size_mod().report(install) and ok
    if args.json:
        args.json.write_text(json.dumps({"programs": programs, "startup_ms": start,
                                         "steady": steady, "callgrind": cg, "naive": naive,
                                         "heavy": heavy, "windows": windows, "zone": zone, "long": long,
                                         "install": install,
                                         "args": {k: str(v) for k, v in vars(args).items()}},
                                        indent=1))
    return 0 if ok else 1


class ZoneWrites:
    """A zone folder as /etc holds one: FOLDER/localtime, a link to a copy of
    this machine's zone data in a private zoneinfo folder; with writes=True,
    a thread writes ZONE_WRITES_PER_S unrelated files a second into FOLDER
    (each written under a temporary name and renamed, as package installs do)."""

    def __init__(self, base: Path, writes: bool):
        self.folder = base / "etc"
        zoneinfo = base / "zoneinfo"
        self.folder.mkdir(parents=True)
        zoneinfo.mkdir()
        source = Path("/etc/localtime")
        if not source.exists():
            source = Path("/usr/share/zoneinfo/UTC")
        data = zoneinfo / "Local"
        shutil.copyfile(source, data)
        (self.folder / "localtime").symlink_to(data)
        self.writes = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._write, daemon=True) if writes else None
        self.started = 0.0

    @property
    def tz(self) -> str:
        return f":{self.folder / 'localtime'}"

    def start(self) -> None:
        self.started = time.monotonic()
        if self._thread:
            self._thread.start()

    def _write(self) -> None:
        period = 1.0 / ZONE_WRITES_PER_S
        due = time.monotonic()
        while not self._stop.is_set():
            target = self.folder / f"unrelated-{self.writes % 20:02d}.conf"
            staged = target.with_suffix(".conf.new")
            staged.write_text(f"written {self.writes}\n")
            os.replace(staged, target)
            self.writes += 1
            due += period
            self._stop.wait(max(0.0, due - time.monotonic()))

    def stop(self) -> float:
        """Stop writing; the writes per second made."""
        self._stop.set()
        if self._thread:
            self._thread.join()
        return self.writes / (time.monotonic() - self.started)


def phase_zone(tmp: Path, pikora: list[str], env: dict[str, str], runs: int, settle: float, end: float,
               idle: float) -> dict:
    """The clock following a private zone file (TZ=":FOLDER/localtime") with
    unrelated files written into FOLDER, beside the same clock whose zone folder
    nobody writes; each on a desktop of its own."""
    names = ["writes", "quiet"]
    desks = Desktops(tmp / "zone", names)
    programs = {n: pikora for n in names}
    rates: list[float] = []
    results: dict[str, dict[str, list]] = {}
    try:
        for i in range(runs):
            folders = {n: ZoneWrites(tmp / "zone" / f"run-{i}-{n}", n == "writes") for n in names}
            for n, zone in folders.items():
                desks.extra_env[n] = {**env, "TZ": zone.tz}
                zone.start()
            try:
                run = phase_steady(desks, programs, 1, settle, end, idle)
            finally:
                rate = folders["writes"].stop()
            rates.append(rate)
            for n in names:
                for key, values in run[n].items():
                    if key != "notes":
                        results.setdefault(n, {}).setdefault(key, []).extend(values)
            log(f"  zone {i + 1}/{runs}: {rate:.1f} writes/s; " + ", ".join(
                f"{n} {run[n]['voluntary_s'][0]:.2f} wake-ups/s" for n in names))
    finally:
        desks.close()
    return {"writes_s": rates, **results}


def zone_report(zone: dict, idle: float) -> bool:
    """Wake-ups and CPU with the zone folder written and without; the target."""
    rate = median(zone["writes_s"])
    print(f"\nthe zone folder, {rate:.1f} unrelated files written a second, against the same clock "
          f"without the writes (medians of {len(zone['writes_s'])}, idle {idle:g} s):")
    print(f"  {'':34}{'writes':>10}{'quiet':>10}")
    for label, key in (("wake-ups per second (voluntary)", "voluntary_s"),
                       ("context switches per second", "wakeups_s"),
                       ("CPU per idle minute (ms, schedstat)", "cpu_min")):
        print(f"  {label:34}" + "".join(f"{median(zone[n][key]):>10.2f}" for n in ("writes", "quiet")))
    wake = median(zone["writes"]["voluntary_s"])
    ok = wake <= ZONE_WAKEUPS_MAX
    print(f"  {'PASS' if ok else 'MISS'}  with {rate:.1f} writes/s in the zone folder: wake-ups {wake:.3f}/s "
          f"<= {ZONE_WAKEUPS_MAX:g}/s")
    return ok


def naive_start_target(start: dict, naive_start: Optional[list[float]]) -> bool:
    """Start to mapped window against the naive Qt clock started in turn with it."""
    if not naive_start or "pikora" not in start:
        return True
    mine, naive = median(start["pikora"]), median(naive_start)
    ok = mine <= naive
    print(f"  {'PASS' if ok else 'MISS'}  start to mapped window {mine:.1f} ms <= the naive Qt clock's "
          f"({naive:.1f} ms; best {min(start['pikora']):.1f} against {min(naive_start):.1f})")
    return ok


def windows_report(runs: list[list[dict]], settle: float) -> bool:
    """What each window kept settle seconds after its close, against the state
    just before it opened: medians over the runs, and the targets."""
    def gained(run: dict, when: str, key: str) -> float:
        return run[when][key] - run["before"][key]

    print(f"\nwhat each window keeps, {settle:g} s after its close, against the state before it opened "
          f"(MiB, median of {len(runs)}; heap = private dirty):")
    print(f"  {'':22}{'RSS open':>10}{'heap open':>11}{'RSS after':>11}{'heap after':>12}"
          f"{'[heap] after':>14}{'threads':>9}")
    results = []
    for i, first in enumerate(runs[0]):
        each = [run[i] for run in runs]
        fig = {f"{k}_{w}": median([gained(r, w, f"{k}_kib") for r in each])
               for k in ("rss", "dirty", "heap") for w in ("open", "after")}
        threads = max(gained(r, "after", "threads") for r in each)
        print(f"  {first['window']:22}{fig['rss_open'] / 1024:>+10.2f}{fig['dirty_open'] / 1024:>+11.2f}"
              f"{fig['rss_after'] / 1024:>+11.2f}{fig['dirty_after'] / 1024:>+12.2f}"
              f"{fig['heap_after'] / 1024:>+14.2f}{threads:>+9d}")
        if len(each) > 1:
            print(f"  {'':22}RSS after {spread([gained(r, 'after', 'rss_kib') for r in each], 1 / 1024, 2)}, "
                  f"heap after {spread([gained(r, 'after', 'dirty_kib') for r in each], 1 / 1024, 2)}")
        results.append((fig["dirty_after"] <= WINDOW_HEAP_KIB and fig["rss_after"] <= WINDOW_RSS_KIB
                        and threads <= 0,
                        f"after {first['window']}: heap {fig['dirty_after'] / 1024:+.2f} MiB "
                        f"(<= {WINDOW_HEAP_KIB / 1024:g}), RSS {fig['rss_after'] / 1024:+.2f} MiB "
                        f"(<= {WINDOW_RSS_KIB / 1024:g}), threads {threads:+d} (<= 0)"))
    print("\nwindow targets:")
    for ok, text in results:
        print(f"  {'PASS' if ok else 'MISS'}  {text}")
    return all(ok for ok, _ in results)


def write_picture(path: Path) -> Path:
    """A photo-like background picture: every pixel differs from its neighbours."""
    from PIL import Image
    image = Image.new("RGB", (320, 200))
    image.putdata([((x * 7) % 256, (y * 5 + x) % 256, (x * y) % 256) for y in range(200) for x in range(320)])
    image.save(path)
    return path


def xcb_clock(binary: Path, folder: Path) -> Optional[list[str]]:
    """A copy of bench/xcb-clock from the build tree the binary comes from; None
    when that tree has none."""
    for parent in binary.resolve().parents:
        if (parent / "CMakeCache.txt").exists():
            built = parent / "bench" / "xcb-clock"
            if not os.access(built, os.X_OK):
                return None
            folder.mkdir(exist_ok=True)
            return [str(shutil.copy2(built, folder / built.name))]
    return None


def compare_looks(pikora_bin: Path, args, tmp: Path) -> int:
    """Each look's idle CPU and instructions beside one xclock and the bare xcb
    floor in each run, every client on a desktop of its own; 0 when every look
    of the build under test is at most xclock's CPU and the default look at
    most FLOOR_RATIO_MAX x the floor's."""
    looks = list(LOOKS) if args.looks == "all" else args.looks.split(",")
    unknown = [look for look in looks if look not in LOOKS]
    if unknown:
        raise BenchError(f"unknown look {', '.join(unknown)} (known: {', '.join(LOOKS)})")
    builds = {"after": pikora_bin}
    if args.before:
        builds = {"before": snapshot_program(args.before.resolve(), tmp / "before"), **builds}
    picture = write_picture(tmp / "picture.png")
    programs: dict[str, list[str]] = {}
    settings: dict[str, str] = {}
    extra_env: dict[str, dict[str, str]] = {}
    pikora_env = dict(item.split("=", 1) for item in args.pikora_env)
    for build, binary in builds.items():
        for look in looks:
            name = f"{build}:{look}"
            text, env = LOOKS[look]
            programs[name] = [str(binary)]
            settings[name] = text.format(picture=picture)
            extra_env[name] = {**pikora_env, **env}
    programs["xclock"] = XCLOCK_ARGS
    floor = xcb_clock(args.install_binary, tmp / "floor")
    if floor:
        programs["floor"] = floor
    else:
        log(f"  no bench/xcb-clock in the build tree of {args.install_binary}: the floor's target is left out")
    print(f"looks: {', '.join(looks)}; builds: " + ", ".join(f"{b} {p}" for b, p in builds.items()))
    print(f"runs: {args.runs}, CPU over {args.idle:g} s after {args.end:g} s, callgrind {args.cg_seconds:g} s "
          f"after {args.cg_settle:g} s of settling; {len(programs)} clients, each on its own Xvfb")
    load = [os.getloadavg()[0]]
    desks = Desktops(tmp, list(programs))
    try:
        desks.settings.update(settings)
        desks.extra_env.update(extra_env)
        steady = cg = {}
        if "steady" not in args.skip:
            log(f"steady running ({args.runs} x {args.end + args.idle:g} s) ...")
            steady = phase_steady(desks, programs, args.runs, args.settle, args.end, args.idle)
            load.append(os.getloadavg()[0])
        if "callgrind" not in args.skip:
            log(f"callgrind ({args.runs} x ~{args.cg_settle + args.cg_seconds:g} s) ...")
            cg = phase_callgrind(desks, programs, args.runs, args.cg_settle, args.cg_seconds, tmp)
            load.append(os.getloadavg()[0])
    finally:
        desks.close()
    print(f"\nload average (1 min) at the start and after each phase: {', '.join(f'{v:.1f}' for v in load)}")

    def med(table: dict, name: str, key: str) -> Optional[float]:
        return median(table[name][key]) if table and name in table else None

    def ratio(a: Optional[float], b: Optional[float]) -> Optional[float]:
        return a / b if a is not None and b else None

    x_cpu, x_ir = med(steady, "xclock", "cpu_min"), med(cg, "xclock", "ir_s")
    for name in ("xclock", "floor"):
        if name in programs:
            cpu, ir = med(steady, name, "cpu_min"), med(cg, name, "ir_s")
            against = "" if name == "xclock" else f" ({fmt(ratio(cpu, x_cpu), 2)} x xclock)"
            print(f"{name}: CPU {fmt(cpu)} ms/min{spread(steady[name]['cpu_min']) if steady else ''}{against}, "
                  f"{fmt(ir and ir / 1000)}k Ir/s, {fmt(med(steady, name, 'wakeups_s'), 2)} wake-ups/s")
    head = "| look |" + "".join(f" {b} CPU ms/min (x xclock) | {b} k Ir/s (x xclock) | {b} wake-ups/s |"
                                for b in builds)
    print("\n" + head)
    print("|---|" + "---|---|---|" * len(builds))
    results = []
    for look in looks:
        row = f"| {look} |"
        for build in builds:
            name = f"{build}:{look}"
            cpu, ir, wake = med(steady, name, "cpu_min"), med(cg, name, "ir_s"), med(steady, name, "wakeups_s")
            cpu_ratio = ratio(cpu, x_cpu)
            row += (f" {fmt(cpu)}{spread(steady[name]['cpu_min']) if steady else ''} ({fmt(cpu_ratio, 2)}) |"
                    f" {fmt(ir and ir / 1000)} ({fmt(ratio(ir, x_ir), 2)}) | {fmt(wake, 2)} |")
            if build == "after" and cpu_ratio is not None:
                results.append((cpu_ratio <= CPU_RATIO_MAX, f"{look}: CPU per idle minute {cpu_ratio:.2f} x "
                                f"xclock's (<= {CPU_RATIO_MAX:g})"))
        print(row)
    floor_ratio = ratio(med(steady, "after:default", "cpu_min"), med(steady, "floor", "cpu_min"))
    if floor_ratio is not None:
        results.append((floor_ratio <= FLOOR_RATIO_MAX, f"default: CPU per idle minute {floor_ratio:.2f} x "
                        f"the bare xcb floor's (<= {FLOOR_RATIO_MAX:g})"))
    print()
    for met, text in results:
        print(f"{'PASS' if met else 'MISS'}  {text}")
    if args.json:
        args.json.write_text(json.dumps({"programs": programs, "steady": steady, "callgrind": cg, "load": load},
                                        indent=1))
    return 0 if all(met for met, _ in results) else 1


def install_size_mod():
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import install_size
    return install_size


def measure_install_size(args, tmp: Path) -> dict:
    """The package's install size (bench/install_size.py); it needs root."""
    if os.geteuid() != 0:
        raise BenchError("--install-size needs root (debootstrap and chroot)")
    log("install size in a clean Debian 12 system ...")
    module = install_size_mod()
    try:
        return module.measure(args.install_binary, tmp, args.install_root, log)
    except module.InstallSizeError as e:
        raise BenchError(str(e)) from e


def snapshot_program(binary: Path, folder: Path) -> Path:
    """Copy the executable and the plain files beside it into folder."""
    folder.mkdir()
    src = binary.resolve().parent
    for f in src.iterdir():
        if f.is_file() and f.stat().st_size <= 64 * 1024 * 1024:
            shutil.copy2(f, folder / f.name)
            # Written to disk before the program maps it: a page of the copy
            # that is still dirty in the page cache counts as the process's
            # private dirty memory.
            fd = os.open(folder / f.name, os.O_RDONLY)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
    copy = folder / binary.name
    if not os.access(copy, os.X_OK):
        raise BenchError(f"could not copy {binary}")
    return copy


def build_type(binary: Path) -> str:
    """The CMake build type of the build tree the binary comes from, if known."""
    for parent in binary.resolve().parents:
        cache = parent / "CMakeCache.txt"
        if cache.exists():
            m = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache.read_text(errors="replace"), re.M)
            return f"build type {m.group(1) or 'none'}" if m else "build type unknown"
    return "not from a CMake build tree"


if __name__ == "__main__":
    sys.exit(main())
