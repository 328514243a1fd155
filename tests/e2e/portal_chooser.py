#!/usr/bin/python3
"""The desktop's file chooser (xdg-desktop-portal-gtk's) as Kestrum asked for it, read over
AT-SPI and from what the session bus carried.
  portal_chooser.py shown FILTER [LISTED]  waits for the chooser; checks the filter entry it
                                           shows and, if given, that it lists a file so named
  portal_chooser.py pick FILTER            picks a filter entry in the chooser, as a click does
  portal_chooser.py asked BUS-LOG FOLDER FILTER
                                           checks Kestrum's last request to the portal: the
                                           folder and the filter entry to open with"""
import re
import sys
import time

import pyatspi

from atspi_support import descendants, find_application, text_of


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def chooser(seconds=20):
    """The chooser's dialog on the screen, once it is there."""
    application = find_application("xdg-desktop-portal-gtk")
    end = time.time() + seconds
    while time.time() < end:
        for window in application:
            if window is not None and window.getRole() == pyatspi.ROLE_FILE_CHOOSER and showing(window):
                return window
        time.sleep(0.2)
    sys.exit("FAIL: the portal's chooser is not on the screen")


def filter_box(window):
    boxes = [node for node in descendants(window)
             if node.getRole() == pyatspi.ROLE_COMBO_BOX and showing(node)]
    if len(boxes) != 1:
        sys.exit(f"FAIL: the chooser shows {len(boxes)} filter lists")
    return boxes[0]


def shown(wanted, listed=None):
    window = chooser()
    end = time.time() + 10
    while time.time() < end:
        box = filter_box(window)
        names = [node.name for node in descendants(window)
                 if node.getRole() == pyatspi.ROLE_TABLE_CELL and showing(node)]
        if box.name == wanted and (listed is None or listed in names):
            break
        time.sleep(0.2)
    if box.name != wanted:
        sys.exit(f"FAIL: the chooser shows the filter entry {box.name!r}, not {wanted!r}")
    if listed is not None and listed not in names:
        sys.exit(f"FAIL: the chooser does not list {listed!r} (it lists {names})")
    entries = [item.name for item in descendants(box) if item.getRole() == pyatspi.ROLE_MENU_ITEM]
    print(f"the chooser {window.name!r}: filter entries {entries}, {box.name!r} shown"
          + (f", {listed!r} listed" if listed else ""))


def pick(wanted):
    box = filter_box(chooser())
    items = [item for item in descendants(box)
             if item.getRole() == pyatspi.ROLE_MENU_ITEM and item.name == wanted]
    if len(items) != 1:
        sys.exit(f"FAIL: the filter list has {len(items)} entries {wanted!r}")
    items[0].queryAction().doAction(0)
    end = time.time() + 10
    while box.name != wanted and time.time() < end:
        time.sleep(0.1)
    if box.name != wanted:
        sys.exit(f"FAIL: picking {wanted!r} left {box.name!r} shown")


def typed(text):
    """Waits until the chooser's name field holds the text, every key handled."""
    window = chooser()
    end = time.time() + 10
    while time.time() < end:
        fields = [node for node in descendants(window)
                  if node.getRole() == pyatspi.ROLE_TEXT and showing(node)]
        if any(text_of(field) == text for field in fields):
            return
        time.sleep(0.05)
    sys.exit(f"FAIL: the chooser's name field does not hold {text!r}")


def asked(log, folder, wanted):
    """The options of the last OpenFile call to the portal, as dbus-monitor printed it."""
    text = open(log, encoding="utf-8").read()
    calls = text.split("member=OpenFile")
    calls = [call for call, before in zip(calls[1:], calls[:-1])
             if "destination=org.freedesktop.portal.Desktop" in before.splitlines()[-1]]
    if not calls:
        sys.exit("FAIL: Kestrum made no request to the portal")
    call = calls[-1].split("\nmethod call ")[0]
    folders = re.findall(r'"current_folder"\s+variant\s+array of bytes "(.*)" \+ \\0', call)
    filters = re.findall(r'"current_filter"\s+variant\s+struct {\s+string "([^"]*)"', call)
    if folders != [folder] or filters != [wanted]:
        sys.exit(f"FAIL: the request asked for the folder {folders} and the filter {filters}, "
                 f"not {folder!r} and {wanted!r}")
    print(f"request {len(calls)}: folder {folder!r}, filter entry {wanted!r}")


command, arguments = sys.argv[1], sys.argv[2:]
{"shown": shown, "pick": pick, "typed": typed, "asked": asked}[command](*arguments)
