#!/usr/bin/python3
"""Waits, for up to 10 seconds, until Kestrum's window is in a state, as read over AT-SPI.
  atspi_window.py holds NAME TEXT   the field of that accessible name holds the text
  atspi_window.py free              no dialog of Kestrum's shows: no command is waiting"""
import sys

import pyatspi

from atspi_support import find_application, named, showing, text_of, wait_until

application = find_application("kestrum")
if sys.argv[1] == "holds":
    name, wanted = sys.argv[2:4]
    field = named(application, name, pyatspi.ROLE_TEXT)
    if not wait_until(lambda: text_of(field) == wanted):
        sys.exit(f"FAIL: the field {name!r} holds {text_of(field)!r}, not {wanted!r}")
else:
    def dialogs():
        return [window for window in application if window is not None
                and window.getRole() == pyatspi.ROLE_DIALOG and showing(window)]
    if not wait_until(lambda: not dialogs()):
        sys.exit(f"FAIL: Kestrum still shows {len(dialogs())} dialogs")
