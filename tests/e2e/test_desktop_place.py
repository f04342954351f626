"""The clock's own place and size on window managers that frame or resize
windows their own way: restarts never move it, a drag moves it by the
pointer's distance for good, so does a move through the window manager, and
a size given by another program is taken back, every time."""

import os
import re
import time

import pytest
import Xlib.display
import Xlib.X

import clockdriver as cd
import desktopcases
import harness

STORED = (300, 250)


def desktop_case(desktop: str):
    return pytest.param(desktop, marks=pytest.mark.desktop(desktop=desktop, tray=False),
                        id=desktop)


@pytest.mark.parametrize("desktop_name", [
    # i3 puts the frame of a floating window it first maps at the asked place.
    desktop_case(harness.DESKTOP_I3),
    desktop_case(harness.DESKTOP_TINT2),
    desktop_case(harness.DESKTOP_XFCE),
])
def test_restarts_keep_the_place_and_a_drag_moves_it(desktop, desktop_name, subtests):
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    for run in range(5):
        with subtests.test(restart=run), cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
            cd.click_and_wait_saved(h, wid)
            assert cd.stored_place(h) == STORED
            assert h.window_geometry(wid).pos == STORED
    with subtests.test("a drag of (+100, +50), then a restart"):
        with cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=STORED)
            before = os.stat(h.settings_path).st_ino
            grab = cd.BACKGROUND_BIG
            (wx, wy), (px, py) = cd.left_drag(h, wid, grab, (100, 50))
            # The window follows from the moment it first moved.
            moved = (wx + STORED[0] + grab[0] + 100 - px, wy + STORED[1] + grab[1] + 50 - py)
            cd.wait_geometry(h, wid, pos=moved)
            harness.wait_for(lambda: cd.settings_replaced(h, before), timeout=10,
                             message="the snapshot of the drag")
            assert cd.stored_place(h) == moved
        with cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=moved, size=cd.BIG_SIZE)
            cd.click_and_wait_saved(h, wid)
            assert cd.stored_place(h) == moved


def alt_drag(h: harness.Harness, wid: int, delta: tuple[int, int], steps: int = 8) -> None:
    """The window manager's move: Alt held, the face dragged by delta, as a
    user moves a window that has no title bar. A window manager busy for a
    moment takes the pointer where it finds it at the press as the start,
    so each step waits (a little) for the window to follow."""
    x0, y0 = cd.at(h, wid, *cd.BACKGROUND_BIG)
    h.x(["xdotool", "mousemove", "--sync", str(x0), str(y0), "keydown", "alt", "mousedown", "1"])
    try:
        for i in range(1, steps + 1):
            before = h.window_geometry(wid).pos
            h.x(["xdotool", "mousemove", "--sync", str(x0 + delta[0] * i // steps),
                 str(y0 + delta[1] * i // steps)])
            try:
                harness.wait_for(lambda: h.window_geometry(wid).pos != before, timeout=1.0)
            except TimeoutError:
                pass  # not past the window manager's drag threshold yet
    finally:
        h.x(["xdotool", "mouseup", "1", "keyup", "alt"])


def wait_new_seconds(h: harness.Harness, wid: int, count: int) -> None:
    """Wait until the face has shown count new seconds."""
    shown = [h.grab_window(wid).tobytes()]

    def new_second() -> bool:
        face = h.grab_window(wid).tobytes()
        if face == shown[-1]:
            return False
        shown.append(face)
        return True
    for _ in range(count):
        harness.wait_for(new_second, timeout=5, message="the clock to show a new second")


# Where the window manager puts the window is its own: openbox starts the
# move only past its drag threshold, fluxbox lets it fall a few pixels
# behind the pointer now and then.
@pytest.mark.parametrize("desktop_name", [
    desktop_case(name) for name in (harness.DESKTOP_TINT2, harness.DESKTOP_XFCE, harness.DESKTOP_I3,
                                    harness.DESKTOP_ICEWM, harness.DESKTOP_FLUXBOX)
])
def test_a_move_through_the_window_manager_is_kept(desktop, desktop_name, subtests):
    h = desktop
    delta = (80, 40)
    h.write_settings(desktopcases.stored_position(*STORED))
    with cd.running_clock(h) as wid:
        cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
        # Framed and shown: the window manager's bindings hold on it (frame
        # extents alone come before the window manager manages the window).
        harness.wait_for(lambda: h.toplevel(wid) != wid and h.window_geometry(wid).viewable,
                         message="the window manager to frame and show the clock")
        cd.click_and_wait_saved(h, wid)
        before = os.stat(h.settings_path).st_ino
        alt_drag(h, wid, delta)
        harness.wait_for(lambda: h.window_geometry(wid).pos != STORED,
                         message="the window manager to move the clock")
        # Stored once the window has rested where the window manager put it.
        harness.wait_for(lambda: cd.settings_replaced(h, before) and
                         cd.stored_place(h) == h.window_geometry(wid).pos, timeout=10,
                         message="the snapshot of the window manager's move")
        moved = h.window_geometry(wid).pos
        assert abs(moved[0] - STORED[0] - delta[0]) <= 30 and abs(moved[1] - STORED[1] - delta[1]) <= 30
    for run in range(5):
        with subtests.test(restart=run), cd.running_clock(h) as wid:
            cd.wait_geometry(h, wid, pos=moved, size=cd.BIG_SIZE)
            cd.click_and_wait_saved(h, wid)
            assert cd.stored_place(h) == moved
            assert h.window_geometry(wid).pos == moved


@pytest.mark.parametrize("desktop_name,stored", [
    # i3 centres a window asked for at 0,0; xfwm4 keeps it on the screen.
    pytest.param(harness.DESKTOP_I3, (0, 0), id="i3 centring",
                 marks=pytest.mark.desktop(desktop=harness.DESKTOP_I3, tray=False)),
    pytest.param(harness.DESKTOP_XFCE, (-100, 740), id="xfwm4 keeping it on the screen",
                 marks=pytest.mark.desktop(desktop=harness.DESKTOP_XFCE, tray=False)),
])
def test_the_window_managers_placement_at_the_first_map_is_not_stored(desktop, desktop_name, stored):
    h = desktop
    h.write_settings(desktopcases.stored_position(*stored))
    with cd.running_clock(h) as wid:
        harness.wait_for(lambda: h.window_geometry(wid).pos != stored,
                         message="the window manager to place the clock its own way")
        # Well past the rest after which a user's move is stored.
        wait_new_seconds(h, wid, 2)
        assert cd.stored_place(h) == stored


@pytest.mark.parametrize("desktop_name", [
    desktop_case(harness.DESKTOP_XFCE),
    desktop_case(harness.DESKTOP_ICEWM),
])
def test_a_keyboard_move_through_the_window_manager_is_kept(desktop, desktop_name):
    """Alt+F7, arrow keys, Return: the window manager's keyboard move."""
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    with cd.running_clock(h) as wid:
        cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
        harness.wait_for(lambda: h.toplevel(wid) != wid and h.window_geometry(wid).viewable,
                         message="the window manager to frame and show the clock")
        # The window manager's own placement follows the first map: a move
        # without a button held counts as the user's once that is over.
        wait_new_seconds(h, wid, 2)
        cd.click_and_wait_saved(h, wid)
        before = os.stat(h.settings_path).st_ino
        h.key("alt+F7", wid=wid)
        # The window manager takes the keys once its move has begun: arrows
        # until the window moves.
        for _ in range(20):
            h.key("Right", "Down")
            try:
                harness.wait_for(lambda: h.window_geometry(wid).pos != STORED, timeout=0.5)
                break
            except TimeoutError:
                continue
        h.key("Return")
        harness.wait_for(lambda: cd.settings_replaced(h, before) and
                         cd.stored_place(h) == h.window_geometry(wid).pos != STORED, timeout=10,
                         message="the snapshot of the keyboard move")
        moved = h.window_geometry(wid).pos
    with cd.running_clock(h) as wid:
        cd.wait_geometry(h, wid, pos=moved, size=cd.BIG_SIZE)


@pytest.mark.parametrize("desktop_name", [
    desktop_case(harness.DESKTOP_I3),
    desktop_case(harness.DESKTOP_ICEWM),
    desktop_case(harness.DESKTOP_FLUXBOX),
    pytest.param("no window manager", marks=pytest.mark.desktop(window_manager=False, tray=False),
                 id="no-window-manager"),
])
def test_a_foreign_size_is_taken_back(desktop, desktop_name):
    """Also the same size again: each later repeat is taken back too."""
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    clock, wid = cd.start_managed_clock(h, managed=desktop_name != "no window manager")
    cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
    with SizeWatcher(h, wid) as sizes:
        for repeat in range(3):
            h.x(["xdotool", "windowsize", str(wid), *map(str, FOREIGN)])
            sizes.wait(lambda seen: seen.count(FOREIGN) > repeat and seen[-1] == cd.BIG_SIZE,
                       f"the clock's own size back after foreign size {repeat + 1}")
            # A program's repeat, not the window manager's answer at once to
            # the take-back (that comes within a quarter of a second).
            time.sleep(0.5)
    assert h.window_geometry(wid).pos == STORED
    assert INSISTED not in clock.log()


@pytest.mark.desktop(window_manager=False, tray=False)
def test_a_size_given_back_at_once_each_time_is_left_and_told_once(desktop):
    """As a window manager that insists on its own size: each take-back is
    answered at once with that size again. The clock gives in after a few
    rounds instead of fighting on, and says so once."""
    h = desktop
    h.write_settings(desktopcases.stored_position(*STORED))
    clock, wid = cd.start_managed_clock(h, managed=False)
    cd.wait_geometry(h, wid, pos=STORED, size=cd.BIG_SIZE)
    with SizeWatcher(h, wid) as sizes:
        sizes.insist_on = FOREIGN
        sizes.window.configure(width=FOREIGN[0], height=FOREIGN[1])
        sizes.wait(lambda seen: INSISTED in clock.log(), "the clock to give in")
        taken_back = sizes.seen.count(cd.BIG_SIZE)
        # Left so: a click handled after it all brings no take-back.
        cd.click_and_wait_saved(h, wid)
        sizes.wait(lambda seen: True, "the reports so far")
        assert sizes.seen.count(cd.BIG_SIZE) == taken_back
    assert 1 <= taken_back <= 5, sizes.seen
    assert h.window_geometry(wid).size == FOREIGN
    assert clock.log().count(INSISTED) == 1, clock.log()
    assert h.settings()["DspPoint"]["Width"] == cd.BIG_TWIPS["Width"]


FOREIGN = (600, 400)
INSISTED = "gives the clock the size 600 x 400 again at once each time it is taken back"


class SizeWatcher:
    """The window's own reports of its sizes, in order, on a connection of
    the test's own; with insist_on set, it gives the window that size again
    at once whenever it reports another."""

    def __init__(self, h: harness.Harness, wid: int):
        self.display = Xlib.display.Display(h.display)
        self.window = self.display.create_resource_object("window", wid)
        self.wid = wid
        self.seen: list[tuple[int, int]] = []
        self.insist_on = None

    def __enter__(self) -> "SizeWatcher":
        self.window.change_attributes(event_mask=Xlib.X.StructureNotifyMask)
        self.display.sync()
        return self

    def __exit__(self, *exc) -> None:
        self.display.close()

    def _read(self) -> list[tuple[int, int]]:
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == Xlib.X.ConfigureNotify and event.window.id == self.wid:
                self.seen.append((event.width, event.height))
                if self.insist_on and self.seen[-1] != self.insist_on:
                    self.window.configure(width=self.insist_on[0], height=self.insist_on[1])
                    self.display.flush()
        self.display.sync()
        return self.seen

    def wait(self, condition, message: str) -> None:
        harness.wait_for(lambda: condition(self._read()), timeout=10, message=message, interval=0.02)
