"""A minimal StatusNotifierItem for the harness: registers with the session's
StatusNotifierWatcher and prints "read" once a host has read the item's
properties (the host has taken it up), then stays until it is killed.

  python3 -m sni_probe
"""

import sys

from gi.repository import Gio, GLib

ITEM_XML = """
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
  </interface>
</node>
"""
PROPERTIES = {"Category": GLib.Variant("s", "ApplicationStatus"),
              "Id": GLib.Variant("s", "pikora-harness-probe"),
              "Title": GLib.Variant("s", "pikora-harness-probe"),
              "Status": GLib.Variant("s", "Active"),
              "IconName": GLib.Variant("s", ""),
              # A red square (ARGB32, network byte order): drawn by any host.
              "IconPixmap": GLib.Variant("a(iiay)", [(24, 24, b"\xff\xff\x00\x00" * 24 * 24)]),
              "ItemIsMenu": GLib.Variant("b", False)}


def main() -> None:
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read = []

    def get_property(_conn, _sender, _path, _iface, name):
        if not read:
            read.append(name)
            print("read", flush=True)
        return PROPERTIES.get(name)

    node = Gio.DBusNodeInfo.new_for_xml(ITEM_XML)
    bus.register_object("/StatusNotifierItem", node.interfaces[0], None, get_property, None)
    bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                  "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                  GLib.Variant("(s)", (bus.get_unique_name(),)), None,
                  Gio.DBusCallFlags.NONE, 10000, None)
    print("registered", bus.get_unique_name(), flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
