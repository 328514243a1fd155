"""What the AT-SPI tests share: finding an application on the accessibility bus as a screen
reader does, and walking its tree."""
import sys
import time

import pyatspi


def find_application(name, seconds=20):
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.time() + seconds
    while time.time() < end:
        for application in desktop:
            if application is not None and application.name == name:
                return application
        time.sleep(0.2)
    sys.exit(f"FAIL: no application {name!r} on the accessibility bus")


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def named(root, name, role):
    """The one node under root with this name and role."""
    found = [node for node in descendants(root) if node.name == name and node.getRole() == role]
    if len(found) != 1:
        sys.exit(f"FAIL: {len(found)} nodes named {name!r} with role {role}")
    return found[0]


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)
