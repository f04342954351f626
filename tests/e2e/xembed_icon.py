"""A minimal XEmbed tray client for the harness's own tests: asks the systray
of $DISPLAY to dock a 22x22 window, then stays until it is killed.

  python3 -m xembed_icon
"""

import time

import Xlib.display
import Xlib.protocol.event
import Xlib.X

SYSTEM_TRAY_REQUEST_DOCK = 0


def dock() -> None:
    display = Xlib.display.Display()
    screen = display.screen()
    owner = display.get_selection_owner(display.intern_atom("_NET_SYSTEM_TRAY_S0"))
    icon = screen.root.create_window(0, 0, 22, 22, 0, screen.root_depth,
                                     background_pixel=0x00FF00)
    icon.set_wm_name("fake-tray-icon")
    request = Xlib.protocol.event.ClientMessage(
        window=owner, client_type=display.intern_atom("_NET_SYSTEM_TRAY_OPCODE"),
        data=(32, [Xlib.X.CurrentTime, SYSTEM_TRAY_REQUEST_DOCK, icon.id, 0, 0]))
    owner.send_event(request, event_mask=Xlib.X.NoEventMask)
    display.sync()
    while True:
        time.sleep(1)


if __name__ == "__main__":
    dock()
