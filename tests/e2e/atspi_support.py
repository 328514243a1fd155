"""What the AT-SPI tests share: finding an application on the accessibility bus as a screen
reader does, walking its tree, and waiting for a state."""
import sys
import time

import pyatspi


def wait_until(reached, seconds=10):
    """Polls reached() until it gives something true, for up to so many seconds; gives its
    last value."""
    end = time.time() + seconds
    value = reached()
    while not value and time.time() < end:
        time.sleep(0.1)
        value = reached()
    return value


def find_application(name, seconds=20):
    desktop = pyatspi.Registry.getDesktop(0)
    application = wait_until(lambda: next(
        (a for a in desktop if a is not None and a.name == name), None), seconds)
    if application is None:
        sys.exit(f"FAIL: no application {name!r} on the accessibility bus")
    return application


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def shown_under(root, role):
    """The nodes under root with this role that are on the screen."""
    return [node for node in descendants(root) if node.getRole() == role and showing(node)]


def named(root, name, role):
    """The one node under root with this name and role."""
    found = [node for node in descendants(root) if node.name == name and node.getRole() == role]
    if len(found) != 1:
        sys.exit(f"FAIL: {len(found)} nodes named {name!r} with role {role}")
    return found[0]


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)
