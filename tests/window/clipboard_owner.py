#!/usr/bin/python3
"""A program that owns the desktop's clipboard, as a screenshot tool or an editor does after a copy.
    clipboard_owner.py TARGET VALUE [TARGET VALUE...]
owns CLIPBOARD and offers exactly the TARGETs (image/png, UTF8_STRING, text/plain, ...), each answered with
its VALUE: the bytes of the file FILE for @FILE, otherwise the text itself. Prints "ready" once it owns
the clipboard; ends on SIGTERM, or with "lost" when another program takes the clipboard."""
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

pairs = sys.argv[1:]
if not pairs or len(pairs) % 2:
    sys.exit(__doc__)
offers = {}
for target, value in zip(pairs[::2], pairs[1::2]):
    if value.startswith("@"):
        with open(value[1:], "rb") as f:
            offers[target] = f.read()
    else:
        offers[target] = value.encode()

owner = Gtk.Invisible()


def answer(widget, selection, info, time):
    target = selection.get_target()
    selection.set(target, 8, offers[target.name()])


def lost(widget, event):
    print("lost", flush=True)
    Gtk.main_quit()
    return False


owner.connect("selection-get", answer)
owner.connect("selection-clear-event", lost)
for target in offers:
    Gtk.selection_add_target(owner, Gdk.SELECTION_CLIPBOARD, Gdk.Atom.intern(target, False), 0)
if not Gtk.selection_owner_set(owner, Gdk.SELECTION_CLIPBOARD, Gdk.CURRENT_TIME):
    sys.exit("clipboard_owner: could not take the clipboard")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
print("ready", flush=True)
Gtk.main()
