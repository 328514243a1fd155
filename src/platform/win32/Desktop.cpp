// The desktop framework on the Win32 API: the system's own window, edit and button controls,
// open-file dialog and message box, through user32, gdi32, comctl32 and comdlg32, wide calls
// only.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/Desktop.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"

namespace {

constexpr wchar_t kFormClass[] = L"TForm";
// A single fixed border, the system menu and minimise only. No WS_CLIPCHILDREN: the bevel draws
// only its frame, and the form paints what lies inside it.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Window properties that the form keeps on its controls and itself.
constexpr wchar_t kColor[] = L"Kestrum.Color";  // on an edit: 1 window colour, 2 button face
constexpr wchar_t kFocus[] = L"Kestrum.Focus";  // on a form: the control that had the focus
constexpr wchar_t kFont[] = L"Kestrum.Font";    // on a form: its font

HINSTANCE Instance() {
  return ::GetModuleHandleW(nullptr);
}

bool IsForm(HWND window) {
  wchar_t name[16] = {};
  return window && ::GetClassNameW(window, name, 16) && std::wstring_view(name) == kFormClass;
}

bool IsButton(HWND window) {
  wchar_t name[16] = {};
  return window && ::GetClassNameW(window, name, 16) && ::lstrcmpiW(name, L"Button") == 0;
}

// A picture or icon in the program's resources, named after the layout's resource path: the file
// name without its extension, in capitals (":/kestrum/banner.bmp" is BANNER).
std::wstring ResourceName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  name.erase(std::min(name.find('.'), name.size()));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::toupper(c); });
  return Wide(name);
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

LRESULT CALLBACK FormProc(HWND form, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        const auto button = reinterpret_cast<TButton*>(
            ::GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
        if (button) button->Click();
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // An edit's background is the layout's colour; a read-only one asks as a static does.
      if (HANDLE color = ::GetPropW(reinterpret_cast<HWND>(lParam), kColor)) {
        const int index = color == reinterpret_cast<HANDLE>(2) ? COLOR_BTNFACE : COLOR_WINDOW;
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(index));
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(index));
      }
      break;
    case WM_ACTIVATE:
      // The focus leaves with the form and comes back with it, as a dialog's does; the first
      // time, it goes to the first control in tab order.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(form, focus)) ::SetPropW(form, kFocus, focus);
      } else {
        HWND saved = static_cast<HWND>(::GetPropW(form, kFocus));
        if (saved && ::IsWindow(saved)) {
          ::SetFocus(saved);
        } else {
          FocusFirst(form);
        }
        return 0;
      }
      break;
    case WM_CLOSE:
      // The form is destroyed with its object; closing the main one ends the message loop.
      ::ShowWindow(form, SW_HIDE);
      if (Application->MainForm() && H(Application->MainForm()) == form) ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(form, message, wParam, lParam);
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

TRect T(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The work area of the monitor nearest a window or point.
TRect WorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(monitor, &info);
  return T(info.rcWork);
}

// Centres the open-file dialog across the monitor that shows its owner, a third of the free
// height above it and two thirds below.
UINT_PTR CALLBACK CentreDialog(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == CDN_INITDONE) {
    HWND dialog = ::GetParent(child);
    RECT frame;
    ::GetWindowRect(dialog, &frame);
    const TRect size = T(frame);
    const TRect area =
        WorkArea(::MonitorFromWindow(::GetWindow(dialog, GW_OWNER), MONITOR_DEFAULTTONEAREST));
    ::SetWindowPos(dialog, nullptr, area.Left + (area.Width - size.Width) / 2,
                   area.Top + std::max(0, area.Height - size.Height) / 3, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

HWND CreateControl(TForm& owner, const wchar_t* kind, DWORD style, DWORD extended,
                   const TControlSettings& settings) {
  static int nextId = 100;  // clear of IDOK and IDCANCEL, which the dialog manager sends
  const TRect& b = settings.Bounds;
  HWND control = ::CreateWindowExW(
      extended, kind, Wide(settings.Text).c_str(), WS_CHILD | WS_VISIBLE | style, b.Left, b.Top,
      b.Width, b.Height, H(&owner), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
      Instance(), nullptr);
  if (HANDLE font = ::GetPropW(H(&owner), kFont))
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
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
  ::MessageBoxW(owner, Wide(WithFullStop(message)).c_str(), Wide(Title()).c_str(),
                MB_OK | MB_ICONERROR);
}

TForm::TForm() {
  // The size and place come with the layout; until then the window is hidden.
  handle_ = ::CreateWindowExW(0, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                              nullptr, nullptr, Instance(), nullptr);
  // The size cannot change: the system menu says so from the start, not only once it is opened.
  HMENU menu = ::GetSystemMenu(H(this), FALSE);
  ::EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
  ::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
}

TForm::~TForm() {
  HWND form = H(this);
  std::vector<HANDLE> pictures;
  for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (HANDLE picture =
            reinterpret_cast<HANDLE>(::SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0))) {
      pictures.push_back(picture);
    }
    ::RemovePropW(child, kColor);
  }
  HANDLE font = ::RemovePropW(form, kFont);
  ::RemovePropW(form, kFocus);
  controls_.clear();
  ::DestroyWindow(form);  // and its controls with it
  for (HANDLE picture : pictures) ::DeleteObject(picture);
  if (font) ::DeleteObject(font);
}

void TForm::ApplyLayout(const TFormSettings& settings) {
  HWND form = H(this);
  ::SetWindowTextW(form, Wide(settings.Caption).c_str());

  // The font scaled by the screen's pixels per inch, and every place and size by its text
  // height when that is not the 13 pixels the layout was designed for.
  HDC screen = ::GetDC(nullptr);
  const int pixels = MulDivRounded(MulDivRounded(settings.FontPoints, 96, 72),
                                   ::GetDeviceCaps(screen, LOGPIXELSY), 96);
  HFONT font = ::CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Wide(settings.FontName).c_str());
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  ::SetPropW(form, kFont, font);

  // At a text height of 13, the one designed for, scaling changes nothing.
  const int textHeight = metrics.tmHeight;
  for (const Added& added : controls_) {
    HWND control = H(added.control.get());
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const TRect scaled = ScaleByTextHeight(added.settings.Bounds, textHeight);
    const UINT keep = added.settings.AutoSize ? SWP_NOSIZE : 0;  // its picture's size
    ::SetWindowPos(control, nullptr, scaled.Left, scaled.Top, scaled.Width, scaled.Height,
                   keep | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The dialog manager moves through the tab stops in the order of the controls' windows.
  HWND after = HWND_TOP;
  for (const TControl* stop : TabOrder()) {
    ::SetWindowPos(H(stop), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = H(stop);
  }

  // The client area at the stored place, the frame around it; moved just enough to lie in the
  // work area of its monitor.
  const TRect size = ScaleByTextHeight(settings.Bounds, textHeight);
  const TRect client{settings.Bounds.Left, settings.Bounds.Top, size.Width, size.Height};
  RECT frame{client.Left, client.Top, client.Left + client.Width, client.Top + client.Height};
  ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  const POINT place{client.Left, client.Top};
  const TRect kept =
      KeepInside(T(frame), WorkArea(::MonitorFromPoint(place, MONITOR_DEFAULTTONEAREST)));
  ::SetWindowPos(form, nullptr, kept.Left, kept.Top, kept.Width, kept.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

TBevel::TBevel(TForm& owner, const TControlSettings& settings) {
  handle_ = CreateControl(owner, L"STATIC", SS_ETCHEDFRAME, 0, settings);
}

TImage::TImage(TForm& owner, const TControlSettings& settings) {
  // A bitmap static takes its picture's size unless told to keep its own.
  handle_ =
      CreateControl(owner, L"STATIC", SS_BITMAP | (settings.AutoSize ? 0 : SS_REALSIZECONTROL), 0,
                    {.Bounds = settings.Bounds});
  HANDLE picture = ::LoadImageW(Instance(), ResourceName(settings.Picture).c_str(), IMAGE_BITMAP, 0,
                                0, LR_DEFAULTCOLOR);
  ::SendMessageW(H(this), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

TEdit::TEdit(TForm& owner, const TControlSettings& settings) {
  handle_ = CreateControl(owner, L"EDIT",
                          WS_TABSTOP | ES_AUTOHSCROLL | (settings.ReadOnly ? ES_READONLY : 0),
                          WS_EX_CLIENTEDGE, settings);
  ::SetPropW(H(this), kColor,
             reinterpret_cast<HANDLE>(settings.Color == TColor::clBtnFace ? 2 : 1));
}

std::string TEdit::Text() const {
  return WindowText(H(this));
}

void TEdit::SetText(const std::string& text) {
  ::SetWindowTextW(H(this), Wide(text).c_str());
}

TButton::TButton(TForm& owner, const TControlSettings& settings) {
  handle_ = CreateControl(owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, settings);
  ::SetWindowLongPtrW(H(this), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

std::wstring Win32Filter(const std::string& filter) {
  std::wstring system;
  for (const TFilterEntry& entry : FilterEntries(filter)) {
    system += Wide(entry.Text) + L'\0' + Wide(entry.Patterns) + L'\0';
  }
  return system + L'\0';
}

bool TOpenDialog::Execute() {
  const std::wstring filter = Win32Filter(Filter);
  std::wstring file = Wide(FileName);
  file.resize(32768);  // room for long paths
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = H(owner_);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(FilterIndex);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // The hook only places the dialog.
  dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK;
  dialog.lpfnHook = CentreDialog;
  if (!::GetOpenFileNameW(&dialog)) return false;
  FileName = Utf8(file.c_str());
  FilterIndex = static_cast<int>(dialog.nFilterIndex);
  return true;
}
