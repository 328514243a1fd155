// Names and texts cross into Win32 here: UTF-8 inside the program, UTF-16 at the system's calls.
#pragma once

#include <windows.h>

#include <string>

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The name made absolute as the system does it (GetFullPathNameW).
std::wstring FullPathName(const std::wstring& name);

// The name as the system's file calls take it: a long absolute path gets the \\?\ form, which
// lifts the 260-character limit; other names are left as they are.
std::wstring SystemName(const std::wstring& name);

// A window's text: an edit's contents, a button's caption, a top-level window's title.
std::string WindowText(HWND window);
