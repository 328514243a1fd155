#!/usr/bin/env python3
"""tools/ui_layout.py: what it makes of a Designer form, and the forms it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), "..", "tools", "ui_layout.py")
FORM = os.path.join(os.path.dirname(__file__), "..", "src", "checker", "UnitMain.ui")


def form(controls, tabstops="", form_properties=""):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>TTest</class>
 <widget class="TForm" name="Test">
  <property name="geometry"><rect><x>1</x><y>2</y><width>30</width><height>40</height></rect></property>
  {form_properties}
  {controls}
 </widget>
 <tabstops>{tabstops}</tabstops>
</ui>"""


def edit(name="E", extra=""):
    return f"""<widget class="TEdit" name="{name}">
   <property name="geometry"><rect><x>5</x><y>6</y><width>7</width><height>8</height></rect></property>
   {extra}
  </widget>"""


def convert(text, *flags):
    with tempfile.TemporaryDirectory() as folder:
        source, output = os.path.join(folder, "f.ui"), os.path.join(folder, "ui_f.h")
        with open(source, "w", encoding="utf-8") as out:
            out.write(text)
        run = subprocess.run([sys.executable, TOOL, *flags, source, output], capture_output=True, text=True)
        if run.returncode != 0:
            return run.returncode, None, run.stderr.strip()
        with open(output, encoding="utf-8") as made:
            return run.returncode, made.read(), run.stderr.strip()


class UiLayout(unittest.TestCase):
    def test_the_window_form(self):
        with open(FORM, encoding="utf-8") as f:
            status, made, _ = convert(f.read())
        self.assertEqual(status, 0)
        for line in [
            'EditMd5 = form.Add<TEdit>({.Name = "EditMd5", .Bounds = {16, 48, 337, 21}, '
            '.Text = "校验结果", .AccessibleName = "校验结果", .ReadOnly = true, .Color = TColor::clBtnFace, .TabOrder = 1});',
            'Image1 = form.Add<TImage>({.Name = "Image1", .Bounds = {168, 96, 267, 19}, '
            '.AccessibleName = "Kestrum 横幅", .Picture = ":/kestrum/banner.bmp", .AutoSize = true});',
            'form.ApplyLayout({.Caption = "Kestrum", .Bounds = {385, 315, 456, 135}, '
            '.FontName = "MS Sans Serif", .FontPoints = 8, .Icon = ":/kestrum/kestrum.png"});',
        ]:
            self.assertIn(line, made)

    def test_what_is_carried_over(self):
        cases = [
            ("text with quotes and a backslash",
             edit(extra='<property name="text"><string>a "b" \\c</string></property>'),
             '.Text = "a \\"b\\" \\\\c"'),
            ("accessible name", edit(extra='<property name="accessibleName"><string>文件名</string></property>'),
             '.AccessibleName = "文件名"'),
            ("tab order from the tab stops", edit("A") + edit("B"),
             '.Name = "B", .Bounds = {5, 6, 7, 8}, .TabOrder = 0'),
        ]
        for what, controls, expected in cases:
            with self.subTest(what):
                status, made, _ = convert(form(controls, "<tabstop>B</tabstop><tabstop>A</tabstop>"
                                               if "tab order" in what else ""))
                self.assertEqual(status, 0)
                self.assertIn(expected, made)

    def test_the_table_for_tests(self):
        # Read as XML: the same table however the form is indented, here not at all.
        text = form(edit("A", '<property name="text"><string>文 件</string></property>'
                              '<property name="readOnly"><bool>true</bool></property>') + edit("B"),
                    "<tabstop>B</tabstop><tabstop>A</tabstop>",
                    '<property name="windowTitle"><string>Two words</string></property>')
        flat = "".join(line.strip() for line in text.splitlines())
        for what, source in [("indented", text), ("flat", flat)]:
            with self.subTest(what):
                status, made, _ = convert(source, "--table")
                self.assertEqual(status, 0)
                self.assertEqual(made.splitlines(), [
                    "form\t1\t2\t30\t40\tTwo words",
                    "control\tTEdit\tA\t5\t6\t7\t8\t1\t文 件",
                    "control\tTEdit\tB\t5\t6\t7\t8\t0\t",
                    "tab\tB",
                    "tab\tA",
                ])

    def test_forms_it_refuses(self):
        cases = [
            ("a property the framework cannot show",
             form(edit(extra='<property name="maxLength"><number>3</number></property>')),
             "E: the property maxLength of TEdit is not supported"),
            ("a kind the framework lacks",
             form('<widget class="QCheckBox" name="C"></widget>'), "C: the framework has no QCheckBox"),
            ("a raised bevel",
             form('<widget class="TBevel" name="B"><property name="frameShadow">'
                  '<enum>QFrame::Raised</enum></property></widget>'),
             "B: frameShadow must be QFrame::Sunken"),
            ("a colour it does not know",
             form(edit(extra='<property name="Color" stdset="0"><string>clRed</string></property>')),
             "E: the colour clRed is not supported"),
            ("a tab stop naming nothing", form(edit(), "<tabstop>Gone</tabstop>"),
             "the tab order names controls that do not exist: ['Gone']"),
            ("a form property it cannot show",
             form(edit(), form_properties='<property name="windowOpacity"><double>0.5</double></property>'),
             "Test: the property windowOpacity of TForm is not supported"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                status, made, error = convert(text)
                self.assertNotEqual(status, 0)
                self.assertIsNone(made)
                self.assertEqual(error, "ui_layout.py: " + message)


if __name__ == "__main__":
    unittest.main()
