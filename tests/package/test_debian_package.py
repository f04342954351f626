"""The debian/ source package: `dpkg-buildpackage -b` in copies of the
source outside the tree builds pikora and pikora-dbgsym lintian-clean, with
hardened binaries and no build folder in them, byte for byte the same from
two folders (SOURCE_DATE_EPOCH comes from debian/changelog), the same files
as the CPack package, and the autopkgtest's script runs the unpacked clock.

Needs PIKORA_BUILD_DIR (a built, configured tree, for CPack's package)."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from packagecheck import DATA_DIR, PROGRAM_DIR, check_binaries, elves, run, tree

BUILD = Path(os.environ.get("PIKORA_BUILD_DIR", "build")).resolve()
SOURCE = Path(__file__).resolve().parents[2]

pytestmark = pytest.mark.skipif(shutil.which("dh") is None or shutil.which("dpkg-buildpackage") is None,
                                reason="debhelper (dh) or dpkg-dev is not installed")


def copy_source(dest: Path):
    """The source as a checkout has it: no build folders, no git data."""
    def ignore(folder, names):
        top = Path(folder) == SOURCE
        return [n for n in names if n in (".git", "__pycache__") or n.endswith(".pyc")
                or (top and n.startswith(("build", "obj-")))
                or (Path(folder) == SOURCE / "bench" and n == "results")]
    shutil.copytree(SOURCE, dest, ignore=ignore, symlinks=True)


class Built:
    """The packages, built once for every test of this file in two folders,
    and the first folder's unpacked: pikora in root, pikora-dbgsym in
    debug_root."""
    tmp = source = debs = other_debs = root = debug_root = None


def dpkg_buildpackage(sources: list[Path]) -> None:
    """Builds the packages of each source folder, side by side."""
    env = {**os.environ, "DEB_BUILD_OPTIONS": "parallel=3", "LC_ALL": "C.UTF-8"}
    env.pop("MAKEFLAGS", None)
    builds = []
    for source in sources:
        log = (source.parent / "build.log").open("w")
        builds.append((subprocess.Popen(["dpkg-buildpackage", "-b", "-us", "-uc"], cwd=source, env=env,
                                        stdout=log, stderr=subprocess.STDOUT), log, source))
    for process, log, source in builds:
        status = process.wait(timeout=500)
        log.close()
        assert status == 0, f"dpkg-buildpackage failed in {source}:\n" + \
            (source.parent / "build.log").read_text()[-8000:]


def debs(folder: Path) -> dict[str, Path]:
    return {p.name.split("_")[0]: p for p in folder.glob("*.deb")}


@pytest.fixture(scope="module", autouse=True)
def built(tmp_path_factory):
    Built.tmp = tmp_path_factory.mktemp("pikora-debian")
    Built.source = Built.tmp / "pikora-1.0"
    # Another name and depth: every build folder path differs.
    other = Built.tmp / "second" / "folder" / "pikora-source"
    for source in (Built.source, other):
        copy_source(source)
    dpkg_buildpackage([Built.source, other])
    Built.debs, Built.other_debs = debs(Built.tmp), debs(other.parent)
    Built.root, Built.debug_root = Built.tmp / "unpacked", Built.tmp / "unpacked-dbgsym"
    for package, root in (("pikora", Built.root), ("pikora-dbgsym", Built.debug_root)):
        subprocess.run(["dpkg-deb", "-x", str(Built.debs[package]), str(root)], check=True)
    yield Built
    shutil.rmtree(Built.tmp, ignore_errors=True)


def test_builds_in_two_folders_give_the_same_packages():
    assert sorted(Built.other_debs) == sorted(Built.debs)
    for package, deb in Built.debs.items():
        assert deb.read_bytes() == Built.other_debs[package].read_bytes(), package


def field(package, name):
    return run(["dpkg-deb", "-f", str(Built.debs[package]), name]).stdout.strip()


def test_builds_the_package_and_its_debug_symbols_lintian_clean():
    assert sorted(Built.debs) == ["pikora", "pikora-dbgsym"]
    changes = next(Built.tmp.glob("pikora_*_amd64.changes"))
    r = run(["lintian", "--fail-on", "error,warning", "--display-info", "--pedantic", str(changes)])
    assert r.returncode == 0, r.stdout + r.stderr
    assert [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")] == []


def test_control_fields():
    depends = [d.strip().split(" ")[0] for d in field("pikora", "Depends").split(",")]
    for package in ("fonts-ipafont-gothic", "qt6-translations-l10n", "libqt6widgets6", "libc6"):
        assert package in depends
    assert field("pikora", "Recommends") == "pipewire-pulse | pulseaudio, qt6-wayland"
    # Neither a public homepage nor a public repository exists.
    for name in ("Homepage", "Vcs-Git", "Vcs-Browser"):
        assert field("pikora", name) == ""
    assert field("pikora", "Version") == field("pikora-dbgsym", "Version")


def test_binaries_are_hardened_and_their_debug_files_match():
    binaries = elves(Built.root / PROGRAM_DIR)
    check_binaries(binaries, [Built.source, Built.tmp])
    debug = Built.debug_root / "usr/lib/debug"
    for path in binaries:
        build_id = re.search(r"Build ID: ([0-9a-f]+)", run(["readelf", "-n", str(path)]).stdout).group(1)
        assert (debug / f".build-id/{build_id[:2]}/{build_id[2:]}.debug").is_file(), path.name
    for path in debug.rglob("*"):
        if path.is_file():
            data = path.read_bytes()
            assert str(Built.source).encode() not in data and str(Built.tmp).encode() not in data, path


def test_same_files_as_the_cpack_package():
    out = Built.tmp / "cpack"
    made = run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(out)])
    assert made.returncode == 0, made.stdout + made.stderr
    cpack_root = Built.tmp / "cpack-unpacked"
    subprocess.run(["dpkg-deb", "-x", str(next(out.glob("pikora_*.deb"))), str(cpack_root)], check=True)
    assert tree(Built.root) == tree(cpack_root)
    for name in ("usr/share/doc/pikora/copyright", f"{DATA_DIR}/NUVARI.HLP",
                 "usr/share/lintian/overrides/pikora"):
        assert (Built.root / name).read_bytes() == (cpack_root / name).read_bytes(), name
    for name in ("changelog.gz", "changelog.Debian.gz"):
        unzipped = [run(["zcat", str(root / "usr/share/doc/pikora" / name)]).stdout for root in (Built.root, cpack_root)]
        assert unzipped[0] == unzipped[1], name


def test_autopkgtest_script_starts_the_unpacked_clock(tmp_path):
    control = (SOURCE / "debian/tests/control").read_text()
    test = re.search(r"^Tests: (\S+)$", control, re.M).group(1)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DISPLAY", "WAYLAND_", "XDG_", "QT_"))}
    env["PATH"] = f"{Built.root / 'usr/bin'}:{env['PATH']}"
    r = subprocess.run([str(SOURCE / "debian/tests" / test)], cwd=tmp_path, env=env, capture_output=True,
                       text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "the clock shows" in r.stdout
