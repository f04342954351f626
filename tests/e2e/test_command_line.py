"""The program's own options: exit statuses, output, and the autostart entry
under a temporary XDG_CONFIG_HOME.  No display exists for these runs, so an
option that started a clock or opened a display would fail."""

import configparser
import os
import re
import shutil
import subprocess
import unicodedata
from pathlib import Path

import pytest

PROGRAM = os.path.abspath(os.environ.get("PIKORA_BIN", "build/program/pikora"))
SOURCE = Path(__file__).resolve().parents[2]
VERSION = re.search(r"project\(pikora VERSION (\S+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
SCREEN_LINES, SCREEN_COLUMNS = 24, 80
ENTRY = Path("autostart") / "pikora.desktop"


def columns(line: str) -> int:
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def desktop_value(raw: str) -> str:
    """A desktop entry string value with its escapes undone."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(0)), raw)


def exec_argv(raw: str) -> list[str]:
    """The arguments of an Exec key as the desktop entry rules split them
    (no field codes expected): inside double quotes a backslash escapes
    " ` $ and itself."""
    text = desktop_value(raw).replace("%%", "%")
    args, current, quoted, i = [], None, False, 0
    while i < len(text):
        c = text[i]
        if quoted and c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
            current += text[i + 1]
            i += 1
        elif c == '"':
            quoted = not quoted
            current = current or ""
        elif c == " " and not quoted:
            if current is not None:
                args.append(current)
            current = None
        else:
            current = (current or "") + c
        i += 1
    if current is not None:
        args.append(current)
    return args


class TestCommandLine:
    @pytest.fixture(autouse=True)
    def _folders(self, tmp_path):
        """A home, a configuration folder and a working folder of the test's own."""
        self.tmp = tmp_path
        self.home = self.tmp / "home"
        self.config = self.tmp / "config"
        self.work = self.tmp / "work"
        for folder in (self.home, self.config, self.work):
            folder.mkdir()
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DISPLAY", "WAYLAND_", "QT_", "XDG_"))}
        self.env.update({"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.config),
                         "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})

    def run_pikora(self, *args, program=PROGRAM, **env):
        full_env = dict(self.env)
        for key, value in env.items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
        return subprocess.run([program, *args], cwd=self.work, env=full_env, capture_output=True,
                              text=True, timeout=60)

    def files(self):
        return sorted(str(p.relative_to(self.tmp)) for p in self.tmp.rglob("*") if not p.is_dir())

    def read_entry(self, path):
        parser = configparser.ConfigParser(interpolation=None, strict=True)
        parser.optionxform = str
        parser.read(path, encoding="utf-8")
        return parser["Desktop Entry"]

    def test_options_that_end_at_once(self, subtests):
        on_one_screen = re.compile(r"Usage: pikora.*--autostart on.*--autostart off.*--help.*--version",
                                   re.S)
        # (arguments, exit status, stdout pattern, stderr pattern)
        cases = [
            (["--help"], 0, on_one_screen, r"^$"),
            (["-h"], 0, on_one_screen, r"^$"),
            (["--version"], 0, rf"^pikora {re.escape(VERSION)}\n$", r"^$"),
            (["-v"], 0, rf"^pikora {re.escape(VERSION)}\n$", r"^$"),
            (["--bogus"], 2, r"^$", r"--bogus.*\n.*--help"),
            (["file.txt"], 2, r"^$", r"file\.txt"),
            (["--autostart", "maybe"], 2, r"^$", r"--autostart maybe"),
            (["--autostart=yes"], 2, r"^$", r"--autostart=yes"),
            (["--help", "--version"], 2, r"^$", r"--version"),
            (["-platform"], 2, r"^$", r"-platform"),
            (["-platform", "xcb", "--version"], 0, rf"^pikora {re.escape(VERSION)}\n$", r"^$"),
        ]
        for args, status, out, err in cases:
            with subtests.test(args=args):
                before = self.files()
                r = self.run_pikora(*args)
                assert r.returncode == status, r.stderr
                assert re.search(out, r.stdout)
                assert re.search(err, r.stderr)
                assert self.files() == before, "a file was written"

    def test_help_fits_one_screen(self):
        lines = self.run_pikora("--help").stdout.splitlines()
        assert len(lines) <= SCREEN_LINES - 1
        assert any(re.search(r"[\u3040-\u30ff]", line) for line in lines), "no Japanese"
        for line in lines:
            assert columns(line) <= SCREEN_COLUMNS, line

    def test_autostart_on_off_and_status(self, subtests):
        entry = self.config / ENTRY
        off = "Pikora does not start at login"
        # (arguments, entry afterwards, the one line printed)
        steps = [
            (["--autostart"], False, off),
            (["--autostart", "on"], True, f"Pikora starts at login ({entry})"),
            (["--autostart"], True, f"Pikora starts at login ({entry})"),
            (["--autostart=on"], True, f"Pikora starts at login ({entry})"),
            (["--autostart", "off"], False, off),
            (["--autostart=off"], False, off),
            (["--autostart"], False, off),
        ]
        for args, exists, line in steps:
            with subtests.test(args=args):
                r = self.run_pikora(*args)
                assert r.returncode == 0, r.stderr
                assert r.stderr == ""
                assert len(r.stdout.splitlines()) == 1, r.stdout
                assert line in r.stdout
                assert entry.exists() == exists
                expected = [str(entry.relative_to(self.tmp))] if exists else []
                assert self.files() == expected, "nothing but the entry may be written"

    def test_entry_starts_this_program_wherever_it_lies(self, subtests):
        plain = Path(PROGRAM).resolve()
        odd_folder = self.tmp / 'odd $HOME `x` "q" \\ 100% dir'
        odd_folder.mkdir()
        odd = odd_folder / "pikora"
        shutil.copy2(plain, odd)
        for program in (plain, odd):
            with subtests.test(program=str(program)):
                r = self.run_pikora("--autostart", "on", program=str(program))
                assert r.returncode == 0, r.stderr
                path = self.config / ENTRY
                entry = self.read_entry(path)
                assert entry["Type"] == "Application"
                assert exec_argv(entry["Exec"]) == [str(program)]
                assert desktop_value(entry["TryExec"]) == str(program)
                assert entry["Name[ja]"] == "ピコラ"
                check = subprocess.run(["desktop-file-validate", str(path)], capture_output=True,
                                       text=True)
                assert (check.returncode, check.stdout) == (0, ""), check.stdout

    def test_where_the_entry_goes(self, subtests):
        home_entry = self.home / ".config" / ENTRY
        # (XDG_CONFIG_HOME, where the entry is written)
        cases = [
            (str(self.config), self.config / ENTRY),
            (None, home_entry),
            ("", home_entry),
            ("relative/config", home_entry),  # a relative XDG_CONFIG_HOME is ignored
        ]
        for config, written in cases:
            with subtests.test(XDG_CONFIG_HOME=config):
                r = self.run_pikora("--autostart", "on", XDG_CONFIG_HOME=config)
                assert r.returncode == 0, r.stderr
                assert self.files() == [str(written.relative_to(self.tmp))]
                r = self.run_pikora("--autostart", "off", XDG_CONFIG_HOME=config)
                assert r.returncode == 0, r.stderr
                assert self.files() == []

    def test_entry_that_cannot_be_written_or_removed_is_told(self):
        # A file where the autostart folder belongs: neither root nor anyone can write below it.
        (self.config / "autostart").write_text("not a folder")
        r = self.run_pikora("--autostart", "on")
        assert r.returncode == 1
        assert r.stdout == ""
        assert "could not write the autostart entry" in r.stderr
        assert len(r.stderr.splitlines()) == 1, r.stderr
        # A folder where the entry belongs cannot be removed as a file.
        (self.config / "autostart").unlink()
        (self.config / ENTRY).mkdir(parents=True)
        (self.config / ENTRY / "inside").write_text("x")
        r = self.run_pikora("--autostart", "off")
        assert r.returncode == 1
        assert r.stdout == ""
        assert "could not remove the autostart entry" in r.stderr
        assert (self.config / ENTRY / "inside").exists()

    def test_no_home_is_told(self):
        r = self.run_pikora("--autostart", "on", HOME=None, XDG_CONFIG_HOME=None)
        assert r.returncode == 1
        assert "HOME" in r.stderr
        assert self.files() == []

