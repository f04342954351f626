"""The install size of bench/run --install-size: what ``apt-get install
./pikora_*.deb`` adds to a clean Debian 12 system, with and without the
package's recommends.

The package is made with cpack from the build tree of the pikora under test.
The clean system is made with debootstrap (its minimal variant, as a
container image has it) in a folder (or taken from
--install-root, made there on the first run and kept), with this machine's apt
sources, and apt answers in a chroot: its summary gives the packages and the
megabytes it would add, its simulation the packages it would install.
Needs root, debootstrap and the Debian mirror that apt uses here.
"""

from __future__ import annotations

import re
import shutil
import subprocess
from pathlib import Path
from typing import Optional

SUITE = "bookworm"
MIRROR = "http://deb.debian.org/debian"
# What the sound used to pull in: Qt Multimedia, FFmpeg's libraries and GStreamer.
MEDIA_STACK = re.compile(r"^(libqt6multimedia|libavcodec|libavformat|libavutil|libavfilter|libswresample|"
                         r"libswscale|libpostproc|libgstreamer|gstreamer1\.0-)")
SOUND_SERVERS = ("pipewire-pulse", "pulseaudio")
# Targets: the size without recommends measured when the sound moved from
# GStreamer to libsndfile, libpulse and ALSA (105 packages, 307 MB), with some room.
PACKAGES_MAX = 115
MB_MAX = 320


class InstallSizeError(RuntimeError):
    """The clean system or the package could not be made."""


def run(argv: list[str], **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(argv, capture_output=True, text=True, timeout=1800, **kwargs)


def build_tree(binary: Path) -> Path:
    for parent in binary.resolve().parents:
        if (parent / "CPackConfig.cmake").exists():
            return parent
    raise InstallSizeError(f"{binary} is not in a configured build tree (no CPackConfig.cmake)")


def make_package(binary: Path, out: Path) -> Path:
    made = run(["cpack", "-G", "DEB", "--config", str(build_tree(binary) / "CPackConfig.cmake"), "-B", str(out)])
    debs = sorted(out.glob("pikora_*.deb"))
    if made.returncode != 0 or not debs:
        raise InstallSizeError(f"cpack failed:\n{made.stdout[-2000:]}{made.stderr[-2000:]}")
    return debs[0]


def clean_system(root: Path, log) -> Path:
    """A clean bookworm system in root, made unless it is there already."""
    if (root / "var/lib/dpkg/status").exists():
        return root
    if not shutil.which("debootstrap"):
        raise InstallSizeError("no debootstrap: apt-get install debootstrap")
    log(f"  debootstrap {SUITE} into {root} (a few minutes) ...")
    made = run(["debootstrap", "--variant=minbase", SUITE, str(root), MIRROR])
    if made.returncode != 0:
        raise InstallSizeError(f"debootstrap failed:\n{made.stdout[-2000:]}{made.stderr[-2000:]}")
    # This machine's apt sources (the point release and security updates it uses).
    for sources in [Path("/etc/apt/sources.list"), *Path("/etc/apt/sources.list.d").glob("*.sources"),
                    *Path("/etc/apt/sources.list.d").glob("*.list")]:
        if sources.is_file():
            target = root / sources.relative_to("/")
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(sources, target)
    shutil.copy2("/etc/resolv.conf", root / "etc/resolv.conf")
    updated = run(["chroot", str(root), "apt-get", "update"])
    if updated.returncode != 0:
        raise InstallSizeError(f"apt-get update in {root} failed:\n{updated.stderr[-2000:]}")
    return root


def apt_answer(root: Path, deb: str, recommends: bool) -> dict:
    """The packages and megabytes that installing deb would add."""
    options = [] if recommends else ["--no-install-recommends"]
    env = {"DEBIAN_FRONTEND": "noninteractive", "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C"}
    summary = run(["chroot", str(root), "apt-get", "install", "--assume-no", *options, deb], env=env)
    simulated = run(["chroot", str(root), "apt-get", "install", "-s", *options, deb], env=env)
    count = re.search(r"(\d+) newly installed", summary.stdout)
    size = re.search(r"After this operation, ([\d.,]+) ([kMG])B of additional disk space", summary.stdout)
    if not count or not size or simulated.returncode != 0:
        raise InstallSizeError(f"apt-get could not plan the install:\n{summary.stdout[-2000:]}"
                               f"{summary.stderr[-2000:]}{simulated.stderr[-2000:]}")
    unit = {"k": 1e-3, "M": 1.0, "G": 1e3}[size.group(2)]
    installed = re.findall(r"^Inst (\S+)", simulated.stdout, re.M)
    return {"packages": int(count.group(1)), "mb": float(size.group(1).replace(",", "")) * unit,
            "media_stack": sorted(p for p in installed if MEDIA_STACK.match(p)),
            "sound_servers": sorted(p for p in installed if p in SOUND_SERVERS)}


def measure(binary: Path, tmp: Path, root: Optional[Path], log) -> dict:
    deb = make_package(binary, tmp / "package")
    system = clean_system(root or tmp / "clean-system", log)
    inside = system / "tmp" / deb.name
    shutil.copy2(deb, inside)
    try:
        return {"deb": deb.name, "root": str(system),
                "without recommends": apt_answer(system, f"/tmp/{deb.name}", recommends=False),
                "with recommends": apt_answer(system, f"/tmp/{deb.name}", recommends=True)}
    finally:
        inside.unlink()
        if root is None:
            shutil.rmtree(system, ignore_errors=True)


def report(install: dict) -> bool:
    """Print the figures and the targets; whether every target is met."""
    print(f"\ninstall size of {install['deb']} in a clean Debian 12 system ({install['root']}):")
    print(f"  {'':22}{'packages':>10}{'MB':>8}  {'sound server':16}Qt Multimedia, FFmpeg, GStreamer")
    for mode in ("without recommends", "with recommends"):
        m = install[mode]
        print(f"  {mode:22}{m['packages']:>10}{m['mb']:>8.0f}  {', '.join(m['sound_servers']) or '-':16}"
              f"{', '.join(m['media_stack']) or '-'}")
    bare, full = install["without recommends"], install["with recommends"]
    results = [
        (bare["mb"] <= MB_MAX and bare["packages"] <= PACKAGES_MAX,
         f"install without recommends: {bare['packages']} packages <= {PACKAGES_MAX}, "
         f"{bare['mb']:.0f} MB <= {MB_MAX}"),
        (not bare["media_stack"],
         f"no Qt Multimedia, FFmpeg nor GStreamer without recommends: {', '.join(bare['media_stack']) or 'none'}"),
        (bool(full["sound_servers"]),
         f"a sound server comes with the recommends: {', '.join(full['sound_servers']) or 'none'}"),
    ]
    print("\ninstall size targets:")
    for ok, text in results:
        print(f"  {'PASS' if ok else 'MISS'}  {text}")
    return all(ok for ok, _ in results)
