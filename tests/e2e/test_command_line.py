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
OPENBOX_AUTOSTART = next((p for p in ("/usr/lib/x86_64-linux-gnu/openbox-xdg-autostart",
                                      shutil.which("openbox-xdg-autostart") or "") if p and os.access(p, os.X_OK)),
                         None)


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


class Folders:
    """A test's own folders and environment, and the program run in them."""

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
        # System-wide folders of the test's own: never the host's /etc/xdg.
        self.system = [self.tmp / "system1", self.tmp / "system2"]
        self.env.update({"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.config),
                         "XDG_CONFIG_DIRS": ":".join(map(str, self.system)),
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


class TestCommandLine(Folders):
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



def entry_text(*lines: str) -> str:
    return "\n".join(["[Desktop Entry]", "Type=Application", "Name=Pikora", *lines, ""])


STARTS = "Exec=/bin/true"


class TestAutostartAsSessionsReadIt(Folders):
    """The state --autostart reports, and what --autostart on/off leave,
    against what openbox's xdg-autostart (the XDG autostart rules as PyXDG
    reads them) starts from the same folders."""

    @pytest.fixture(autouse=True)
    def _tools(self, _folders):
        if OPENBOX_AUTOSTART is None:
            pytest.skip("openbox-xdg-autostart (openbox, python3-xdg) is not installed")
        self.bin = self.tmp / "bin"
        self.bin.mkdir()
        (self.bin / "tool").write_text("#!/bin/sh\n")
        (self.bin / "tool").chmod(0o755)
        (self.bin / "plain-file").write_text("not a program\n")
        self.env["PATH"] = f"{self.bin}:/usr/bin:/bin"

    def place(self, where: Path, text: str):
        where.parent.mkdir(parents=True, exist_ok=True)
        where.write_text(text)

    def clear(self):
        for folder in (self.config, *self.system):
            shutil.rmtree(folder, ignore_errors=True)

    def openbox_starts(self, desktops=()) -> str | None:
        """The pikora entry openbox's xdg-autostart starts, or None."""
        r = subprocess.run(["/usr/bin/python3", OPENBOX_AUTOSTART, "--list", *desktops], env=self.env,
                           capture_output=True, text=True, timeout=60)
        assert r.returncode == 0, r.stderr
        for block in r.stdout.split("\n\n"):
            found = re.search(r"^\t  File: (.*/pikora\.desktop)$", block, re.M)
            if found:
                return found.group(1) if block.startswith("[*]") else None
        return None

    def pikora_starts(self, desktops=()) -> str | None:
        """The entry --autostart says the clock starts from, or None."""
        r = self.run_pikora("--autostart", XDG_CURRENT_DESKTOP=":".join(desktops) or None)
        assert (r.returncode, r.stderr) == (0, "")
        found = re.search(r"Pikora starts at login \((.*)\)$", r.stdout.strip())
        assert found or "Pikora does not start at login" in r.stdout, r.stdout
        return found.group(1) if found else None

    def test_state_of_entries(self, subtests):
        user = self.config / ENTRY
        first, second = (folder / ENTRY for folder in self.system)
        # (case, {file: text}, session's desktops, entry pikora reports starting, openbox differs)
        cases = [
            ("no entry", {}, (), None, False),
            ("the user's entry", {user: entry_text(STARTS)}, (), user, False),
            ("Hidden=true", {user: entry_text(STARTS, "Hidden=true")}, (), None, False),
            ("Hidden=True", {user: entry_text(STARTS, "Hidden=True")}, (), None, False),
            ("Hidden=false", {user: entry_text(STARTS, "Hidden=false")}, (), user, False),
            ("Hidden in another group", {user: entry_text(STARTS) + "[Desktop Action x]\nHidden=true\n"},
             (), user, False),
            ("no Exec", {user: entry_text()}, (), None, False),
            ("TryExec missing", {user: entry_text(STARTS, f"TryExec={self.tmp}/missing")}, (), None, False),
            ("TryExec not executable", {user: entry_text(STARTS, f"TryExec={self.bin}/plain-file")}, (), None,
             False),
            ("TryExec absolute", {user: entry_text(STARTS, f"TryExec={self.bin}/tool")}, (), user, False),
            ("TryExec on PATH", {user: entry_text(STARTS, "TryExec=tool")}, (), user, False),
            ("TryExec not on PATH", {user: entry_text(STARTS, "TryExec=no-such-tool")}, (), None, False),
            ("system-wide only", {first: entry_text(STARTS)}, (), first, False),
            ("in the second system folder", {second: entry_text(STARTS)}, (), second, False),
            ("the first system folder wins", {first: entry_text(STARTS, "Hidden=true"), second: entry_text(STARTS)},
             (), None, False),
            ("the user's hiding entry over a system-wide one",
             {user: entry_text(STARTS, "Hidden=true"), first: entry_text(STARTS)}, (), None, False),
            ("the user's entry over a hidden system-wide one",
             {user: entry_text(STARTS), first: entry_text(STARTS, "Hidden=true")}, (), user, False),
            # GNOME's own key, which gnome-session and xfce4-session honour and openbox does not.
            ("X-GNOME-Autostart-enabled=false", {user: entry_text(STARTS, "X-GNOME-Autostart-enabled=false")},
             (), None, True),
            ("OnlyShowIn another desktop", {user: entry_text(STARTS, "OnlyShowIn=GNOME;")}, ("LXDE",), None, False),
            ("OnlyShowIn this desktop", {user: entry_text(STARTS, "OnlyShowIn=GNOME;LXDE;")}, ("LXDE",), user,
             False),
            ("OnlyShowIn, no desktop named", {user: entry_text(STARTS, "OnlyShowIn=LXDE;")}, (), None, False),
            ("NotShowIn this desktop", {user: entry_text(STARTS, "NotShowIn=LXDE;")}, ("LXDE",), None, False),
            ("NotShowIn another desktop", {user: entry_text(STARTS, "NotShowIn=KDE;")}, ("LXDE",), user, False),
        ]
        for case, files, desktops, starts, openbox_differs in cases:
            with subtests.test(case=case):
                self.clear()
                for path, text in files.items():
                    self.place(path, text)
                said = self.pikora_starts(desktops)
                assert said == (str(starts) if starts else None)
                if openbox_differs:
                    assert self.openbox_starts(desktops) == str(user)
                else:
                    assert self.openbox_starts(desktops) == said

    def test_on_and_off_over_other_entries(self, subtests):
        user = self.config / ENTRY
        system = self.system[0] / ENTRY
        # (case, {file: text} before, option, the user's entry afterwards: None, "starts" or "hides",
        #  started afterwards)
        cases = [
            ("off over a system-wide entry", {system: entry_text(STARTS)}, "off", "hides", False),
            ("off over the user's and a system-wide entry",
             {user: entry_text(STARTS), system: entry_text(STARTS)}, "off", "hides", False),
            ("off over a hidden system-wide entry", {user: entry_text(STARTS),
                                                     system: entry_text(STARTS, "Hidden=true")}, "off", None, False),
            ("off over the user's entry alone", {user: entry_text(STARTS)}, "off", None, False),
            ("on over the user's hiding entry", {user: entry_text(STARTS, "Hidden=true")}, "on", "starts", True),
            ("on over a disabled entry", {user: entry_text(STARTS, "X-GNOME-Autostart-enabled=false")}, "on",
             "starts", True),
            ("on over a hidden system-wide entry", {system: entry_text(STARTS, "Hidden=true")}, "on", "starts",
             True),
        ]
        for case, files, option, left, started in cases:
            with subtests.test(case=case):
                self.clear()
                for path, text in files.items():
                    self.place(path, text)
                r = self.run_pikora("--autostart", option)
                assert (r.returncode, r.stderr) == (0, "")
                if left is None:
                    assert not user.exists()
                else:
                    entry = self.read_entry(user)
                    assert entry.get("Hidden", "false") == ("true" if left == "hides" else "false")
                    assert exec_argv(entry["Exec"]) == [str(Path(PROGRAM).resolve())]
                    check = subprocess.run(["desktop-file-validate", str(user)], capture_output=True, text=True)
                    assert (check.returncode, check.stdout) == (0, ""), check.stdout
                for path, text in files.items():
                    if path != user:
                        assert path.read_text() == text, "a system-wide entry was changed"
                expected = str(user) if started else None
                assert (self.pikora_starts(), self.openbox_starts()) == (expected, expected)

    def test_fifo_as_the_entry_is_not_read(self):
        """A FIFO where the user's entry belongs would block a reader: the
        state is told at once, as an entry that does not start."""
        user = self.config / ENTRY
        user.parent.mkdir(parents=True)
        os.mkfifo(user)
        self.place(self.system[0] / ENTRY, entry_text(STARTS))
        assert self.pikora_starts() is None

    def test_entry_of_the_program_on_path_runs_it_by_name(self):
        """The pikora found on PATH is this program (as the installed one is):
        the entry runs "pikora" from PATH, so that it outlives a move of the
        executable; sessions find it through TryExec."""
        self.env["PATH"] = f"{Path(PROGRAM).resolve().parent}:/usr/bin:/bin"
        r = self.run_pikora("--autostart", "on", program="pikora")
        assert r.returncode == 0, r.stderr
        entry = self.read_entry(self.config / ENTRY)
        assert (exec_argv(entry["Exec"]), entry["TryExec"]) == (["pikora"], "pikora")
        assert self.pikora_starts() == self.openbox_starts() == str(self.config / ENTRY)
        self.env["PATH"] = f"{self.bin}:/usr/bin:/bin"
        assert self.openbox_starts() is None, "started although no pikora is on PATH"
        assert self.pikora_starts() is None
