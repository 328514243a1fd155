#!/usr/bin/python3
"""Waits, for up to 10 seconds, until Kestrum's window is in a state, as read over AT-SPI.
  atspi_window.py holds NAME TEXT   the field of that accessible name holds the text
  atspi_window.py free              no dialog of Kestrum's shows: no command is waiting"""
import sys
import time

import pyatspi

from atspi_support import find_application, named, text_of


def wait(reached, what):
    end = time.time() + 10
    while not reached() and time.time() < end:
        time.sleep(0.1)
    if not reached():
        sys.exit(f"FAIL: {what()}")


def dialogs(application):
    return [window for window in application if window is not None
            and window.getRole() == pyatspi.ROLE_DIALOG
            and window.getState().contains(pyatspi.STATE_SHOWING)]


application = find_application("kestrum")
if sys.argv[1] == "holds":
    name, wanted = sys.argv[2:4]
    field = named(application, name, pyatspi.ROLE_TEXT)
    wait(lambda: text_of(field) == wanted,
         lambda: f"the field {name!r} holds {text_of(field)!r}, not {wanted!r}")
else:
    wait(lambda: not dialogs(application), lambda: f"Kestrum still shows {len(dialogs(application))} dialogs")
