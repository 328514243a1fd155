// What the Win32 desktop adds to the neutral one, for itself and its tests.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Desktop.h"

// What the backend keeps for a control or form beside its window.
struct TControl::Native {
  HWND window = nullptr;
  HWND label = nullptr;   // hidden, just before an edit: its name for screen readers
  bool coloured = false;  // an edit, whose background is `color`
  TColor color = TColor::clWindow;
  HBITMAP picture = nullptr;  // an image's drawing at its current size
  HFONT font = nullptr;       // a form's, at its current pixels per inch
  HWND focus = nullptr;       // a form's control that had the focus when it was last deactivated
  int dpi = 0;                // a form's pixels per inch; 0 until first asked
  bool dragged = false;       // a form's: inside the system's move loop (moved or sized)
};

// One reference to a COM object, released at the end of its scope.
template <class Interface>
struct Com {
  Interface* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  Interface* operator->() const { return p; }
  Interface** operator&() { return &p; }
};

// A place on the screen as the neutral code takes it.
inline TRect ToTRect(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The work area of a monitor: the screen less the task bar.
inline TRect MonitorWorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(monitor, &info);
  return ToTRect(info.rcWork);
}

inline bool IsButton(HWND window) {
  wchar_t name[16] = {};
  return window && ::GetClassNameW(window, name, 16) && ::lstrcmpiW(name, L"Button") == 0;
}

// The window behind a control or form.
inline HWND WindowOf(const TControl* control) {
  return static_cast<HWND>(control->Handle());
}

// An open-file filter "Text|patterns|Text|patterns" in the system's form: each text and its
// patterns ended by a null character, the whole by one more.
std::wstring Win32Filter(const std::string& filter);
