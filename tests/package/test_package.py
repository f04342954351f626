"""The Debian package made by `cpack -G DEB`: lintian, the desktop entry and
AppStream checks, the install layout, hardened binaries, the same files as
`cmake --install --strip`, and the unpacked program running on a private
desktop from another working folder.

Needs PIKORA_BUILD_DIR (a built, configured tree) and PIKORA_BIN (its program,
for the harness)."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import PIL.Image
import pytest

import clockdriver as cd
from packagecheck import DATA_DIR, PROGRAM_DIR, check_binaries, elves, run, tree

BUILD = Path(os.environ.get("PIKORA_BUILD_DIR", "build")).resolve()
SOURCE = Path(__file__).resolve().parents[2]
VERSION = re.search(r"project\(pikora VERSION (\S+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
# The folders only pikora puts files in, which the README's uninstall removes.
OWN_FOLDERS = (PROGRAM_DIR, DATA_DIR, "usr/share/doc/pikora")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
DECLARED = ("fonts-ipafont-gothic", "qt6-translations-l10n")


class Package:
    """The package, made once for every test of this file, and unpacked."""
    tmp = deb = root = None


@pytest.fixture(scope="module", autouse=True)
def package(tmp_path_factory):
    """cpack's package, made and unpacked once for the file."""
    Package.tmp = tmp_path_factory.mktemp("pikora-package")
    made = run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B",
                str(Package.tmp / "out")])
    assert made.returncode == 0, f"cpack failed:\n{made.stdout}\n{made.stderr}"
    Package.deb = next((Package.tmp / "out").glob("pikora_*.deb"))
    Package.root = Package.tmp / "unpacked"
    subprocess.run(["dpkg-deb", "-x", str(Package.deb), str(Package.root)], check=True)
    yield Package
    shutil.rmtree(Package.tmp, ignore_errors=True)


def field(name):
    return run(["dpkg-deb", "-f", str(Package.deb), name]).stdout.strip()


class TestPackage:
    @pytest.fixture(autouse=True)
    def _package(self, package):
        self.tmp, self.deb, self.root = package.tmp, package.deb, package.root

    def test_lintian_reports_no_error_or_warning(self):
        r = run(["lintian", "--fail-on", "error,warning", "--display-info", "--pedantic", str(self.deb)])
        assert r.returncode == 0, r.stdout + r.stderr
        assert [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")] == []

    def test_desktop_entry_and_metainfo_validate(self):
        share = self.root / "usr/share"
        entry = run(["desktop-file-validate", str(share / "applications/pikora.desktop")])
        assert (entry.returncode, entry.stdout) == (0, "")
        # Offline: the validator fetches nothing.
        for metainfo in (share / "metainfo").glob("*.metainfo.xml"):
            r = run(["appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo)])
            assert r.returncode == 0, r.stdout + r.stderr
            assert not re.search(r"(?m)^[EW]:", r.stdout), r.stdout
        assert list((share / "metainfo").glob("*.metainfo.xml")), "no metainfo file"

    def test_control_fields(self):
        assert field("Package") == "pikora"
        assert re.search(rf"^{re.escape(VERSION)}-\d+$", field("Version"))
        assert field("Section") == "x11"
        assert re.search(r"^.+ <[^@ ]+@[^@ ]+>$", field("Maintainer"))
        summary, *long_lines = field("Description").splitlines()
        assert (summary and len(long_lines) >= 2), field("Description")
        depends = [d.strip().split(" ")[0] for d in field("Depends").split(",")]
        for package in DECLARED + ("libqt6widgets6", "libxcb1", "libc6", "libsndfile1", "libpulse0", "libasound2",
                                   "libpng16-16"):
            assert package in depends
        # Sound goes through libsndfile, libpulse and ALSA alone: no Qt Multimedia,
        # FFmpeg nor GStreamer.
        assert [d for d in depends if re.match(r"libqt6multimedia|libav|libsw|libgst|gstreamer", d)] == []
        assert field("Recommends") == "pipewire-pulse | pulseaudio, qt6-wayland"

    def test_install_layout(self):
        """The executables in the program folder, the files they read in the
        data folder."""
        assert sorted(p.name for p in (self.root / PROGRAM_DIR).iterdir()) == ["pikora", "pikora-media"]
        assert [p.name for p in elves(self.root / PROGRAM_DIR)] == ["pikora", "pikora-media"]
        data = self.root / DATA_DIR
        assert sorted(p.name for p in data.iterdir()) == ["NUVARI.HLP", "pikora-alarm.wav"]
        assert (data / "pikora-alarm.wav").read_bytes()[:4] == b"RIFF"
        assert (data / "NUVARI.HLP").read_bytes() == (SOURCE / "resources/NUVARI.HLP").read_bytes()

    def test_binaries_are_hardened_stripped_and_free_of_build_paths(self):
        check_binaries(elves(self.root / PROGRAM_DIR), [BUILD, SOURCE])

    def test_compressed_with_xz(self):
        members = run(["ar", "t", str(self.deb)]).stdout.split()
        assert "data.tar.xz" in members, members

    def test_documents_where_debian_puts_them(self):
        doc = self.root / "usr/share/doc/pikora"
        assert "SPDX-License-Identifier: MIT" in (doc / "copyright").read_text()
        changelog = run(["zcat", str(doc / "changelog.Debian.gz")]).stdout
        assert changelog.startswith(f"pikora ({field('Version')}) "), changelog
        upstream = run(["zcat", str(doc / "changelog.gz")]).stdout
        assert upstream.startswith(f"Pikora {VERSION} "), upstream
        page = run(["man", "--warnings", "-l", "-Tutf8", str(self.root / "usr/share/man/man1/pikora.1.gz")],
                   env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
        assert page.stderr == ""
        for text in ("--autostart", "--version", "XDG_CONFIG_HOME", "DISPLAY", "QT_QPA_PLATFORM",
                     "XDG_RUNTIME_DIR", "Pikora.ini", "autostart/pikora.desktop"):
            assert text in re.sub(".\b", "", page.stdout).replace("\u2010", "-")

    def test_icons_have_the_size_of_their_folder(self, subtests):
        icons = self.root / "usr/share/icons/hicolor"
        for size in ICON_SIZES:
            with subtests.test(size=size):
                with PIL.Image.open(icons / f"{size}x{size}/apps/pikora.png") as icon:
                    assert (icon.format, icon.size) == ("PNG", (size, size))
        assert b"<svg" in (icons / "scalable/apps/pikora.svg").read_bytes()

    def test_cmake_install_puts_the_same_files_and_lists_them_all(self):
        dest = self.tmp / "installed"
        r = run(["cmake", "--install", str(BUILD), "--prefix", "/usr", "--strip"],
                env={**os.environ, "DESTDIR": str(dest)})
        assert r.returncode == 0, r.stderr
        installed = tree(dest)
        assert installed == tree(self.root)
        assert installed.get("usr/bin/pikora") == f"link ../{PROGRAM_DIR.split('/', 1)[1]}/pikora"
        for path in elves(dest / PROGRAM_DIR):
            assert ", stripped" in run(["file", str(path)]).stdout, path.name
        manifest = {str(Path(line).relative_to("/")) for line in
                    (BUILD / "install_manifest.txt").read_text().splitlines() if line}
        assert manifest == set(installed)
        # The README's uninstall: the listed files, then pikora's own folders.
        for name in manifest:
            (dest / name).unlink()
        for folder in OWN_FOLDERS:
            (dest / folder).rmdir()
        assert [str(p) for p in dest.rglob("*") if not p.is_dir() or "pikora" in p.name] == []


class TestUnpackedProgram:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_runs_from_another_folder_and_finds_its_data_folder(self, desktop):
        h = desktop
        elsewhere = h.tmp / "elsewhere"
        elsewhere.mkdir()
        program = Package.root / "usr/bin/pikora"
        version = run([str(program), "--version"], cwd=elsewhere)
        assert (version.returncode, version.stdout) == (0, f"pikora {VERSION}\n")
        assert field("Version").startswith(VERSION + "-")

        focus = cd.FocusWatcher(h)
        clock = h.start_pikora(program_dir=program.parent, cwd=elsewhere)
        wid = h.find_window(pid=clock.pid, cls="pikora")
        assert h.window_geometry(wid).size == cd.BIG_SIZE
        h.wait_tray_icons(1, pid=clock.pid)
        cd.choose(h, focus, clock.pid, wid, "ﾍﾙﾌﾟ")
        help_window = h.find_window(pid=clock.pid, name_regex="ヘルプ")
        assert sorted(h.windows(pid=clock.pid)) == sorted([wid, help_window]), \
            "a message box came instead of the help alone"
        # The alarm dialog opens in the program folder, the data folder, with the alarm sound.
        cd.choose(h, focus, clock.pid, wid, "アラームの設定")
        h.find_window(pid=clock.pid, name_regex="アラームの設定")
        assert cd.accessible(h, clock.pid, "list item", name="pikora-alarm.wav")
        assert clock.alive()
