"""Programs run as ordinary users, for tests of what root is never refused
(file permissions) and of what other local users can do.  The users are bare
numeric ids that need no account (nothing in /etc changes): setpriv gives a
program the uid, the gid of the same number and no other groups.  Only root
can do that; ``available()`` says whether this process can."""

from __future__ import annotations

import os
import shutil
from pathlib import Path
from typing import Optional

import harness

# Ids that no account uses here: the first is the user under test, the second another local user.
USER = 64001
OTHER = 64002


def available() -> bool:
    return os.geteuid() == 0 and shutil.which("setpriv") is not None


def command(uid: int, argv: list[str]) -> list[str]:
    """argv run as uid (and the group of the same number, no other groups)."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--", *map(str, argv)]


def own_folder(path: Path, uid: int, mode: int = 0o700) -> Path:
    """A new folder that belongs to uid, with that mode whatever the umask."""
    path.mkdir(parents=True)
    os.chown(path, uid, uid)
    os.chmod(path, mode)
    return path


def open_harness_folder(h: harness.Harness) -> None:
    """Lets other users reach the folders below the harness's own (it is
    made 0700); what lies below keeps its modes."""
    os.chmod(h.tmp, 0o711)


def start_pikora(h: harness.Harness, uid: int, *, extra_env: Optional[dict] = None,
                 cwd: Optional[Path] = None) -> harness.Proc:
    """The clock on h's desktop, run as uid; stopped with the desktop."""
    env = h._pikora_env(extra_env, None, h.pikora_bin)
    proc = h.start(command(uid, [h.pikora_bin]), name="pikora", env=env, cwd=cwd or "/")
    proc.program_dir = Path(h.pikora_bin).parent
    h.pikoras.append(proc)
    return proc


def assert_second_start_refused(h: harness.Harness, first: harness.Proc, uid: int, *,
                                 extra_env: Optional[dict] = None) -> None:
    """A second start as uid, while first runs, shows the already-running box,
    ends with status 0 once it is answered, and leaves first running with its lock."""
    second = start_pikora(h, uid, extra_env=extra_env)
    box = h.find_window(pid=second.pid, name="確認")
    h.key("Return", wid=box)
    assert second.wait(10) == 0
    assert first.alive(), first.log_tail()
    assert "single-instance lock" not in first.log(), first.log_tail()
