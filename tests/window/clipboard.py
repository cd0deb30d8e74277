#!/usr/bin/python3
"""Prints the text on the X display's CLIPBOARD selection, as another program pasting it would get it;
exits 1 when there is none. Bounded by the caller (the owner may never answer)."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

text = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()
if text is None:
    sys.exit(1)
sys.stdout.write(text)
