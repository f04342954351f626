"""What the tests of both Debian packages (CPack's and debian/'s) check alike."""

import os
import subprocess
from pathlib import Path

PROGRAM_DIR = "usr/libexec/pikora"
DATA_DIR = "usr/share/pikora"


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


def elves(folder: Path) -> list[Path]:
    return sorted(p for p in folder.iterdir() if p.read_bytes()[:4] == b"\x7fELF")


def check_binaries(binaries: list[Path], build_dirs: list[Path]):
    """Hardened (hardening-check; control-flow protection apart: Debian 12's
    C start files carry no IBT/SHSTK mark, so no executable linked there
    has it, and the objects of ours are checked for its ENDBR64 landing
    pads instead), stripped, no .comment section, and no build folder in
    them (a build in another folder gives the same bytes)."""
    assert binaries
    for path in binaries:
        r = run(["hardening-check", "--nocfprotection", str(path)])
        assert r.returncode == 0, r.stdout + r.stderr
        assert "endbr64" in run(["objdump", "-d", "--no-show-raw-insn", str(path)]).stdout, path.name
        assert ", stripped" in run(["file", str(path)]).stdout, path.name
        assert ".comment" not in run(["readelf", "-S", "-W", str(path)]).stdout, path.name
        data = path.read_bytes()
        for folder in build_dirs:
            assert str(folder).encode() not in data, f"{folder} in {path.name}"


def tree(root: Path) -> dict[str, str]:
    """Every file and link below root: relative path -> kind (and link target)."""
    found = {}
    for path in root.rglob("*"):
        rel = str(path.relative_to(root))
        if path.is_symlink():
            found[rel] = "link " + os.readlink(path)
        elif path.is_file():
            found[rel] = "file"
    return found
