"""Many clocks started at once on one display: exactly one runs, with one
tray icon; every other start is refused."""

import harness


class SimultaneousStartsTest(harness.E2ETestCase):
    # Without the accessibility bus: fifty clocks registering there take minutes.
    harness_options = {"accessibility": False}

    def test_simultaneous_starts_give_one_clock(self):
        h = self.h

        def clock_windows(pid):
            boxes = set(h.windows(pid=pid, name="確認"))
            return [w for w in h.windows(pid=pid, cls="pikora") if w not in boxes]

        for count in (20, 50):
            with self.subTest(starts=count):
                clocks = [h.start_pikora() for _ in range(count)]
                try:
                    harness.wait_for(lambda: len(h.windows(name="確認")) == count - 1, timeout=60,
                                     message=f"{count - 1} refused starts")
                    owners = [c for c in clocks if clock_windows(c.pid)]
                    self.assertEqual(len(owners), 1)
                    h.wait_tray_icons(1, pid=owners[0].pid)
                    self.assertEqual(len(h.tray_icons()), 1)
                finally:
                    for clock in clocks:
                        clock.stop()
                h.wait_tray_icons(0)


if __name__ == "__main__":
    harness.main()
