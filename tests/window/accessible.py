#!/usr/bin/python3
"""What a screen reader finds in a running program, through the accessibility bus (AT-SPI).
    accessible.py names PROCESS-ID         prints "role: name" for every named object of the program's
                                            windows, one a line, in tree order
    accessible.py where PROCESS-ID ROLE NAME [WINDOW-ROLE]
                                            prints "X Y", the screen point in the middle of the first
                                            showing object with that role and name (in a window of
                                            WINDOW-ROLE, e.g. dialog, when given); exits 1 if none
Exits 2 when the program is not on the accessibility bus."""
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = 40  # a page's tree is deep, but not this deep


def program(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, depth=0):
    try:
        yield node
        if depth >= MAX_DEPTH:
            return
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                yield from walk(child, depth + 1)
    except gi.repository.GLib.Error:
        return  # gone while walked


def showing(node):
    states = node.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a reader that has seen enough may go
    command, pid = sys.argv[1], int(sys.argv[2])
    app = program(pid)
    if app is None:
        print(f"accessible.py: process {pid} is not on the accessibility bus", file=sys.stderr)
        return 2
    if command == "names":
        for node in walk(app):
            name = node.get_name()
            if name:
                print(f"{node.get_role_name()}: {name}")
        return 0
    role, name = sys.argv[3], sys.argv[4]
    windows = [app]
    if len(sys.argv) > 5:
        windows = [app.get_child_at_index(i) for i in range(app.get_child_count())]
        windows = [w for w in windows if w is not None and w.get_role_name() == sys.argv[5]]
    for node in (node for window in windows for node in walk(window)):
        if node.get_role_name() == role and node.get_name() == name and showing(node):
            box = node.get_extents(Atspi.CoordType.SCREEN)
            print(box.x + box.width // 2, box.y + box.height // 2)
            return 0
    return 1


sys.exit(main())
