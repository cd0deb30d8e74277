#!/usr/bin/python3
"""A drag source in a process of its own, as a file manager is, for window tests.
    drag_source.py X Y LIST
shows a 160x160 window at X,Y (root coordinates of its inside) that offers, when dragged, text/uri-list
and text/plain with the lines of the file LIST, read again at each drag (so a test changes what the next
drag carries by rewriting it). Prints "ready" once the window is on screen, "delete asked" if a drop
target asks it to delete what it gave (a move), and "drag ended" at the end of each drag. Ends on
SIGTERM."""
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, listed = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
URI_LIST, TEXT = 0, 1


def uris():
    with open(listed, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def data_get(widget, context, selection, info, time):
    if info == URI_LIST:
        selection.set_uris(uris())
    else:
        selection.set_text("\n".join(uris()), -1)


def say(line):
    print(line, flush=True)


window = Gtk.Window(title="Drag source")
window.set_default_size(160, 160)
window.set_keep_above(True)
box = Gtk.EventBox()
box.add(Gtk.Label(label="files"))
window.add(box)
targets = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST), Gtk.TargetEntry.new("text/plain", 0, TEXT)]
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
box.connect("drag-data-get", data_get)
box.connect("drag-data-delete", lambda *args: say("delete asked"))
box.connect("drag-end", lambda *args: say("drag ended"))
window.connect("map-event", lambda *args: GLib.timeout_add(100, lambda: say("ready") and False))
window.move(x, y)
window.show_all()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
Gtk.main()
