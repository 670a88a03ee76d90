#!/usr/bin/python3
"""accessible_tree.py PID LONG_TITLE: reads the accessible tree of the main window of process PID
over the accessibility bus, as a screen reader does, and checks it against the table below; then
presses Play through the bus and waits for the status row's new text to be announced. Exits 0 when
all holds, else 1 after printing what differs."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PID = int(sys.argv[1])
LONG_TITLE = sys.argv[2]
NO_SELECTION = "Stopped. Please choose station/track from the list above."
# Generous: a passing run is far below it.
DEADLINE_MS = 20000

# (role, name) that the tree must hold somewhere below the application.
EXPECTED = [
    ("frame", "AirwaveConsole 1.102"),
    ("page tab", "Radio"),
    ("page tab", "TV"),
    ("page tab", "Movie Trailers"),
    ("tree", "Radio genres"),
    ("tree", "Radio stations"),
    ("tree", "TV genres"),
    ("tree", "TV channels"),
    ("tree", "Trailer genres"),
    ("tree", "Trailers"),
    ("tree", "Status"),
    ("table column header", "Station :"),
    ("table column header", "Genres :"),
    ("table column header", "BitRate :"),
    ("table column header", "Field"),
    ("table column header", "Value"),
    ("table cell", "Status :"),
    ("table cell", "Song :"),
    ("table cell", LONG_TITLE),
    ("table cell", "Rock Antenna"),
    ("push button", "Play"),
    ("push button", "Stop"),
    ("push button", "Leave Your Feedback"),
    ("slider", "Volume"),
    ("link", "Download Here!"),
    ("link", "https://airwaveconsole.example.org/"),
]
# Roles and names that say nothing of what a control is.
UNWANTED = [("table column header", "1"), ("table column header", "2"), ("push button", ""),
            ("slider", ""), ("tree", ""), ("link", "")]


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == PID:
            return app
    return None


def walk(node, found):
    found.append((node.get_role_name(), node.get_name(), node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, found)


def wait_for(condition):
    """Runs the main loop until condition() holds or the deadline passes; returns condition()."""
    loop = GLib.MainLoop()
    context = loop.get_context()
    deadline = GLib.get_monotonic_time() + DEADLINE_MS * 1000
    while not condition() and GLib.get_monotonic_time() < deadline:
        context.iteration(False)
        GLib.usleep(10000)
    return condition()


def main():
    apps = []

    def registered():
        if not apps and (app := application()) is not None:
            apps.append(app)
        return bool(apps)

    if not wait_for(registered):
        desktop = Atspi.get_desktop(0)
        others = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
        print(f"no application of process {PID} on the accessibility bus; there are "
              f"{[(app.get_name(), app.get_process_id()) for app in others if app is not None]}")
        return 1
    found = []
    walk(apps[0], found)
    pairs = {(role, name) for role, name, _ in found}
    faults = [f"missing: {role} {name!r}" for role, name in EXPECTED if (role, name) not in pairs]
    windows = [apps[0].get_child_at_index(i) for i in range(apps[0].get_child_count())]
    faults += [f"a window is a {w.get_role_name()}" for w in windows if w is not None and w.get_role_name() == "filler"]
    for role, name in UNWANTED:
        faults += [f"unwanted: {r} {n!r}" for r, n, _ in found if r == role and n == name]
    sliders = [node for role, name, node in found if (role, name) == ("slider", "Volume")]
    if sliders and Atspi.Value.get_current_value(sliders[0]) != 50:
        faults.append(f"volume value: {Atspi.Value.get_current_value(sliders[0])}")

    heard = []
    listener = Atspi.EventListener.new(lambda event: heard.append(event.source.get_name()))
    listener.register("object:property-change:accessible-name")
    play = [node for role, name, node in found if (role, name) == ("push button", "Play")]
    if play:
        Atspi.Action.do_action(play[0], 0)
        if not wait_for(lambda: NO_SELECTION in heard):
            faults.append(f"not announced: {NO_SELECTION!r}; heard {heard!r}")
    if faults:
        print(sorted({(r, n) for r, n, _ in found}))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


sys.exit(main())
