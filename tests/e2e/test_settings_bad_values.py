"""The real clock on settings files where every key holds the same value that
none can use: it starts with the defaults and keeps what it writes."""

import pytest

import settingscorpus as corpus


class TestBadValues:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_every_key_with_each_bad_value(self, desktop, subtests):
        for value in corpus.BAD_VALUES:
            with subtests.test(value=value):
                corpus.assert_survives(desktop, corpus.every_key(value))
