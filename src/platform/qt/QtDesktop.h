// What the Qt desktop adds to the neutral one, for itself and its tests: Qt's form of a filter,
// the Qt widget behind a control, and texts and places in Qt's types.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "platform/Desktop.h"

// A filter entry's patterns as Qt and the desktop's chooser take them. "*.*" means every file
// here, which they write "*" ("*.*" would hide names without a dot).
QStringList QtPatterns(const TFilterEntry& entry);

// An open-file filter "Text|patterns|Text|patterns" in Qt's form "Text (patterns)".
QStringList QtNameFilters(const std::string& filter);

// Runs the open-file dialog as the desktop's own file chooser, through the XDG desktop portal:
// whether the person confirmed a choice (the dialog then holds it). Nothing where the session
// offers no chooser, or where the person chose another Qt platform theme: Qt's own dialog then.
std::optional<bool> ExecuteThroughPortal(TOpenDialog& dialog, QWidget* owner);

// The widget behind a control or form, as the kind of widget that it is.
template <class Widget = QWidget>
Widget* QtWidget(const TControl* control) {
  return static_cast<Widget*>(static_cast<QWidget*>(control->Handle()));
}

inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

inline QRect Q(const TRect& r) {
  return {r.Left, r.Top, r.Width, r.Height};
}

inline TRect T(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}
