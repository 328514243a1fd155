#!/usr/bin/python3
"""Reads Kestrum's window over AT-SPI, as a screen reader (Orca) does, and checks what it is told:
a frame named "Kestrum" holding the two named fields, the two buttons and the named banner."""
import sys

import pyatspi

from atspi_support import descendants, find_application


def main():
    application = find_application("kestrum")
    frames = [child for child in application if child.getRole() == pyatspi.ROLE_FRAME]
    if [frame.name for frame in frames] != ["Kestrum"]:
        sys.exit(f"FAIL: the application's windows are {[(c.getRoleName(), c.name) for c in application]}")
    seen = {}
    for node in descendants(frames[0]):
        states = node.getState()
        seen[node.name] = (node.getRole(), states.contains(pyatspi.STATE_FOCUSABLE),
                           states.contains(pyatspi.STATE_READ_ONLY))
    # name: (role, focusable, read only)
    expected = {
        "文件名": (pyatspi.ROLE_TEXT, True, False),
        "校验结果": (pyatspi.ROLE_TEXT, True, True),  # read only, yet reached and copied from
        "浏览...": (pyatspi.ROLE_PUSH_BUTTON, True, False),
        "计算": (pyatspi.ROLE_PUSH_BUTTON, True, False),
        "Kestrum 横幅": (pyatspi.ROLE_IMAGE, False, True),
    }
    failures = [f"{name}: {seen.get(name)} instead of {want}"
                for name, want in expected.items() if seen.get(name) != want]
    if failures:
        sys.exit("FAIL: " + "; ".join(failures) + f" (seen: {seen})")
    print("over AT-SPI: frame 'Kestrum' with " + ", ".join(expected))


main()
