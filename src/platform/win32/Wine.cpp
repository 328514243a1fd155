// Wine's differences from Windows that the Win32 desktop works around (see Wine.h).
#include "platform/win32/Wine.h"

// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "platform/DesktopRules.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"

bool IsWine(HMODULE ntdll) {
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

bool UnderWine() {
  static const bool wine = IsWine(::GetModuleHandleW(L"ntdll"));
  return wine;
}

namespace wine {

void SizeClientAgain(HWND window, const TRect& client) {
  RECT frame, got;
  ::GetWindowRect(window, &frame);
  ::GetClientRect(window, &got);
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + client.Width - got.right,
                 frame.bottom - frame.top + client.Height - got.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The text stays as it was, and so what Ctrl+C copies: only its control is narrowed. Returns
// the box's new size; nothing where it fits already.
std::optional<SIZE> NarrowBox(HWND box) {
  RECT frame;
  ::GetWindowRect(box, &frame);
  const TRect area = MonitorWorkArea(::MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST));
  const int excess = frame.right - frame.left - area.Width;
  HWND text = ::GetDlgItem(box, 0xFFFF);  // the message box's text
  if (excess <= 0 || !text) return std::nullopt;
  RECT place;
  ::GetWindowRect(text, &place);
  ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
  const int width = std::max(1, static_cast<int>(place.right - place.left) - excess);
  ::SetWindowLongW(text, GWL_STYLE, ::GetWindowLongW(text, GWL_STYLE) | SS_EDITCONTROL);
  HDC dc = ::GetDC(text);
  HGDIOBJ before =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0)));
  const std::wstring shown = Wide(WindowText(text));
  RECT needed{0, 0, width, 0};
  ::DrawTextW(dc, shown.c_str(), -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, before);
  ::ReleaseDC(text, dc);
  const int grow = std::max(0, static_cast<int>(needed.bottom - (place.bottom - place.top)));
  ::SetWindowPos(text, nullptr, 0, 0, width, place.bottom - place.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The buttons move to the middle of the narrower box and below the taller text.
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!IsButton(child)) continue;
    RECT button;
    ::GetWindowRect(child, &button);
    ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&button), 2);
    ::SetWindowPos(child, nullptr, button.left - excess / 2, button.top + grow, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const TRect size{0, 0, area.Width, frame.bottom - frame.top + grow};
  ::SetWindowPos(box, nullptr, area.Left, area.Top + std::max(0, area.Height - size.Height) / 2,
                 size.Width, size.Height, SWP_NOZORDER | SWP_NOACTIVATE);
  return SIZE{size.Width, size.Height};
}

// The window manager may still place the box as it was mapped, as wide as it was, after it was
// narrowed, and Wine then takes the place and size that the window manager reports (seen under
// openbox: 2 runs in 60, the box left 2 pixels off the screen, or as wide as it was). So from then
// on the box keeps its narrowed size and stays inside the work area; moved within it, it stays
// where it was put.
void KeepBoxInside(HWND box, int width, int height) {
  RECT frame;
  ::GetWindowRect(box, &frame);
  const TRect now = ToTRect(frame);
  const TRect kept =
      KeepInside({now.Left, now.Top, width, height},
                 MonitorWorkArea(::MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST)));
  if (kept != now) {
    ::SetWindowPos(box, nullptr, kept.Left, kept.Top, kept.Width, kept.Height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Wine places the box's buttons only after the box is first activated: the box is narrowed on a
// message posted then, which arrives in its modal loop.
const UINT kNarrowBox = ::RegisterWindowMessageW(L"Kestrum.NarrowBox");

// The subclass's data is the narrowed box's size (MAKELONG(width, height)), 0 until then.
LRESULT CALLBACK NarrowWhenShown(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR narrowed) {
  if (message == kNarrowBox) {
    if (const std::optional<SIZE> size = NarrowBox(box)) {
      ::SetWindowSubclass(box, NarrowWhenShown, id, MAKELONG(size->cx, size->cy));
    } else {
      ::RemoveWindowSubclass(box, NarrowWhenShown, id);
    }
    return 0;
  }
  const LRESULT result = ::DefSubclassProc(box, message, wParam, lParam);
  if (message == WM_WINDOWPOSCHANGED && narrowed) {
    KeepBoxInside(box, LOWORD(narrowed), HIWORD(narrowed));
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(box, NarrowWhenShown, id);
  return result;
}

LRESULT CALLBACK TakeLongNamesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data) {
  const auto& names = *reinterpret_cast<const LongNames*>(data);
  wchar_t* typed = nullptr;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK &&
      SUCCEEDED(names.dialog->GetFileName(&typed)) && typed) {
    std::wstring name = typed;
    ::CoTaskMemFree(typed);
    const bool absolute = name.starts_with(L"\\") || (name.size() > 1 && name[1] == L':');
    Com<IShellItem> folder;
    wchar_t* shown = nullptr;
    if (!absolute && SUCCEEDED(names.dialog->GetFolder(&folder)) &&
        SUCCEEDED(folder->GetDisplayName(SIGDN_FILESYSPATH, &shown))) {
      name = std::wstring(shown) + L"\\" + name;
      ::CoTaskMemFree(shown);
    }
    name = FullPathName(name);
    const DWORD attributes = ::GetFileAttributesW(SystemName(name).c_str());
    if (name.size() >= MAX_PATH &&
        (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))) {
      *names.taken = name;
      names.dialog->Close(S_OK);
      return 0;
    }
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(window, TakeLongNamesProc, id);
  return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void FitBoxToWorkArea(HWND box) {
  ::SetWindowSubclass(box, NarrowWhenShown, 1, 0);
  ::PostMessageW(box, kNarrowBox, 0, 0);
}

void TakeLongNames(HWND shown, LongNames* names) {
  ::SetWindowSubclass(shown, TakeLongNamesProc, 1, reinterpret_cast<DWORD_PTR>(names));
}

}  // namespace wine
