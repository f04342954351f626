"""A desktop notification server for the tests: owns
org.freedesktop.Notifications on the session bus, prints "ready" once it does,
then one JSON line for each Notify call (app, summary, body, urgency) and
stays until it is killed.

  python3 -m notification_server
"""

import json
import sys

from gi.repository import Gio, GLib

SERVER_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""


def main() -> None:
    loop = GLib.MainLoop()
    shown = []

    def call(_conn, _sender, _path, _iface, method, params, invocation):
        if method == "Notify":
            app, _replaces, _icon, summary, body, _actions, hints, _timeout = params.unpack()
            shown.append(summary)
            print(json.dumps({"app": app, "summary": summary, "body": body,
                              "urgency": hints.get("urgency")}, ensure_ascii=False), flush=True)
            invocation.return_value(GLib.Variant("(u)", (len(shown),)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("tests", "pikora", "1", "1.2")))
        else:
            invocation.return_value(None)

    node = Gio.DBusNodeInfo.new_for_xml(SERVER_XML)

    def acquired(conn, _name):
        print("ready", flush=True)

    def bus_acquired(conn, _name):
        conn.register_object("/org/freedesktop/Notifications", node.interfaces[0], call, None, None)

    def lost(_conn, _name):
        print("name lost", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                     Gio.BusNameOwnerFlags.DO_NOT_QUEUE, bus_acquired, acquired, lost)
    loop.run()


if __name__ == "__main__":
    main()
