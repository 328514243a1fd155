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

import pyatspi

from atspi_support import descendants, find_application, showing, shown_under, text_of, wait_until


def chooser(seconds=20):
    """The chooser's dialog on the screen, once it is there."""
    application = find_application("xdg-desktop-portal-gtk")
    window = wait_until(lambda: next(
        (w for w in application if w is not None and w.getRole() == pyatspi.ROLE_FILE_CHOOSER
         and showing(w)), None), seconds)
    if window is None:
        sys.exit("FAIL: the portal's chooser is not on the screen")
    return window


def filter_box(window):
    boxes = shown_under(window, pyatspi.ROLE_COMBO_BOX)
    if len(boxes) != 1:
        sys.exit(f"FAIL: the chooser shows {len(boxes)} filter lists")
    return boxes[0]


def listed(window):
    return [cell.name for cell in shown_under(window, pyatspi.ROLE_TABLE_CELL)]


def shown(wanted, file=None):
    window = chooser()
    box = filter_box(window)
    wait_until(lambda: box.name == wanted and (file is None or file in listed(window)))
    if box.name != wanted:
        sys.exit(f"FAIL: the chooser shows the filter entry {box.name!r}, not {wanted!r}")
    if file is not None and file not in listed(window):
        sys.exit(f"FAIL: the chooser does not list {file!r} (it lists {listed(window)})")
    entries = [item.name for item in descendants(box) if item.getRole() == pyatspi.ROLE_MENU_ITEM]
    print(f"the chooser {window.name!r}: filter entries {entries}, {box.name!r} shown"
          + (f", {file!r} listed" if file else ""))


def pick(wanted):
    box = filter_box(chooser())
    items = [item for item in descendants(box)
             if item.getRole() == pyatspi.ROLE_MENU_ITEM and item.name == wanted]
    if len(items) != 1:
        sys.exit(f"FAIL: the filter list has {len(items)} entries {wanted!r}")
    items[0].queryAction().doAction(0)
    if not wait_until(lambda: box.name == wanted):
        sys.exit(f"FAIL: picking {wanted!r} left {box.name!r} shown")


def typed(text):
    """Waits until the chooser's name field holds the text, every key handled."""
    window = chooser()
    if not wait_until(lambda: any(text_of(field) == text
                                  for field in shown_under(window, pyatspi.ROLE_TEXT))):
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
