// What the Win32 desktop adds to the neutral one, for its tests.
#pragma once

#include <string>

#include "platform/Desktop.h"

// An open-file filter "Text|patterns|Text|patterns" in the system's form: each text and its
// patterns ended by a null character, the whole by one more.
std::wstring Win32Filter(const std::string& filter);
