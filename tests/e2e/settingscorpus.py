"""Hostile settings files for the end-to-end corpus: small generators, and the
check that the real clock survives each one."""

import random

import clockdriver as cd
import harness

KEYS = {
    "Alarm": ["Time", "FileName", "AlmSwitch"],
    "DspPoint": ["Left", "Top", "Height", "Width", "Temae"],
    "DspColor": ["FormBackColor", "Label1BackColor", "Label1ForeColor", "Label2BackColor", "Label2ForeColor"],
    "TFont": ["Bold", "Italic", "FontSize", "FontName"],
    "YFont": ["Bold", "Italic", "FontSize", "FontName"],
    "form": ["BackStyle", "BorderStyle"],
    "youbi": ["BackStyle", "BorderStyle"],
    "Form": ["Pic"],
}

# Values no key can use, as they stand in the file.
BAD_VALUES = [b"@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xf0)", b"@ByteArray(1740)", b"@Rect(1 2 3 4)",
              b"@Invalid()", b"12,34", "１７４０".encode(), b"1e999", b"0x10", b"NaN",
              b"99999999999999999999", b"1\\0", b"\"unclosed"]


# Files whose lines a write must keep byte for byte: (name, file, the bytes kept).
# An open quote holds the rest of the file; a write closes it at the end of the
# file, and every line is kept, Qt's typed values too.
KEPT_LINES = [
    ("tab before a section", b"\t[DspPoint]\nLeft=0\n", b"\t[DspPoint]\n"),
    ("blank before a key", b"[Alarm]\n AlmSwitch=0\n", b"[Alarm]\n AlmSwitch=0\n"),
    ("BOM before the first section", b"\xef\xbb\xbf[Other]\r\nx=1\r\n", b"\xef\xbb\xbf[Other]\r\nx=1\r\n"),
    ("quote never closed", b"[Alarm]\nTime=\"07:00:00\n[Other]\np=@Rect(1 2 3 4)\nq=1\n",
     b"[Other]\np=@Rect(1 2 3 4)\nq=1\n"),
    ("lone surrogate in the font name", b"[TFont]\nFontName=\\xD800\n", b"[TFont]\n"),
    # The quote holds the second picture as QSettings reads the file: no picture, before and after.
    ("quote holding a later picture", b'[Form]\nPic=\n[Extra]\nnote="unclosed\n[Form]\nPic=/p/blue.png\n',
     b'[Form]\nPic=\n[Extra]\nnote="unclosed\n[Form]\nPic=/p/blue.png\n"\n'),
    # Lines the write does not set stay as they are, where QSettings reads a list and a comment.
    ("comma in a font name", b"[TFont]\nFontName=Foo, Bar\nFontSize=12\n", b"FontName=Foo, Bar\nFontSize=12\n"),
    ("semicolon in a font name", b"[TFont]\nFontName=X;Y\nFontSize=12\n", b"FontName=X;Y\nFontSize=12\n"),
]

# The keys that the write of assert_survives (the size button) makes.
SIZE_KEYS = {("DspPoint", "Height"), ("DspPoint", "Width")}


def unwritten(sections: dict) -> dict:
    """The keys of a QSettings reading that the size button does not write."""
    return {(section, key): value for section, keys in sections.items() for key, value in keys.items()
            if (section, key) not in SIZE_KEYS}


def every_key(value: bytes) -> bytes:
    return b"".join(f"[{section}]\n".encode() + b"".join(f"{key}=".encode() + value + b"\n" for key in keys)
                    for section, keys in KEYS.items())


def nested_variants() -> bytes:
    nested = b"@Variant(" + b"\\0\\0\\0\\t" * 40000 + b")"
    return b"[DspPoint]\nWidth=" + nested + b"\n[TFont]\nFontName=" + nested + b"\n"


def random_bytes(seed: int, size: int = 1_024_000) -> bytes:
    return random.Random(seed).randbytes(size)


def assert_ticking(h, clock) -> None:
    """The time label goes on changing every second: the clock is not frozen."""
    last = cd.label_time(h, clock.pid)
    harness.wait_for(lambda: cd.label_time(h, clock.pid) != last, timeout=2,
                     message="the time label to change")


def assert_survives(h, contents: bytes) -> None:
    """Start-up on the file, then a write: the clock runs, the write is kept
    across a restart, the file stays within 1 MB and nothing is left beside it."""
    h.settings_path.parent.mkdir(parents=True, exist_ok=True)
    h.settings_path.write_bytes(contents)
    beside = sorted(p.name for p in h.settings_path.parent.iterdir() if p.name != "Pikora.ini")
    clock, wid = cd.start_clock(h)
    assert_ticking(h, clock)
    h.click(*cd.at(h, wid, *cd.PICTURE2_CENTER))
    cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
    assert_ticking(h, clock)
    assert h.windows(pid=clock.pid, name="ピコラ") == [], "a write failed"
    clock.stop()
    assert h.settings_path.stat().st_size <= 1024 * 1024
    left = sorted(p.name for p in h.settings_path.parent.iterdir() if p.name != "Pikora.ini")
    assert left == [name for name in beside if not name.endswith(".pikora-new")]
    again, wid = cd.start_clock(h)
    cd.wait_geometry(h, wid, size=cd.SMALL_SIZE)
    again.stop()
