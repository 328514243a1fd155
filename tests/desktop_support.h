// What the desktop's tests share: a place and size printed readably when an assertion fails.
#pragma once

#include <ostream>

#include "platform/Desktop.h"

inline void PrintTo(const TRect& r, std::ostream* out) {
  *out << r.Left << ',' << r.Top << ' ' << r.Width << 'x' << r.Height;
}
