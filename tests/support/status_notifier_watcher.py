#!/usr/bin/python3
# status_notifier_watcher.py RECORD: the tray of a desktop without an X tray, as a panel offers
# one over D-Bus: owns org.kde.StatusNotifierWatcher on the session bus, says so with "ready" on
# its output, and for each item that registers writes to RECORD one line: the item's bus name, its
# title and the sizes of its icon's pixmaps ("NAME TITLE 16x16 22x22 ...").
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>
"""

record_path = sys.argv[1]
items = []


def describe(connection, sender, service):
    # An item names its bus name, or its object path on the caller's connection.
    name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
    proxy = Gio.DBusProxy.new_sync(connection, Gio.DBusProxyFlags.NONE, None, name, path,
                                   "org.kde.StatusNotifierItem", None)
    properties = Gio.DBusProxy.new_sync(connection, Gio.DBusProxyFlags.NONE, None, name, path,
                                        "org.freedesktop.DBus.Properties", None)
    title = properties.call_sync("Get", GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Title")),
                                 Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    pixmaps = properties.call_sync("Get", GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconPixmap")),
                                   Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    del proxy
    sizes = " ".join(f"{w}x{h}" for w, h, _ in pixmaps)
    with open(record_path, "a") as record:
        record.write(f"{name} {title} {sizes}\n")


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        items.append(service)
        invocation.return_value(None)
        # Asked once the call has been answered: the item's own call waits for that answer.
        GLib.idle_add(lambda: describe(connection, sender, service) and False)
    else:
        invocation.return_value(None)


def on_get(connection, sender, path, interface, name):
    return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0)}[name]


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)


def on_name(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *_: sys.exit("the watcher's name is taken"))
GLib.MainLoop().run()
