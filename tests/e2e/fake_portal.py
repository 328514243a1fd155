#!/usr/bin/python3
"""A stand-in for the XDG desktop portal's file chooser on the test's session bus, to give
Kestrum the answers a real one gives rarely. Each OpenFile call appends the folder and filter
entry it asks for to REQUESTS (a line "FOLDER | ENTRY") and does what NEXT says (an answer is
noted in REQUESTS.answered, a request closed by Kestrum in REQUESTS.closed, by its path):
  refuse                  fails the call
  answer CODE [URI [FILTER]]
                          replies, and 0.3 s later answers with that code, the URI chosen and
                          the filter entry chosen
  answer-first CODE [URI [FILTER]]
                          the same, answered before the reply
  answer-elsewhere CODE [URI [FILTER]]
                          the same, at a request path of the portal's own choosing
  late                    replies 12 s later, past the time a caller waits
  vanish                  replies, and leaves the bus 0.3 s later without answering
  vanish-at-once          replies and leaves the bus at once
  vanish-unreplied        leaves the bus without replying
  replaced                replies, and 0.3 s later another stand-in takes the portal's name
                          (as `xdg-desktop-portal --replace` does) while this one stays on the
                          bus, its chooser never answered
A request that Kestrum closes is not answered: its answer is noted in REQUESTS.withheld instead.
Usage: fake_portal.py REQUESTS NEXT READY [--replace]
(READY is written once the portal's name is owned, with the portal's process id; --replace takes
the name from the portal that owns it)"""
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PATH = "/org/freedesktop/portal/desktop"


class Refused(dbus.exceptions.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.Failed"


def note(name, line):
    with open(name, "a", encoding="utf-8") as out:
        out.write(f"{line}\n")


class Request(dbus.service.Object):
    def __init__(self, bus, path, closed):
        super().__init__(bus, path)
        self.path, self.closed, self.was_closed = path, closed, False

    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        note(self.closed, self.path)
        self.was_closed = True
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, requests, next_file, loop):
        super().__init__(bus, PATH)
        self.bus, self.requests, self.next_file, self.loop = bus, requests, next_file, loop

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender, reply, error):
        folder = bytes(options.get("current_folder", b"")).rstrip(b"\0").decode()
        entry = options["current_filter"][0] if "current_filter" in options else ""
        note(self.requests, f"{folder} | {entry}")
        what = open(self.next_file, encoding="utf-8").read().split()
        verb = what[0]
        if verb == "refuse":
            error(Refused("refused by the test"))
            return
        if verb == "vanish-unreplied":
            self.leave()
        handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{options['handle_token']}"
        if verb == "answer-elsewhere":
            handle = f"{PATH}/request/chosen_by_the_portal"
        request = Request(self.bus, handle, self.requests + ".closed")
        handle = dbus.ObjectPath(handle)
        if verb == "late":
            GLib.timeout_add(12_000, lambda: reply(handle) and False)
        elif verb == "vanish":
            reply(handle)
            GLib.timeout_add(300, self.loop.quit)
        elif verb == "vanish-at-once":
            reply(handle)
            self.leave()
        elif verb == "replaced":
            reply(handle)
            GLib.timeout_add(300, self.replace)
        else:
            results = {}
            if len(what) > 2:
                results["uris"] = dbus.Array([what[2]], signature="s")
            if len(what) > 3:
                results["current_filter"] = dbus.Struct(
                    (what[3], dbus.Array([(dbus.UInt32(0), "*")], signature="(us)")))
            if verb == "answer-first":
                self.answer(request, int(what[1]), results)
                reply(handle)
            else:
                reply(handle)
                GLib.timeout_add(300, self.answer, request, int(what[1]), results)

    def answer(self, request, code, results):
        if request.was_closed:
            note(self.requests + ".withheld", code)
        else:
            request.Response(dbus.UInt32(code), results)
            note(self.requests + ".answered", code)
        return False

    def replace(self):
        """Starts another stand-in, which takes the portal's name from this one."""
        subprocess.Popen([sys.executable, __file__, self.requests, self.next_file,
                          self.requests + ".replacement", "--replace"])
        return False

    def leave(self):
        """Leaves the bus at once, what was sent so far delivered."""
        self.bus.flush()
        os._exit(0)


def main():
    requests, next_file, ready = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, allow_replacement=True,
                                replace_existing="--replace" in sys.argv, do_not_queue=True)
    Portal(bus, requests, next_file, loop)
    with open(ready + ".new", "w", encoding="utf-8") as out:
        out.write(f"{os.getpid()}\n")
    os.rename(ready + ".new", ready)
    loop.run()
    del name


main()
