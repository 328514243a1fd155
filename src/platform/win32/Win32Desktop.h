// What the Win32 desktop adds to the neutral one, for itself and its tests.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Desktop.h"

// The window behind a control or form.
inline HWND H(const TControl* control) {
  return static_cast<HWND>(control->Handle());
}

// An open-file filter "Text|patterns|Text|patterns" in the system's form: each text and its
// patterns ended by a null character, the whole by one more.
std::wstring Win32Filter(const std::string& filter);
