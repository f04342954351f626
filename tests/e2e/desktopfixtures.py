"""pytest fixtures of the end-to-end tests: a private desktop (harness.Harness),
the clock started on it, and a PulseAudio null sink.  conftest.py brings them to
tests/e2e; another folder's tests load them with ``-p desktopfixtures``.

A test names the desktop it needs with the ``desktop`` mark, whose keyword
arguments are those of harness.Harness (a mark on the class or module, the
nearest one winning)::

    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_window(desktop, start_clock):
        proc, wid = start_clock()
        assert desktop.window_geometry(wid).size == (275, 116)

When a test (or one of its subtests) fails, the report shows the output of
every clock it started and, when PIKORA_E2E_ARTIFACTS names a folder, keeps a
screenshot and the desktop's logs there."""

from __future__ import annotations

import os
from pathlib import Path

import pytest

pytest.register_assert_rewrite("clockdriver", "desktopcases", "settingscorpus")

import clockdriver as cd  # noqa: E402
import harness  # noqa: E402


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line("markers", "desktop(**options): the harness.Harness options of "
                                       "the test's desktop")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo):
    """A failed test while its desktop still runs: the clocks' output goes into
    the report, the screenshot and the logs into PIKORA_E2E_ARTIFACTS."""
    outcome = yield
    report = outcome.get_result()
    h = getattr(item, "funcargs", {}).get("desktop")
    if not report.failed or report.when != "call" or not isinstance(h, harness.Harness):
        return
    report.sections.append(("output of pikora", h.pikora_logs()))
    folder = os.environ.get("PIKORA_E2E_ARTIFACTS")
    if folder:
        name = item.nodeid.replace("/", "_").replace("::", ".")
        saved = h.save_artifacts(Path(folder) / name)
        report.sections.append(("artifacts", f"screenshot and logs kept in {saved}"))


@pytest.fixture
def desktop(request: pytest.FixtureRequest):
    """The test's own desktop: Xvfb, a window manager, a tray host and (as the
    ``desktop`` mark asks) D-Bus, AT-SPI and PulseAudio.  Closed after the test;
    a sanitizer report of a clock fails the test there."""
    options: dict = {}
    for mark in reversed(list(request.node.iter_markers("desktop"))):
        options.update(mark.kwargs)
    h = harness.Harness(name=request.node.name, **options)
    try:
        yield h
    finally:
        h.close(check=True)


@pytest.fixture
def start_clock(desktop: harness.Harness):
    """Starts the clock on the desktop: ``start_clock(**options)`` returns (process,
    window id) once its window shows (options of clockdriver.start_clock).
    The clocks still running at the end get a close request by SIGTERM."""
    started: list[harness.Proc] = []

    def start(**options):
        proc, wid = cd.start_clock(desktop, **options)
        started.append(proc)
        return proc, wid
    yield start
    for proc in started:
        proc.stop()


@pytest.fixture
def sound_sink(desktop: harness.Harness) -> harness.Harness:
    """A PulseAudio server with a null sink on the desktop, for the programs
    started from now on; the desktop's sound_events() and wait_for_sound()
    see its streams."""
    if desktop.pulse_socket is None:
        desktop.start_pulse()
    return desktop
