"""The heavy states and the long run of bench/run.

The clock runs on the end-to-end harness's desktop (tests/e2e/harness.py: Xvfb,
openbox, tint2, a D-Bus session with AT-SPI, a PulseAudio null sink) and is
driven as a user would, with xdotool and wmctrl:

  * idle baseline, then after an alarm has played, after the help window and
    after each settings dialog was opened and closed (a real close request):
    RSS, private memory (USS), threads and idle CPU per minute, each measured
    over a window that starts a set time after the event;
  * the settings writes of one mouse release (the end of a drag), traced with
    strace: how long they take, how many files are written and synced;
  * a long run under libfaketime at 1000 x speed, monotonic clock included, so
    that the clock ticks a simulated day in 86.4 s: RSS slope per simulated day
    after the first one
    and whether the time label keeps up with the faked clock.
"""

from __future__ import annotations

import math
import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path
from typing import Optional

import psutil

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import clockdriver as cd  # noqa: E402
import harness  # noqa: E402

SPEED = 1000  # libfaketime rate of the long run: a simulated day in 86.4 s
# The label makes the cells of the characters a day shows during the first
# simulated day; the RSS slope is taken over the days after it.
WARM_DAYS = 1.0


def cpu_ns(pid: int) -> int:
    """Run time of every thread (schedstat, ns)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def rss_parts(pid: int) -> dict:
    """RSS in its parts (smaps_rollup, KiB): anonymous pages (the heap, stacks),
    clean file pages (code and mapped fonts as read from disk, which the kernel
    takes back whenever it needs the memory) and the rest."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    clean = fields.get("Private_Clean", 0) + fields.get("Shared_Clean", 0)
    anon = fields.get("Anonymous", 0)
    return {"anon_kib": anon, "clean_kib": clean, "other_kib": fields.get("Rss", 0) - anon - clean}


def state(pid: int, seconds: float) -> dict:
    """Idle CPU per minute over the next seconds, then memory and threads."""
    proc = psutil.Process(pid)
    a, t0 = cpu_ns(pid), time.monotonic()
    time.sleep(seconds)
    b, t1 = cpu_ns(pid), time.monotonic()
    mem = proc.memory_full_info()
    names = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            names.append(Path(f"/proc/{pid}/task/{tid}/comm").read_text().strip())
        except OSError:
            pass
    return {"rss_kib": mem.rss / 1024, "uss_kib": mem.uss / 1024, **rss_parts(pid), "threads": len(names),
            "thread_names": sorted(names), "cpu_ms_min": (b - a) / 1e6 * 60 / (t1 - t0)}


def new_window(h: harness.Harness, pid: int, known: set[int], timeout: float = 15.0) -> int:
    def found():
        return next((w for w in h.client_list() if w not in known and h.window_pid(w) == pid), None)
    return harness.wait_for(found, timeout=timeout, message="the new window")


def close_window(h: harness.Harness, wid: int) -> None:
    h.x(["wmctrl", "-i", "-c", hex(wid)])
    harness.wait_for(lambda: wid not in h.client_list(), timeout=15, message="the window to close")


def heavy_states(binary: str, window: float, after_close: float) -> dict:
    """Baseline and the states after an alarm, the help window and each dialog."""
    out: dict = {"states": []}
    with harness.Harness(accessibility=True, pulse=True, pikora_bin=binary, name="bench") as h:
        focus = cd.FocusWatcher(h)
        tone = cd.make_tone(h.tmp / "sounds" / "tone.wav", seconds=1.0)
        alarm = math.ceil(time.time()) + 5 + math.ceil(window)
        h.write_settings(f"[Alarm]\nTime={time.strftime('%H:%M:%S', time.localtime(alarm))}\n"
                         f"FileName={tone}\nAlmSwitch=1\n")
        sounds = len(h.sound_events())
        clock, wid = cd.start_clock(h)
        pid = clock.pid
        time.sleep(max(0.0, alarm - time.time() - window - 1.5))
        out["states"].append(("idle", state(pid, window)))
        h.wait_for_sound(sounds, timeout=alarm - time.time() + 10)
        time.sleep(1.0 + after_close)  # the tone's length, then the settle time
        out["states"].append(("after the alarm", state(pid, window)))

        for name, path in (("after the help window", ("ﾍﾙﾌﾟ",)),
                           ("after the alarm dialog", ("アラームの設定",)),
                           ("after the picture dialog", ("変更", "背景の選択", "画像選択"))):
            known = set(h.client_list())
            cd.choose(h, focus, pid, wid, *path)
            opened = new_window(h, pid, known)
            time.sleep(1.0)
            out["states"].append((name.replace("after", "with", 1), state(pid, 0.5)))
            close_window(h, opened)
            time.sleep(after_close)
            out["states"].append((name, state(pid, window)))

        out["save"] = save_on_release(h, pid, wid)
        clock.stop()
    return out


def save_on_release(h: harness.Harness, pid: int, wid: int) -> dict:
    """The settings writes after the release of one drag, under strace."""
    trace = h.tmp / "save.strace"
    config = str(h.config_home)
    tracer = subprocess.Popen(["strace", "-f", "-qq", "-ttt", "-T", "-o", str(trace), "-e",
                               "trace=openat,rename,renameat,renameat2,fsync,fdatasync",
                               "-p", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)  # attached
        released = time.time()
        cd.left_drag(h, wid, cd.BACKGROUND_POINTS[0], (40, 30))
        harness.wait_for(lambda: h.settings_path.exists(), timeout=10, message="the settings file")
        time.sleep(2.0)
    finally:
        tracer.send_signal(signal.SIGINT)
        tracer.wait(10)
    stamps, opens, syncs, renames = [], 0, 0, 0
    for line in trace.read_text(errors="replace").splitlines():
        m = re.match(r"(?:\d+\s+)?(\d+\.\d+) (\w+)\((.*)<([\d.]+)>$", line)
        if not m or float(m.group(1)) < released:
            continue
        t, call, rest, took = float(m.group(1)), m.group(2), m.group(3), float(m.group(4))
        if call == "openat" and config in rest and ("O_WRONLY" in rest or "O_RDWR" in rest):
            opens += 1
        elif call in ("fsync", "fdatasync"):
            syncs += 1
        elif call.startswith("rename") and config in rest:
            renames += 1
        else:
            continue
        stamps.append((t, t + took))
    span = (stamps[-1][1] - stamps[0][0]) * 1000 if stamps else None
    return {"files_written": opens, "syncs": syncs, "renames": renames, "ms": span}


def long_run(binary: str, seconds: float, sample: float = 10.0) -> dict:
    """RSS slope per simulated day at SPEED x, and whether the time shown keeps up."""
    with harness.Harness(accessibility=True, pikora_bin=binary, name="bench-long") as h:
        start_real = time.time()
        clock = h.start_pikora(faketime=f"+0 x{SPEED}",
                               extra_env={"FAKETIME_DONT_FAKE_MONOTONIC": None})
        h.find_window(pid=clock.pid, cls="pikora", timeout=15)
        proc = psutil.Process(clock.pid)
        points = []
        t0 = time.monotonic()
        while time.monotonic() - t0 < seconds:
            time.sleep(sample)
            points.append(((time.monotonic() - t0) * SPEED / 86400, proc.memory_info().rss / 1024))
        lag = None
        try:
            shown = cd.label_time(h, clock.pid, timeout=20)
            expected = start_real + (time.time() - start_real) * SPEED
            hms = time.localtime(expected)
            s_exp = hms.tm_hour * 3600 + hms.tm_min * 60 + hms.tm_sec
            hh, mm, ss = (int(x) for x in shown.split(":"))
            lag = (s_exp - (hh * 3600 + mm * 60 + ss)) % 86400
            lag = lag - 86400 if lag > 43200 else lag
        except (TimeoutError, AssertionError, harness.HarnessError, ValueError):
            pass
        cpu_s = sum(proc.cpu_times()[:2])
        clock.stop()
    steady = [p for p in points if p[0] >= WARM_DAYS]
    if len(steady) >= 2:
        points = steady
    n = len(points)
    slope = None
    if n >= 2:
        mx = sum(p[0] for p in points) / n
        my = sum(p[1] for p in points) / n
        sxx = sum((p[0] - mx) ** 2 for p in points)
        slope = sum((p[0] - mx) * (p[1] - my) for p in points) / sxx if sxx else None
    return {"simulated_days": points[-1][0] if points else 0,
            "from_day": points[0][0] if points else 0, "rss_slope_kib_day": slope,
            "rss_first_kib": points[0][1] if points else None,
            "rss_last_kib": points[-1][1] if points else None,
            "lag_simulated_s": lag, "cpu_s": cpu_s}


# The windows a user opens now and then, and how each is reached from the
# popup menu: what each keeps after its close is measured apart.
WARM_MINUTE_S = 70.0
WINDOWS = (("the help window", ("ﾍﾙﾌﾟ",)),
           ("the alarm dialog", ("アラームの設定",)),
           ("the picture dialog", ("変更", "背景の選択", "画像選択")),
           ("the colour dialog", ("変更", "色", "時計本体")),
           ("the font dialog", ("変更", "字体", "時刻と日付")))


def memory_now(pid: int) -> dict:
    """RSS, private dirty (smaps_rollup) and the heap: the private dirty pages
    of the [heap] mapping and of the unnamed anonymous mappings, where malloc
    puts its large blocks (KiB)."""
    rollup = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                rollup[parts[0].rstrip(":")] = int(parts[1])
    heap, name = 0, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and not parts[0].endswith(":"):
                name = parts[5] if len(parts) > 5 else ""
            elif parts[0] == "Private_Dirty:" and name in ("", "[heap]"):
                heap += int(parts[1])
    return {"rss_kib": rollup.get("Rss", 0), "dirty_kib": rollup.get("Private_Dirty", 0), "heap_kib": heap,
            "threads": len(os.listdir(f"/proc/{pid}/task"))}


def window_footprint(binary: str, after_close: float, env: Optional[dict] = None) -> list[dict]:
    """What each window keeps after_close seconds after its close, against the
    state just before it opened (each window opened once, in turn)."""
    out = []
    with harness.Harness(accessibility=True, pulse=True, pikora_bin=binary, name="bench-windows") as h:
        focus = cd.FocusWatcher(h)
        clock, wid = cd.start_clock(h, extra_env=env)
        pid = clock.pid
        # The menu opened once, and a key pressed in it (Qt reads the keyboard
        # map at the first key): what the menu keeps for its next opening is
        # not counted against the first window.
        cd.open_menu(h, pid, *cd.at(h, wid, *cd.BACKGROUND_POINTS[0]))
        h.key("Down")
        h.key("Escape")
        harness.wait_for(lambda: not cd.popups(h, pid), timeout=10, message="the menu to close")
        # The label makes the cells of each second's digits in its first minute.
        time.sleep(max(after_close, WARM_MINUTE_S))
        for name, path in WINDOWS:
            before = memory_now(pid)
            known = set(h.client_list())
            cd.choose(h, focus, pid, wid, *path)
            opened = new_window(h, pid, known)
            time.sleep(1.0)
            shown = memory_now(pid)
            close_window(h, opened)
            time.sleep(after_close)
            out.append({"window": name, "before": before, "open": shown, "after": memory_now(pid)})
        clock.stop()
    return out
