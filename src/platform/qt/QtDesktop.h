// What the Qt desktop adds to the neutral one, for itself and its tests: the Qt widget behind a
// control, and texts and places in Qt's types.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/Desktop.h"

// The widget behind a control or form, as the kind of widget that it is.
template <class Widget = QWidget>
Widget* QtWidget(const TControl* control) {
  return static_cast<Widget*>(static_cast<QWidget*>(control->Handle()));
}

inline QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

inline QRect ToQt(const TRect& r) {
  return {r.Left, r.Top, r.Width, r.Height};
}

inline TRect ToTRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}
