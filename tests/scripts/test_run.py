"""scripts/run without a display: it shows the clock on a desktop of its own,
and Ctrl-C on its terminal (SIGINT to its process group) ends the clock
before the X server, so that nothing reports a broken connection, and the
script ends with status 0 and no message."""

import os
import re
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import psutil

SOURCE = Path(__file__).resolve().parents[2]
ROUNDS = 3  # the X server used to win the race in most rounds


class TestRunScript:
    def test_ctrl_c_ends_everything_cleanly(self, subtests):
        with tempfile.TemporaryDirectory(prefix="pikora-run-test-") as tmp:
            home = Path(tmp) / "home"
            home.mkdir()
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("DISPLAY", "WAYLAND_", "QT_", "XDG_"))}
            env.update({"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
                        "PIKORA_SCREENSHOT": str(Path(tmp) / "shot.png")})
            for round_ in range(ROUNDS):
                with subtests.test(round=round_):
                    self.run_and_interrupt(env, Path(tmp) / f"out{round_}")

    def run_and_interrupt(self, env, out_path):
        with open(out_path, "w+b") as out, open(f"{out_path}.err", "w+b") as err:
            script = subprocess.Popen(["bash", str(SOURCE / "scripts/run")], cwd=SOURCE, env=env,
                                      stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                      start_new_session=True)
            try:
                deadline = time.monotonic() + 240
                while b"Press Ctrl-C" not in out_path.read_bytes():
                    assert script.poll() is None, (err.name and Path(err.name).read_text())
                    assert time.monotonic() < deadline, "the clock did not come up"
                    time.sleep(0.1)
                started = out_path.read_text()
                clock = int(re.search(r"\(pid (\d+)\)", started).group(1))
                family = [p.pid for p in psutil.Process(script.pid).children(recursive=True)]
                assert clock in family
                os.killpg(script.pid, signal.SIGINT)
                assert script.wait(60) == 0, Path(err.name).read_text()
            finally:
                if script.poll() is None:
                    os.killpg(script.pid, signal.SIGKILL)
                    script.wait()
            assert Path(err.name).read_text() == ""
            assert "exited with status" not in out_path.read_text()
            assert Path(env["PIKORA_SCREENSHOT"]).stat().st_size > 0
            left = [pid for pid in family if psutil.pid_exists(pid)
                    and psutil.Process(pid).status() != psutil.STATUS_ZOMBIE]
            assert left == [], "programs of scripts/run still running"

