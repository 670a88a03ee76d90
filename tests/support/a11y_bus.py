#!/usr/bin/python3
"""a11y_bus.py ADDRESS: answers for the accessibility bus at ADDRESS on the session bus, the way the
desktop's bus launcher does (org.a11y.Bus: GetAddress; org.a11y.Status: enabled, a screen reader
running), without starting a bus of its own; runs until it is ended."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

STATUS = "org.a11y.Status"


class A11yBus(dbus.service.Object):
    def __init__(self, bus, address):
        super().__init__(bus, "/org/a11y/bus")
        self.address = address

    @dbus.service.method("org.a11y.Bus", in_signature="", out_signature="s")
    def GetAddress(self):
        return self.address

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != STATUS:
            raise dbus.exceptions.DBusException(f"no interface {interface}")
        return {"IsEnabled": dbus.Boolean(True), "ScreenReaderEnabled": dbus.Boolean(True)}


DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
service = A11yBus(session, sys.argv[1])
name = dbus.service.BusName("org.a11y.Bus", session)
GLib.MainLoop().run()
