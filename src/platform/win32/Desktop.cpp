// The desktop framework on the Win32 API: the system's own window, edit and button controls,
// item-based open-file dialog and message box, through user32, gdi32, comctl32, ole32 and
// shell32, wide calls only. The layout itself is shared (platform/Desktop.cpp); this file gives
// it the primitives, at the window's own pixels per inch.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Backend.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"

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
};

namespace {

constexpr wchar_t kFormClass[] = L"TForm";
// A single fixed border, the system menu and minimise only. No WS_CLIPCHILDREN: the bevel draws
// only its frame, and the form paints what lies inside it.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

HINSTANCE Instance() {
  return ::GetModuleHandleW(nullptr);
}

// The object behind one of our windows.
TControl* ControlOf(HWND window) {
  return reinterpret_cast<TControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool IsForm(HWND window) {
  wchar_t name[16] = {};
  return window && ::GetClassNameW(window, name, 16) && std::wstring_view(name) == kFormClass;
}

bool IsButton(HWND window) {
  wchar_t name[16] = {};
  return window && ::GetClassNameW(window, name, 16) && ::lstrcmpiW(name, L"Button") == 0;
}

TRect T(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TRect WorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(monitor, &info);
  return T(info.rcWork);
}

// Per-monitor pixels per inch came with Windows 10 1607; before, every window has the system's.
template <class Function>
Function* User32(const char* name) {
  return reinterpret_cast<Function*>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32"), name)));
}
const auto getDpiForWindow = User32<UINT WINAPI(HWND)>("GetDpiForWindow");
const auto adjustWindowRectExForDpi =
    User32<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");

int WindowDpi(HWND window) {
  if (getDpiForWindow) return static_cast<int>(getDpiForWindow(window));
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// A picture in the program's resources, named after the layout's resource path: the file name
// without its extension, in capitals (":/kestrum/banner_150.bmp" is BANNER_150).
HBITMAP LoadPicture(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  name.erase(std::min(name.find('.'), name.size()));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::toupper(c); });
  return static_cast<HBITMAP>(
      ::LoadImageW(Instance(), Wide(name).c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

TRect BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  ::GetObjectW(bitmap, sizeof info, &info);
  return {0, 0, info.bmWidth, info.bmHeight};
}

// The picture shrunk to the size with the system's best filter; the same one when it already
// has the size.
HBITMAP Resized(HBITMAP picture, int width, int height) {
  const TRect size = BitmapSize(picture);
  if (size.Width == width && size.Height == height) return picture;
  HDC screen = ::GetDC(nullptr);
  HDC from = ::CreateCompatibleDC(screen), to = ::CreateCompatibleDC(screen);
  HBITMAP resized = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ fromBefore = ::SelectObject(from, picture), toBefore = ::SelectObject(to, resized);
  ::SetStretchBltMode(to, HALFTONE);
  ::SetBrushOrgEx(to, 0, 0, nullptr);
  ::StretchBlt(to, 0, 0, width, height, from, 0, 0, size.Width, size.Height, SRCCOPY);
  ::SelectObject(from, fromBefore);
  ::SelectObject(to, toBefore);
  ::DeleteDC(from);
  ::DeleteDC(to);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(picture);
  return resized;
}

// Focuses the first control of the form in tab order, with its text selected if it is an edit.
void FocusFirst(HWND form) {
  HWND first = ::GetNextDlgTabItem(form, nullptr, FALSE);
  if (!first) return;
  ::SetFocus(first);
  if (::SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    ::SendMessageW(first, EM_SETSEL, 0, -1);
  }
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = static_cast<TForm*>(ControlOf(window));
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        if (auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam)))) {
          button->Click();
        }
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // An edit's background is the layout's colour; a read-only one asks as a static does.
      if (const TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
          control && control->N().coloured) {
        const int index = control->N().color == TColor::clBtnFace ? COLOR_BTNFACE : COLOR_WINDOW;
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(index));
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(index));
      }
      break;
    case WM_ACTIVATE:
      // The focus leaves with the form and comes back with it, as a dialog's does; the first
      // time, it goes to the first control in tab order.
      if (!form) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(window, focus)) form->N().focus = focus;
      } else {
        HWND saved = form->N().focus;
        if (saved && ::IsWindow(saved)) {
          ::SetFocus(saved);
        } else {
          FocusFirst(window);
        }
        return 0;
      }
      break;
    case WM_DPICHANGED:
      // Moved to a monitor of another density, or the density changed: laid out again for it,
      // in the place and size that the system suggests.
      if (!form) break;
      form->N().dpi = HIWORD(wParam);
      form->Rescale();
      if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
        const TRect r = T(*suggested);
        ::SetWindowPos(window, nullptr, r.Left, r.Top, r.Width, r.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_CLOSE:
      // The form is destroyed with its object; closing the main one ends the message loop.
      ::ShowWindow(window, SW_HIDE);
      if (Application->MainForm() && H(Application->MainForm()) == window) ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterFormClass() {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = FormProc;
  form.hInstance = Instance();
  form.hIcon = ::LoadIconW(Instance(), L"KESTRUM");
  form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  ::RegisterClassExW(&form);
}

// Hands one message to its window: Enter clicks a focused button as Space does, Enter elsewhere
// and Escape do nothing (the form has no default or cancel button), Tab and Shift+Tab move
// through the tab stops and select an edit's text on the way in.
void Deliver(MSG& message) {
  HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
  if (IsForm(root)) {
    if (message.message == WM_KEYDOWN &&
        (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
      if (message.wParam == VK_RETURN && IsButton(message.hwnd)) {
        ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
      }
      return;
    }
    if (::IsDialogMessageW(root, &message)) return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

// How the launcher asked the program's first window to be shown.
int ShowRequest() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  return startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWNORMAL;
}

// Runs an action on the next window of this thread that is activated while the object lives,
// once: the moment a modal window of the system (the open-file dialog, a message box) has its
// size and is about to show. The hook is the thread's own.
class OnNextActivation {
 public:
  explicit OnNextActivation(std::function<void(HWND)> action) {
    action_ = std::move(action);
    hook_ = ::SetWindowsHookExW(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
  }
  ~OnNextActivation() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    action_ = nullptr;
  }
  OnNextActivation(const OnNextActivation&) = delete;
  OnNextActivation& operator=(const OnNextActivation&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && action_) {
      const auto action = std::exchange(action_, nullptr);
      action(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static thread_local std::function<void(HWND)> action_;
  HHOOK hook_ = nullptr;
};
thread_local std::function<void(HWND)> OnNextActivation::action_;

// Centres a dialog across the monitor that shows its owner, a third of the free height above
// it and two thirds below.
void Centre(HWND dialog) {
  RECT frame;
  ::GetWindowRect(dialog, &frame);
  const TRect size = T(frame);
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  const TRect area =
      WorkArea(::MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST));
  ::SetWindowPos(dialog, nullptr, area.Left + (area.Width - size.Width) / 2,
                 area.Top + std::max(0, area.Height - size.Height) / 3, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A message box wider than its monitor's work area (a long path has no space to break at, and
// Wine's boxes then grow to the whole line) is narrowed to the work area: its text breaks
// inside words, as an edit control's does, and the box grows downwards to hold it. The text
// itself, and so what Ctrl+C copies, stays as it was.
void FitBoxToWorkArea(HWND box) {
  RECT frame;
  ::GetWindowRect(box, &frame);
  const TRect area = WorkArea(::MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST));
  const int excess = frame.right - frame.left - area.Width;
  HWND text = ::GetDlgItem(box, 0xFFFF);  // the message box's text
  if (excess <= 0 || !text) return;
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
}

// The box is fitted once it has laid itself out and shows: Wine's places its buttons only after
// it is first activated. A message posted on activation arrives in the box's own modal loop.
const UINT kFitBox = ::RegisterWindowMessageW(L"Kestrum.FitBox");

LRESULT CALLBACK FitWhenShown(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR) {
  if (message == kFitBox) {
    FitBoxToWorkArea(box);
    ::RemoveWindowSubclass(box, FitWhenShown, id);
    return 0;
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(box, FitWhenShown, id);
  return ::DefSubclassProc(box, message, wParam, lParam);
}

void FitToWorkArea(HWND box) {
  ::SetWindowSubclass(box, FitWhenShown, 1, 0);
  ::PostMessageW(box, kFitBox, 0, 0);
}

// Keeps the program's other windows disabled while a modal window shows (the system's dialog
// disables only its owner), and enables them again afterwards.
class OtherWindowsDisabled {
 public:
  explicit OtherWindowsDisabled(HWND owner) : owner_(owner) {
    ::EnumThreadWindows(::GetCurrentThreadId(), Disable, reinterpret_cast<LPARAM>(this));
  }
  ~OtherWindowsDisabled() {
    for (HWND window : disabled_) ::EnableWindow(window, TRUE);
  }
  OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
  OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM self) {
    auto* disabling = reinterpret_cast<OtherWindowsDisabled*>(self);
    if (window != disabling->owner_ && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
      ::EnableWindow(window, FALSE);
      disabling->disabled_.push_back(window);
    }
    return TRUE;
  }
  HWND owner_;
  std::vector<HWND> disabled_;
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

// The folder part of a path and its last name.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {L"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The dialog and where a name confirmed past it goes.
struct LongNames {
  IFileOpenDialog* dialog;
  std::optional<std::wstring>* taken;
};

// Wine's item dialog (whose name box is the edit 0x480) makes the chosen path in a buffer of
// MAX_PATH characters and overruns it, ending the program, when the path is longer. Such a name
// is taken here when it is confirmed, before the dialog sees it: joined to the folder shown and
// made absolute, and the dialog closed as confirmed. A folder's name is left to the dialog, which
// opens it.
LRESULT CALLBACK TakeLongNames(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data) {
  const auto& names = *reinterpret_cast<const LongNames*>(data);
  HWND box = ::GetDlgItem(window, 0x480);
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && box) {
    std::wstring name = Wide(WindowText(box));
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
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(window, TakeLongNames, id);
  return ::DefSubclassProc(window, message, wParam, lParam);
}

// The item-based dialog of Windows Vista and later; nullopt when it cannot be created.
std::optional<bool> ExecuteItemDialog(TOpenDialog& dialog, HWND owner) {
  Com<IFileOpenDialog> open;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&open)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  open->GetOptions(&options);
  options &= ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);  // the chosen name need not exist
  open->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);

  std::vector<std::pair<std::wstring, std::wstring>> texts;
  for (const TFilterEntry& entry : FilterEntries(dialog.Filter)) {
    texts.emplace_back(Wide(entry.Text), Wide(entry.Patterns));
  }
  std::vector<COMDLG_FILTERSPEC> types;
  for (const auto& [text, patterns] : texts) types.push_back({text.c_str(), patterns.c_str()});
  if (!types.empty()) {
    open->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    open->SetFileTypeIndex(static_cast<UINT>(std::clamp<int>(dialog.FilterIndex, 1, types.size())));
  }
  // The path chosen last: its folder shown, its name offered; until then the current folder.
  auto [folder, name] = SplitPath(FullPathName(Wide(dialog.FileName)));
  if (dialog.FileName.empty()) folder = FullPathName(L".");
  Com<IShellItem> place;
  if (!folder.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&place)))) {
    open->SetFolder(place.p);
  }
  if (!dialog.FileName.empty()) open->SetFileName(name.c_str());

  OtherWindowsDisabled others(owner);
  std::optional<std::wstring> taken;
  LongNames names{open.p, &taken};
  OnNextActivation centre([&names](HWND shown) {
    Centre(shown);
    ::SetWindowSubclass(shown, TakeLongNames, 1, reinterpret_cast<DWORD_PTR>(&names));
  });
  const HRESULT result = open->Show(owner);
  if (taken) {
    dialog.FileName = Utf8(*taken);
  } else {
    Com<IShellItem> chosen;
    wchar_t* path = nullptr;
    if (FAILED(result) || FAILED(open->GetResult(&chosen)) ||
        FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      return false;  // cancelled, or nothing to show
    }
    dialog.FileName = Utf8(path);
    ::CoTaskMemFree(path);
  }
  UINT index = 0;
  if (SUCCEEDED(open->GetFileTypeIndex(&index)) && index >= 1) {
    dialog.FilterIndex = static_cast<int>(index);
  }
  return true;
}

// The common dialog of older systems, where the item-based one cannot be created.
bool ExecuteCommonDialog(TOpenDialog& dialog, HWND owner) {
  const std::wstring filter = Win32Filter(dialog.Filter);
  std::wstring file = Wide(dialog.FileName);
  file.resize(32768);  // room for long paths
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = owner;
  open.lpstrFilter = filter.c_str();
  open.nFilterIndex = static_cast<DWORD>(dialog.FilterIndex);
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  open.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR;
  OtherWindowsDisabled others(owner);
  OnNextActivation centre(Centre);
  if (!::GetOpenFileNameW(&open)) return false;
  dialog.FileName = Utf8(file.c_str());
  dialog.FilterIndex = static_cast<int>(open.nFilterIndex);
  return true;
}

HWND CreateControl(TControl* control, TForm& owner, const wchar_t* kind, DWORD style,
                   DWORD extended, const TControlSettings& settings) {
  static int nextId = 100;  // clear of IDOK and IDCANCEL, which the dialog manager sends
  const TRect& b = settings.Bounds;
  if (!settings.AccessibleName.empty() && kind == std::wstring_view(L"EDIT")) {
    // Screen readers name an edit by the label just before it, which needs not show.
    control->N().label = ::CreateWindowExW(0, L"STATIC", Wide(settings.AccessibleName).c_str(),
                                           WS_CHILD | SS_NOPREFIX, b.Left, b.Top, 0, 0, H(&owner),
                                           nullptr, Instance(), nullptr);
  }
  HWND window = ::CreateWindowExW(
      extended, kind, Wide(settings.Text).c_str(), WS_CHILD | WS_VISIBLE | style, b.Left, b.Top,
      b.Width, b.Height, H(&owner), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
      Instance(), nullptr);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  if (HFONT font = owner.N().font) {
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return window;
}

}  // namespace

TControl::TControl() : native_(std::make_unique<Native>()) {}

TControl::~TControl() {
  if (native_->label) ::DestroyWindow(native_->label);
  if (native_->window) ::DestroyWindow(native_->window);  // a form's controls with it
  if (native_->picture) ::DeleteObject(native_->picture);
  if (native_->font) ::DeleteObject(native_->font);
}

void* TControl::Handle() const {
  return native_->window;
}

namespace backend {

int FormDpi(const TForm& form) {
  if (!form.N().dpi) form.N().dpi = WindowDpi(H(&form));
  return form.N().dpi;
}

int SetFont(TForm& form, const std::string& family, int pixels) {
  HFONT font = ::CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Wide(family).c_str());
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  HWND window = H(&form);
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (form.N().font) ::DeleteObject(form.N().font);
  form.N().font = font;
  return metrics.tmHeight;
}

TRect PictureSize(const std::string& resource) {
  HBITMAP picture = LoadPicture(resource);
  const TRect size = BitmapSize(picture);
  ::DeleteObject(picture);
  return size;
}

void ShowPicture(TImage& image, const std::string& resource, int width, int height) {
  HBITMAP picture = LoadPicture(PictureAt(resource, PictureSize(resource).Height, height));
  if (!picture) return;
  picture = Resized(picture, width, height);
  ::SendMessageW(H(&image), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
  if (image.N().picture) ::DeleteObject(image.N().picture);
  image.N().picture = picture;
}

void Place(TControl& control, const TRect& b) {
  ::SetWindowPos(H(&control), nullptr, b.Left, b.Top, b.Width, b.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void OrderTabStops(TForm&, const std::vector<TControl*>& order) {
  // The dialog manager moves through the tab stops in the order of the controls' windows; each
  // edit's label stays just before it.
  HWND after = HWND_TOP;
  for (const TControl* stop : order) {
    for (HWND window : {stop->N().label, H(stop)}) {
      if (!window) continue;
      ::SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = window;
    }
  }
}

void SetCaption(TForm& form, const std::string& caption, const std::string&) {
  // The icon is the window class's, from the resources.
  ::SetWindowTextW(H(&form), Wide(caption).c_str());
}

TRect WorkArea(int x, int y) {
  return ::WorkArea(::MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST));
}

TRect FrameAround(const TForm& form, const TRect& c) {
  RECT frame{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height};
  if (adjustWindowRectExForDpi) {
    adjustWindowRectExForDpi(&frame, kFormStyle, FALSE, 0, static_cast<UINT>(FormDpi(form)));
  } else {
    ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  }
  return T(frame);
}

void PlaceClient(TForm& form, const TRect& client) {
  const TRect frame = FrameAround(form, client);
  ::SetWindowPos(H(&form), nullptr, frame.Left, frame.Top, frame.Width, frame.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace backend

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  // The open-file dialog is a COM object; the program's one thread is its apartment.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  RegisterFormClass();
}

void TApplication::Run() {
  HWND main = H(MainForm());
  ::ShowWindow(main, ShowRequest());
  ::UpdateWindow(main);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(message);
  Finalize();
}

void TApplication::Finalize() {
  forms_.clear();
}

void TApplication::ProcessMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // for the loop in Run
      break;
    }
    Deliver(message);
  }
}

std::string TApplication::Title() const {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return TitleFromExecutable(Utf8(path));
}

void TApplication::ShowException(const std::string& message) {
  HWND owner = ::GetActiveWindow();
  if (!owner && MainForm()) owner = H(MainForm());
  OnNextActivation fit(FitToWorkArea);
  ::MessageBoxW(owner, Wide(WithFullStop(message)).c_str(), Wide(Title()).c_str(),
                MB_OK | MB_ICONERROR);
}

TForm::TForm() {
  // The size and place come with the layout; until then the window is hidden.
  N().window = ::CreateWindowExW(0, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                 nullptr, nullptr, Instance(), nullptr);
  ::SetWindowLongPtrW(N().window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<TControl*>(this)));
  // The size cannot change: the system menu says so from the start, not only once it is opened.
  HMENU menu = ::GetSystemMenu(N().window, FALSE);
  ::EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
  ::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
}

TForm::~TForm() {
  // The controls go first, while the form's window and font are still theirs.
  controls_.clear();
  ::SetWindowLongPtrW(N().window, GWLP_USERDATA, 0);
}

TBevel::TBevel(TForm& owner, const TControlSettings& settings) {
  N().window = CreateControl(this, owner, L"STATIC", SS_ETCHEDFRAME, 0, settings);
}

TImage::TImage(TForm& owner, const TControlSettings& settings) {
  // The picture is drawn at the control's size, which the layout gives it.
  N().window = CreateControl(this, owner, L"STATIC", SS_BITMAP | SS_REALSIZECONTROL, 0,
                             {.Bounds = settings.Bounds});
  // A screen reader names a picture by its window's text. Set past the static control, which
  // would take a picture's text for the name of a resource to show.
  ::DefWindowProcW(N().window, WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(Wide(settings.AccessibleName).c_str()));
}

TEdit::TEdit(TForm& owner, const TControlSettings& settings) {
  N().window = CreateControl(this, owner, L"EDIT",
                             WS_TABSTOP | ES_AUTOHSCROLL | (settings.ReadOnly ? ES_READONLY : 0),
                             WS_EX_CLIENTEDGE, settings);
  N().coloured = true;
  N().color = settings.Color;
}

std::string TEdit::Text() const {
  return WindowText(H(this));
}

void TEdit::SetText(const std::string& text) {
  ::SetWindowTextW(H(this), Wide(text).c_str());
}

TButton::TButton(TForm& owner, const TControlSettings& settings) {
  N().window = CreateControl(this, owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, settings);
}

std::wstring Win32Filter(const std::string& filter) {
  std::wstring system;
  for (const TFilterEntry& entry : FilterEntries(filter)) {
    system += Wide(entry.Text) + L'\0' + Wide(entry.Patterns) + L'\0';
  }
  return system + L'\0';
}

bool TOpenDialog::Execute() {
  HWND owner = H(owner_);
  if (const std::optional<bool> confirmed = ExecuteItemDialog(*this, owner)) return *confirmed;
  return ExecuteCommonDialog(*this, owner);
}
