#!/usr/bin/env python3
"""Turns a Qt Designer form into the C++ that builds it with Kestrum's desktop framework.

    ui_layout.py FORM.ui OUTPUT.h

The form stays the one place where the window's places, sizes, texts, colours, flags, font and
tab order are kept, editable in Designer; every system's build makes its window from this output.
The output declares namespace Ui { struct <class> } with a pointer per control and
setupUi(TForm&), in the manner of Qt's own uic. Anything in the form that the framework cannot
show stops the build with a message, so that nothing in the form is silently dropped.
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


def main(source, output):
    ui = ET.parse(source).getroot()
    form = ui.find("widget")
    if form.get("class") != "TForm":
        fail("the top widget must be a TForm")
    settings = properties(form, FORM_PROPERTIES, "TForm")
    tab_order = [t.text for t in ui.findall("tabstops/tabstop")]

    members, lines = [], []
    for widget in form.findall("widget"):
        kind, name = widget.get("class"), widget.get("name")
        if kind not in KINDS:
            fail(f"{name}: the framework has no {kind}")
        p = properties(widget, KINDS[kind], kind)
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

    missing = set(tab_order) - {w.get("name") for w in form.findall("widget")}
    if missing:
        fail(f"the tab order names controls that do not exist: {sorted(missing)}")
    family, points = settings.get("font", ("MS Sans Serif", 8))
    form_fields = [
        f".Caption = {cpp_string(settings.get('windowTitle', ''))}",
        ".Bounds = {%d, %d, %d, %d}" % tuple(settings["geometry"]),
        f".FontName = {cpp_string(family)}",
        f".FontPoints = {points}",
        f".Icon = {cpp_string(settings.get('windowIcon', ''))}",
    ]
    lines.append(f"    form.ApplyLayout({{{', '.join(form_fields)}}});")

    cls = ui.findtext("class")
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
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
