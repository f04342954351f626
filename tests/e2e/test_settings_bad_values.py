"""The real clock on settings files where every key holds the same value that
none can use: it starts with the defaults and keeps what it writes."""

import harness
import settingscorpus as corpus


class BadValuesTest(harness.E2ETestCase):
    harness_options = {"accessibility": True}

    def test_every_key_with_each_bad_value(self):
        for value in corpus.BAD_VALUES:
            with self.subTest(value=value):
                corpus.assert_survives(self, self.h, corpus.every_key(value))


if __name__ == "__main__":
    harness.main()
