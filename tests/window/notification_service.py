#!/usr/bin/python3
"""A desktop notification service for tests: owns org.freedesktop.Notifications on the session bus and
writes each notification it is sent to a file, one JSON object a line ({"id", "app", "summary", "body",
"actions"}). SIGUSR1 activates the last one (the "default" action, as a click on it does). Prints "ready"
once it owns the name; ends on SIGTERM.
    notification_service.py LOG"""
import json
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="Notify"><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
<arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>"""
PATH = "/org/freedesktop/Notifications"
NAME = "org.freedesktop.Notifications"

log_path = sys.argv[1]
loop = GLib.MainLoop()
state = {"last": 0, "connection": None}


def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("halvik-test", "halvik", "1", "1.2")))
    elif method == "Notify":
        app, replaces, _icon, summary, body, actions, _hints, _timeout = parameters.unpack()
        state["last"] = replaces or state["last"] + 1
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"id": state["last"], "app": app, "summary": summary, "body": body,
                                  "actions": actions}, ensure_ascii=False) + "\n")
        invocation.return_value(GLib.Variant("(u)", (state["last"],)))
    elif method == "CloseNotification":
        invocation.return_value(None)
        connection.emit_signal(None, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (parameters[0], 3)))


def activate():
    if state["connection"] and state["last"]:
        state["connection"].emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (state["last"], "default")))
    return GLib.SOURCE_CONTINUE


def acquired(connection, name):
    print("ready", flush=True)


def bus_acquired(connection, name):
    state["connection"] = connection
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object(PATH, info.interfaces[0], call, None, None)


def lost(connection, name):
    print("notification service: lost the name " + name, file=sys.stderr, flush=True)
    loop.quit()


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired, lost)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, activate)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
