"""The clock on marco (MATE's window manager): a clock started while another
window has the focus shows above that window, with and without the launch's
startup notification."""

import pytest
import Xlib.X
import Xlib.Xatom

import clockdriver as cd
import desktopcases
import harness

STORED = (300, 250)


def server_time(h: harness.Harness) -> int:
    """The X server's current time, from a property change it reports."""
    probe = h.xdisplay.screen().root.create_window(0, 0, 1, 1, 0, Xlib.X.CopyFromParent,
                                                    event_mask=Xlib.X.PropertyChangeMask)
    try:
        probe.change_property(h.xdisplay.get_atom("_PIKORA_TEST_TIME"), Xlib.Xatom.CARDINAL, 32, [0])
        h.xdisplay.flush()
        while True:
            event = h.xdisplay.next_event()
            if event.type == Xlib.X.PropertyNotify and event.window.id == probe.id:
                return event.time
    finally:
        probe.destroy()
        h.xdisplay.sync()


@pytest.mark.desktop(desktop=harness.DESKTOP_MARCO, tray=False)
@pytest.mark.parametrize("launch", ["no startup notification", "DESKTOP_STARTUP_ID",
                                    "XDG_ACTIVATION_TOKEN"])
def test_started_over_a_focused_window_shows_above_it(desktop, launch):
    h = desktop
    # A window that covers the clock's place, with the focus given by the
    # window manager as a click in a task list would.
    h.start(["xmessage", "-name", "focused-window", "-geometry", "700x500+150+100", "focused"])
    focused = h.find_window(cls="focused-window")
    h.activate(focused)
    harness.wait_for(lambda: h.active_window() == focused, timeout=10,
                     message="the other window to have the focus")
    env = {}
    if launch != "no startup notification":
        env[launch] = f"launcher-{h.marker}_TIME{server_time(h)}"
    h.write_settings(desktopcases.stored_position(*STORED))
    clock, wid = cd.start_clock(h, wait_tray=False, extra_env=env)
    cd.wait_geometry(h, wid, pos=STORED)
    harness.wait_for(lambda: cd.is_above(h, wid, focused), timeout=10,
                     message="the clock above the focused window")
    if env:
        assert h.window_property(wid, "_NET_STARTUP_ID") == [env[launch]]
