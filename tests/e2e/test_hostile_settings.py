"""The real clock on hostile settings files and leftovers beside them: no
crash, no freeze, no lost or oversized file."""

import pytest

import clockdriver as cd
import settingscorpus as corpus


class TestHostileSettings:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_hostile_files(self, desktop, subtests):
        h = desktop
        folder = h.settings_path.parent
        leftovers = {
            # QSettings' lock, as a killed writer left it: never waited on.
            "empty QSettings lock": {"Pikora.ini.lock": b""},
            # Another program's file and the first release's temporary file: not ours to remove.
            "files of others": {"Pikora.ini.backup": b"x", "Pikora.ini.Ab12Cd": b"y"},
            "our own leftover": {".Pikora.ini.0a1b2c3d.pikora-new": b"[DspPoint]\nWidth=1\n"},
        }
        files = {
            "nested variants": corpus.nested_variants(),
            "huge allocation in every key": corpus.every_key(corpus.BAD_VALUES[0]),
            "random bytes": corpus.random_bytes(1),
            "random bytes, another seed": corpus.random_bytes(2),
        }
        for name, contents in files.items():
            with subtests.test(file=name):
                corpus.assert_survives(h, contents)
        for name, beside in leftovers.items():
            with subtests.test(leftover=name):
                for file, data in beside.items():
                    (folder / file).write_bytes(data)
                corpus.assert_survives(h, b"[Other]\nx=1\n")
                for file in beside:
                    (folder / file).unlink(missing_ok=True)
        with subtests.test(leftover="a folder as QSettings' lock"):
            (folder / "Pikora.ini.lock").mkdir()
            corpus.assert_survives(h, b"")
            (folder / "Pikora.ini.lock").rmdir()
        for name, contents, kept in corpus.KEPT_LINES:
            with subtests.test(lines=name):
                h.settings_path.parent.mkdir(parents=True, exist_ok=True)
                h.settings_path.write_bytes(contents)
                before = corpus.unwritten(h.settings())
                corpus.assert_survives(h, contents)
                written = h.settings_path.read_bytes()
                assert kept in written, written
                # QSettings reads what the clock wrote, and every other key as before.
                assert h.settings()["DspPoint"]["Height"] == cd.SMALL_TWIPS["Height"]
                assert corpus.unwritten(h.settings()) == before
