"""The settings file under kills and failures at each system call of a change:
it is always the old file or the new one whole, a failure is told and leaves
the old one, and no temporary file outlives the next start.

Runs settings_writer (tests/tools) under strace, which kills it or fails the
call at exactly the n-th call of one system call."""

import os
import random
import re
import shutil
import signal
import subprocess
import time

import pytest

import harness

WRITER = os.environ.get("PIKORA_SETTINGS_WRITER", "")

# A file as the first release wrote it, with lines the program does not know.
OLD = ("; kept by hand\n[Alarm]\nAlmSwitch=1\nFileName=/home/u/wake.wav\nTime=07:30:00\n\n"
       "[DspPoint]\nHeight=720\nLeft=1500\nTemae=False\nTop=300\nWidth=2925\n\n"
       "[Other]\nlist=\"a,b\"\n").encode()

SNAPSHOT = [("DspPoint", "Left", "-300"), ("DspPoint", "Top", "1500"), ("DspPoint", "Height", "1740"),
            ("DspPoint", "Width", "4125"), ("DspPoint", "Temae", "True"),
            ("DspColor", "FormBackColor", "8454016"), ("DspColor", "Label1BackColor", "0"),
            ("DspColor", "Label1ForeColor", "16711935"), ("TFont", "Bold", "False"),
            ("TFont", "Italic", "True"), ("TFont", "FontSize", "11.25"), ("TFont", "FontName", "ＭＳ ゴシック"),
            ("DspColor", "Label2BackColor", "0"), ("DspColor", "Label2ForeColor", "16711935"),
            ("YFont", "Bold", "False"), ("YFont", "Italic", "False"), ("YFont", "FontSize", "20"),
            ("YFont", "FontName", "ＭＳ ゴシック")]
CHANGES = {"one value": [("Form", "Pic", "/p/x.png")], "the snapshot": SNAPSHOT}

SYSCALL_RE = re.compile(r"^\d+\s+(\w+)\(")


# The allocator's calls touch no file, and their number changes from run to
# run (the sanitizer's allocator above all), so a kill "at the nth mmap" may
# land elsewhere or nowhere: the file calls around them are the steps.
MEMORY_CALLS = {"mmap", "munmap", "mprotect", "mremap", "madvise", "brk"}


def strace_failure() -> str:
    """Why strace cannot trace here, empty when it can."""
    if shutil.which("strace") is None:
        return "strace is not installed (scripts/packages.sh installs it)"
    r = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True, text=True)
    return "" if r.returncode == 0 else f"strace cannot trace: {r.stderr.strip()}"


class TestSettingsKill:
    @pytest.fixture(autouse=True)
    def _folder(self, tmp_path):
        """The settings folder of the test's own; settings_writer and strace are
        part of the suite's packages, so their absence fails the test."""
        assert WRITER and os.access(WRITER, os.X_OK), \
            f"PIKORA_SETTINGS_WRITER names no settings_writer: {WRITER!r}"
        failure = strace_failure()
        assert not failure, failure
        self.tmp = tmp_path
        self.folder = self.tmp / "Pikora"
        self.folder.mkdir()
        self.path = self.folder / "Pikora.ini"

    def reset(self) -> None:
        self.path.write_bytes(OLD)

    def argv(self, values) -> list[str]:
        return [WRITER, str(self.path), *[part for value in values for part in value]]

    def run_traced(self, values, *strace_args: str) -> subprocess.CompletedProcess:
        # LeakSanitizer cannot work under ptrace; the untraced runs still check for leaks.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        return subprocess.run(["strace", "-f", "-qq", *strace_args, *self.argv(values)],
                              capture_output=True, env=env, timeout=60 * harness.timeout_scale())

    def steps_of_change(self, values) -> tuple[list[tuple[str, int, str]], bytes]:
        """Every system call of the change as (name, n: its count of that name
        since the start, strace's line), and the file the change writes."""
        self.reset()
        log = self.tmp / "strace.log"
        done = self.run_traced(values, "-o", str(log))
        assert done.returncode == 0, done.stderr
        counts: dict[str, int] = {}
        steps, in_change = [], False
        for line in log.read_text(errors="replace").splitlines():
            m = SYSCALL_RE.match(line)
            if not m:
                continue
            name = m.group(1)
            counts[name] = counts.get(name, 0) + 1
            if in_change and name != "exit_group" and name not in MEMORY_CALLS:
                steps.append((name, counts[name], line))
            if name == "write" and '"commit\\n"' in line:
                in_change = True
        assert ("rename", 1) in [(name, n) for name, n, _ in steps]
        return steps, self.path.read_bytes()

    def assert_old_or_new(self, new: bytes) -> bytes:
        content = self.path.read_bytes()
        assert content in (OLD, new), "the settings file is neither the old nor the new one"
        return content

    def assert_no_leftover_after_start(self) -> None:
        subprocess.run([WRITER, str(self.path)], check=True, timeout=30 * harness.timeout_scale())
        assert sorted(os.listdir(self.folder)) == ["Pikora.ini"]

    def test_kill_at_each_system_call(self, subtests):
        runs = 0
        for change, values in CHANGES.items():
            steps, new = self.steps_of_change(values)
            for name, n, _ in steps:
                with subtests.test(change=change, syscall=name, n=n):
                    self.reset()
                    done = self.run_traced(values, "-o", "/dev/null", f"--inject={name}:signal=KILL:when={n}")
                    assert done.returncode != 0, f"not killed at {name} #{n}"
                    self.assert_old_or_new(new)
                    self.assert_no_leftover_after_start()
                    runs += 1
        print(f"kills at system calls: {runs} runs, 0 lost or broken files")

    def test_failure_at_each_step_keeps_the_old_file_and_is_told(self, subtests):
        errors = {"openat": "ENOSPC", "flock": "ENOLCK", "write": "ENOSPC", "fsync": "EIO", "rename": "EXDEV"}
        for change, values in CHANGES.items():
            steps, new = self.steps_of_change(values)
            renamed = False
            temporary = next(re.search(r"= (\d+)$", line).group(1) for name, _, line in steps
                             if name == "openat" and ".pikora-new" in line)
            for name, n, line in steps:
                # Writes elsewhere are the sanitizer runtime's own, in a sanitizer build.
                if name not in errors or (name == "write" and f"write({temporary}," not in line):
                    renamed = renamed or name == "rename"
                    continue
                with subtests.test(change=change, syscall=name, n=n):
                    self.reset()
                    done = self.run_traced(values, "-o", "/dev/null",
                                           f"--inject={name}:error={errors[name]}:when={n}")
                    assert done.returncode == 1, done.stderr
                    assert "保存できませんでした" in done.stderr.decode()
                    # The folder's sync comes after the rename: the new file is in place.
                    assert self.path.read_bytes() == (new if renamed else OLD)
                    assert sorted(os.listdir(self.folder)) == ["Pikora.ini"]
                renamed = renamed or name == "rename"

    def test_random_kills(self):
        rng = random.Random(20261220)
        new = None
        for run in range(100):
            self.reset()
            proc = subprocess.Popen(self.argv(SNAPSHOT), stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.02 * harness.timeout_scale()))
            proc.send_signal(signal.SIGKILL)
            if proc.wait(30) == 0:
                new = self.path.read_bytes()
            content = self.path.read_bytes()
            if new is not None:
                assert content in (OLD, new), f"run {run}"
            elif content != OLD:
                settings = harness.read_settings(self.path)
                assert settings["DspPoint"]["Left"] == "-300", f"run {run}"
            self.assert_no_leftover_after_start()

