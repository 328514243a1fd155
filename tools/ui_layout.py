#!/usr/bin/env python3
"""Turns a Qt Designer form into the C++ that builds it with Kestrum's desktop framework.

    ui_layout.py FORM.ui OUTPUT.h
    ui_layout.py --table FORM.ui OUTPUT.txt

The form stays the one place where the window's places, sizes, texts, colours, flags, font and
tab order are kept, editable in Designer; every system's build makes its window from this output.
The output declares namespace Ui { struct <class> } with a pointer per control and
setupUi(TForm&), in the manner of Qt's own uic. Anything in the form that the framework cannot
show stops the build with a message, so that nothing in the form is silently dropped.

With --table it writes what the form says of the window instead, one line per item and fields
apart by tabs, for tests that compare a window made on some system with its form:
    form  X  Y  WIDTH  HEIGHT  CAPTION
    control  KIND  NAME  X  Y  WIDTH  HEIGHT  READ-ONLY(0|1)  TEXT
    tab  NAME          (in the tab order)
"""
import sys
import xml.etree.ElementTree as ET

# The controls the framework has, and the properties each takes from a form.
KINDS = {
    "TBevel": {"geometry", "frameShape", "frameShadow", "accessibleName"},
    "TImage": {"geometry", "pixmap", "AutoSize", "accessibleName"},
    "TEdit": {"geometry", "text", "readOnly", "Color", "accessibleName"},
    "TButton": {"geometry", "text", "accessibleName"},
}
FORM_PROPERTIES = {"geometry", "windowTitle", "windowIcon", "font"}
# A bevel is always a frame in the lowered style.
FIXED = {("TBevel", "frameShape"): "QFrame::Box", ("TBevel", "frameShadow"): "QFrame::Sunken"}
COLORS = {"clWindow": "TColor::clWindow", "clBtnFace": "TColor::clBtnFace"}


def fail(message):
    sys.exit(f"ui_layout.py: {message}")


def cpp_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'"{escaped}"'


def value(prop):
    """A property's value as the text or number that it holds."""
    node = prop[0]
    if node.tag == "rect":
        return [int(node.findtext(k)) for k in ("x", "y", "width", "height")]
    if node.tag == "bool":
        return node.text == "true"
    if node.tag == "iconset":
        return (node.findtext("normaloff") or "").strip()
    if node.tag == "font":
        return node.findtext("family"), int(node.findtext("pointsize"))
    return (node.text or "").strip()


def properties(widget, allowed, kind):
    found = {}
    for prop in widget.findall("property"):
        name = prop.get("name")
        if name not in allowed:
            fail(f"{widget.get('name')}: the property {name} of {kind} is not supported")
        found[name] = value(prop)
        if (kind, name) in FIXED and found[name] != FIXED[(kind, name)]:
            fail(f"{widget.get('name')}: {name} must be {FIXED[(kind, name)]}")
    return found


def read_form(source):
    """The form's own properties, its controls as (kind, name, properties), and the tab order."""
    ui = ET.parse(source).getroot()
    form = ui.find("widget")
    if form.get("class") != "TForm":
        fail("the top widget must be a TForm")
    settings = properties(form, FORM_PROPERTIES, "TForm")
    tab_order = [t.text for t in ui.findall("tabstops/tabstop")]
    controls = []
    for widget in form.findall("widget"):
        kind, name = widget.get("class"), widget.get("name")
        if kind not in KINDS:
            fail(f"{name}: the framework has no {kind}")
        controls.append((kind, name, properties(widget, KINDS[kind], kind)))
    missing = set(tab_order) - {name for _, name, _ in controls}
    if missing:
        fail(f"the tab order names controls that do not exist: {sorted(missing)}")
    return ui.findtext("class"), settings, controls, tab_order


def write_table(source, output):
    _, settings, controls, tab_order = read_form(source)

    def row(*fields):
        if any("\t" in str(f) or "\n" in str(f) for f in fields):
            fail(f"{fields[0]}: a text with a tab or a line break cannot go in the table")
        return "\t".join(str(f) for f in fields)

    rows = [row("form", *settings["geometry"], settings.get("windowTitle", ""))]
    for kind, name, p in controls:
        rows.append(row("control", kind, name, *p["geometry"], int(bool(p.get("readOnly"))), p.get("text", "")))
    rows += [row("tab", name) for name in tab_order]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(rows) + "\n")


def main(source, output):
    cls, settings, controls, tab_order = read_form(source)
    members, lines = [], []
    for kind, name, p in controls:
        fields = [f".Name = {cpp_string(name)}", ".Bounds = {%d, %d, %d, %d}" % tuple(p["geometry"])]
        if "text" in p:
            fields.append(f".Text = {cpp_string(p['text'])}")
        if "accessibleName" in p:
            fields.append(f".AccessibleName = {cpp_string(p['accessibleName'])}")
        if p.get("readOnly"):
            fields.append(".ReadOnly = true")
        if "Color" in p:
            if p["Color"] not in COLORS:
                fail(f"{name}: the colour {p['Color']} is not supported")
            fields.append(f".Color = {COLORS[p['Color']]}")
        if "pixmap" in p:
            fields.append(f".Picture = {cpp_string(p['pixmap'])}")
        if p.get("AutoSize"):
            fields.append(".AutoSize = true")
        if name in tab_order:
            fields.append(f".TabOrder = {tab_order.index(name)}")
        members.append(f"  {kind}* {name} = nullptr;")
        lines.append(f"    {name} = form.Add<{kind}>({{{', '.join(fields)}}});")

    family, points = settings.get("font", ("MS Sans Serif", 8))
    form_fields = [
        f".Caption = {cpp_string(settings.get('windowTitle', ''))}",
        ".Bounds = {%d, %d, %d, %d}" % tuple(settings["geometry"]),
        f".FontName = {cpp_string(family)}",
        f".FontPoints = {points}",
        f".Icon = {cpp_string(settings.get('windowIcon', ''))}",
    ]
    lines.append(f"    form.ApplyLayout({{{', '.join(form_fields)}}});")

    text = "\n".join([
        f"// Made from {source.split('/')[-1]} by tools/ui_layout.py when the program is built: edit the form, not this.",
        "#pragma once",
        "",
        '#include "platform/Desktop.h"',
        "",
        "namespace Ui {",
        "",
        f"struct {cls} {{",
        *members,
        "",
        "  void setupUi(TForm& form) {",
        *lines,
        "  }",
        "};",
        "",
        "}  // namespace Ui",
        "",
    ])
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--table":
        write_table(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3:
        main(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
