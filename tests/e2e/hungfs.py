"""A drive that never answers, for the end-to-end tests: a FUSE file system
whose daemon never reads its requests, as a USB disk that hangs or was pulled
behaves.  Any call on it (stat, open, listing) waits until the device is
closed.  It is mounted in a mount namespace of the clock's own, so the host
never sees it, and it goes when the clock ends (closing the device ends
every call still waiting on it).

Run as a program, it mounts the drive and then becomes PROGRAM:
    unshare -m --propagation private python3 hungfs.py MOUNTPOINT PROGRAM [ARG...]
"""

from __future__ import annotations

import ctypes
import os
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import Optional

# The mount table's source field: a device name, so that the clock counts it as a drive.
SOURCE = b"/dev/pikora-hung"
MS_NOSUID = 2
MS_NODEV = 4


def available() -> Optional[str]:
    """None when this machine can make the drive, else why not."""
    if os.geteuid() != 0:
        return "mounting a FUSE file system needs root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if "\tfuse\n" not in Path("/proc/filesystems").read_text():
        return "the kernel has no FUSE"
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable, __file__, "--probe"],
                           capture_output=True, timeout=30)
    if probe.returncode != 0:
        return f"no private mount namespace with a FUSE mount here: {probe.stderr.decode(errors='replace')}"
    return None


def mount(mountpoint: str) -> int:
    """Mounts the drive; returns the device's descriptor, which must stay open."""
    fd = os.open("/dev/fuse", os.O_RDWR)
    os.set_inheritable(fd, True)
    libc = ctypes.CDLL(None, use_errno=True)
    options = f"fd={fd},rootmode=40000,user_id=0,group_id=0".encode()
    if libc.mount(SOURCE, mountpoint.encode(), b"fuse", MS_NOSUID | MS_NODEV, options) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"mount {mountpoint}: {os.strerror(error)}")
    return fd


def start_pikora(h, mountpoint: Path, *, extra_env: Optional[dict] = None,
                 program_dir: Optional[Path] = None):
    """The clock on h's desktop, in a mount namespace where mountpoint is a
    drive that never answers; stopped with the desktop. program_dir: run the
    copy of the program there (h._copy_program_dir())."""
    binary = str(Path(program_dir or Path(h.pikora_bin).parent) / Path(h.pikora_bin).name)
    env = h._pikora_env(extra_env, None, binary)
    argv = ["unshare", "-m", "--propagation", "private", sys.executable, __file__, str(mountpoint), binary]
    proc = h.start(argv, name="pikora", env=env, cwd=h.home)
    proc.program_dir = Path(binary).parent
    h.pikoras.append(proc)
    return proc


if __name__ == "__main__":
    if sys.argv[1:] == ["--probe"]:
        probe = Path(tempfile.mkdtemp(prefix="pikora-hungfs-"))
        try:
            os.close(mount(str(probe)))
        finally:
            subprocess.run(["umount", "-l", str(probe)], capture_output=True)
            probe.rmdir()
        sys.exit(0)
    mount(sys.argv[1])
    os.execv(sys.argv[2], sys.argv[2:])
