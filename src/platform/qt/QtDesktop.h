// What the Qt desktop adds to the neutral one, for its tests: Qt's form of a filter, and the
// Qt widget behind a control.
#pragma once

#include <QStringList>
#include <QWidget>

#include "platform/Desktop.h"

// An open-file filter "Text|patterns|Text|patterns" in Qt's form "Text (patterns)". "*.*" means
// every file here, which Qt writes "*" ("*.*" would hide names without a dot).
QStringList QtNameFilters(const std::string& filter);

// The widget behind a control or form, as the kind of widget that it is.
template <class Widget = QWidget>
Widget* QtWidget(const TControl* control) {
  return static_cast<Widget*>(static_cast<QWidget*>(control->Handle()));
}
