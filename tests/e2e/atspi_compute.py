#!/usr/bin/python3
"""Computes a file's check code in Kestrum's window over AT-SPI alone, as a screen reader's user
does, so that it works where there is no X server: the name written into the file-name field,
the Compute button pressed through its action, the result field read until it holds the code.
Usage: atspi_compute.py FILE EXPECTED-CODE"""
import sys

import pyatspi

from atspi_support import find_application, named, text_of, wait_until


def main():
    path, expected = sys.argv[1:3]
    application = find_application("kestrum")
    name_field = named(application, "文件名", pyatspi.ROLE_TEXT)
    result_field = named(application, "校验结果", pyatspi.ROLE_TEXT)
    name_field.queryEditableText().setTextContents(path)
    if text_of(name_field) != path:
        sys.exit(f"FAIL: the file-name field holds {text_of(name_field)!r}, not {path!r}")
    compute = named(application, "计算", pyatspi.ROLE_PUSH_BUTTON).queryAction()
    actions = [compute.getName(i) for i in range(compute.nActions)]
    if "Press" not in actions:
        sys.exit(f"FAIL: Compute offers the actions {actions}, no Press")
    compute.doAction(actions.index("Press"))
    if not wait_until(lambda: text_of(result_field) == expected, seconds=20):
        sys.exit(f"FAIL: the result field holds {text_of(result_field)!r}, not {expected!r}")
    print(f"over AT-SPI: Compute gave {expected} for {path}")


main()
