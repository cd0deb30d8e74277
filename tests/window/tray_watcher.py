#!/usr/bin/python3
"""A stand-in tray for tests, on the session bus.
    tray_watcher.py serve LOG
owns org.kde.StatusNotifierWatcher and, as a tray would, takes each item that registers: it reads the
item's properties and its menu's top-level labels and writes one JSON object a line to LOG
({"service", "path", "properties", "menu"}); an item whose owner leaves the bus gets {"gone": SERVICE}.
Prints "ready" once it owns the name; ends on SIGTERM.
    tray_watcher.py call LOG secondary|activate|click LABEL
acts on the item LOG names last, as a tray does: SecondaryActivate (a middle click), Activate (a left
click), or the menu item titled LABEL chosen (com.canonical.dbusmenu Event "clicked"). Sent without
waiting for an answer (a chosen item may open a dialog first); exits 0 once the call has left."""
import json
import signal
import sys

from gi.repository import Gio, GLib

WATCHER = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>"""
NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
TIMEOUT_MS = 5000


def menu_labels(bus, service, menu_path):
    """The labels of the menu's top-level items, with their ids."""
    layout = bus.call_sync(service, menu_path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                           None, Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()[1]
    return [(child[0], child[1].get("label", "")) for child in layout[2]]


def serve(log_path):
    loop = GLib.MainLoop()
    items = []

    def write(entry):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def take(bus, service, path):
        properties = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "GetAll",
                                   GLib.Variant("(s)", (ITEM,)), None, Gio.DBusCallFlags.NONE, TIMEOUT_MS,
                                   None).unpack()[0]
        labels = [label for _, label in menu_labels(bus, service, properties["Menu"])]
        write({"service": service, "path": path, "properties": properties, "menu": labels})
        return GLib.SOURCE_REMOVE

    def call(bus, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            argument = parameters.unpack()[0]
            # Items name either their object path (on the caller's connection) or a bus name.
            service, item_path = (sender, argument) if argument.startswith("/") else (argument, "/StatusNotifierItem")
            items.append(service + item_path)
            invocation.return_value(None)
            bus.emit_signal(None, PATH, NAME, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service + item_path,)))
            Gio.bus_watch_name_on_connection(bus, service, Gio.BusNameWatcherFlags.NONE, None,
                                             lambda _bus, name: write({"gone": name}))
            GLib.idle_add(take, bus, service, item_path)
        else:
            invocation.return_value(None)

    def get_property(bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def bus_acquired(bus, name):
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER)
        bus.register_object(PATH, info.interfaces[0], call, get_property, None)

    def lost(bus, name):
        print("tray watcher: lost the name " + name, file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, bus_acquired,
                     lambda bus, name: print("ready", flush=True), lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


def act(log_path, action, label):
    with open(log_path, encoding="utf-8") as log:
        taken = [json.loads(line) for line in log if '"service"' in line]
    if not taken:
        sys.exit("tray watcher: no item has registered")
    item = taken[-1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if action in ("secondary", "activate"):
        method = "SecondaryActivate" if action == "secondary" else "Activate"
        send(bus, item["service"], item["path"], ITEM, method, GLib.Variant("(ii)", (0, 0)))
        return
    ids = [number for number, text in menu_labels(bus, item["service"], item["properties"]["Menu"]) if text == label]
    if not ids:
        sys.exit("tray watcher: the menu has no item " + repr(label))
    send(bus, item["service"], item["properties"]["Menu"], MENU, "Event",
         GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)))


def send(bus, service, path, interface, method, parameters):
    message = Gio.DBusMessage.new_method_call(service, path, interface, method)
    message.set_body(parameters)
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
    bus.flush_sync(None)


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2])
    else:
        act(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")
