"""The end-to-end tests' fixtures and failure reports, from desktopfixtures.py."""

from desktopfixtures import (desktop, pytest_configure, pytest_runtest_makereport,  # noqa: F401
                             sound_sink, start_clock)
