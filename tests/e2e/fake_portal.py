#!/usr/bin/python3
"""A stand-in for the XDG desktop portal's file chooser on the test's session bus, to give
Kestrum the answers a real one gives rarely. Each OpenFile call appends the folder and filter
entry it asks for to REQUESTS (a line "FOLDER | ENTRY") and does what NEXT says, 0.3 s later (an answer is
then noted in REQUESTS.answered):
  refuse                  fails the call
  answer CODE [URI [FILTER]]
                          answers with that code, the URI chosen and the filter entry chosen
  vanish                  leaves the bus without answering
Usage: fake_portal.py REQUESTS NEXT READY (READY is written once the portal's name is owned)"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PATH = "/org/freedesktop/portal/desktop"


class Refused(dbus.exceptions.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.Failed"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, requests, next_file, loop):
        super().__init__(bus, PATH)
        self.bus, self.requests, self.next_file, self.loop = bus, requests, next_file, loop

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender):
        folder = bytes(options.get("current_folder", b"")).rstrip(b"\0").decode()
        entry = options["current_filter"][0] if "current_filter" in options else ""
        with open(self.requests, "a", encoding="utf-8") as out:
            out.write(f"{folder} | {entry}\n")
        what = open(self.next_file, encoding="utf-8").read().split()
        if what[0] == "refuse":
            raise Refused("refused by the test")
        handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{options['handle_token']}"
        if what[0] == "vanish":
            GLib.timeout_add(300, self.loop.quit)
        else:
            request = Request(self.bus, handle)
            results = {}
            if len(what) > 2:
                results["uris"] = dbus.Array([what[2]], signature="s")
            if len(what) > 3:
                results["current_filter"] = dbus.Struct(
                    (what[3], dbus.Array([(dbus.UInt32(0), "*")], signature="(us)")))
            GLib.timeout_add(300, self.answer, request, int(what[1]), results)
        return dbus.ObjectPath(handle)


    def answer(self, request, code, results):
        request.Response(dbus.UInt32(code), results)
        with open(self.requests + ".answered", "a", encoding="utf-8") as out:
            out.write(f"{code}\n")
        return False


def main():
    requests, next_file, ready = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    Portal(bus, requests, next_file, loop)
    open(ready, "w").write("ready\n")
    loop.run()
    del name


main()
