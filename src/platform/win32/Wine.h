// Where Wine does otherwise than Windows, and what the Win32 desktop does about it. Each
// workaround is called only under Wine (`UnderWine()`), so that on Windows the desktop does as the
// system does, and the lot can be tested, and one day removed, as one unit.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

#include <optional>
#include <string>

#include "platform/Desktop.h"

// Whether this ntdll is Wine's (it exports wine_get_version).
bool IsWine(HMODULE ntdll);
// Whether the program runs under Wine.
bool UnderWine();

namespace wine {

// Wine draws every frame at the system's density, whatever the window's: the window, just given
// the frame for a client area, is sized again so that the client area gets CLIENT's size.
void SizeClientAgain(HWND window, const TRect& client);

// Wine's message box grows to the whole line of a text with no space to break at (a long path),
// where Windows wraps it, and can be wider than the screen. Run on the box as it is activated,
// this narrows it to its monitor's work area once it has laid itself out: its text breaks inside
// words, as an edit control's does, and the box grows downwards to hold it. It keeps that size
// and stays in the work area, where a window manager would place it as it was first mapped.
void FitBoxToWorkArea(HWND box);

// Wine's item dialog makes the chosen path in a buffer of MAX_PATH characters and overruns it,
// ending the program, when the path is longer. Set on the dialog's window as it shows, this takes
// such a name when it is confirmed, before the dialog sees it: into `taken`, joined to the
// folder shown and made absolute, and the dialog closes as confirmed. Folders are left to it.
struct LongNames {
  IFileOpenDialog* dialog;
  std::optional<std::wstring>* taken;
};
void TakeLongNames(HWND shown, LongNames* names);

}  // namespace wine
