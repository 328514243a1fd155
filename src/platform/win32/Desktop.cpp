// The desktop framework on the Win32 API: the system's own window, edit and button controls,
// through user32, gdi32 and comctl32, wide calls only. The layout itself is shared
// (platform/Desktop.cpp); this file gives it the primitives, at the window's own pixels per inch.
// The open-file dialog and the error box are in Dialogs.cpp.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <utility>
#include <vector>

#include "platform/Backend.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Wine.h"

#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4  // Windows 10 1703 on
#endif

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

// Before every other static object of the program: no DLL that it or the dialogs load by name
// is taken from the program's own folder, which for a download is the Downloads folder. Looked
// up, since Windows 7 without its update KB2533623 lacks the call (and keeps its old order).
[[gnu::constructor(101)]] void SearchOnlyTheSystemForLibraries() {
  using SetDefaultDllDirectories = BOOL WINAPI(DWORD);
  if (const auto set = reinterpret_cast<SetDefaultDllDirectories*>(reinterpret_cast<void*>(
          ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "SetDefaultDllDirectories")))) {
    set(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

// Calls of newer systems, loaded where they exist: a monitor's pixels per inch (Windows 8.1 on)
// and a frame at a given density (Windows 10 1607 on). Before, the system's one density holds
// everywhere.
template <class Function>
Function* LoadSystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = ::GetModuleHandleW(library);
  if (!module) module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module
             ? reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
             : nullptr;
}
const auto adjustWindowRectExForDpi =
    LoadSystemFunction<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>(L"user32",
                                                                     "AdjustWindowRectExForDpi");
// MDT_EFFECTIVE_DPI is 0.
const auto getDpiForMonitor =
    LoadSystemFunction<HRESULT WINAPI(HMONITOR, int, UINT*, UINT*)>(L"shcore", "GetDpiForMonitor");

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// The pixels per inch of the monitor that shows most of the window.
int MonitorDpi(HWND window) {
  UINT x = 0, y = 0;
  if (getDpiForMonitor && SUCCEEDED(getDpiForMonitor(
                              ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y))) {
    return static_cast<int>(y);
  }
  return SystemDpi();
}

// The window's frame around a client area, at a density.
TRect FrameAt(const TRect& c, int dpi) {
  RECT frame{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height};
  if (adjustWindowRectExForDpi) {
    adjustWindowRectExForDpi(&frame, kFormStyle, FALSE, 0, static_cast<UINT>(dpi));
  } else {
    ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  }
  return ToTRect(frame);
}

HFONT MakeFont(const std::string& family, int pixels) {
  return ::CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, Wide(family).c_str());
}

int FontTextHeight(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  return metrics.tmHeight;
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
          control && control->Backend().coloured) {
        const int index =
            control->Backend().color == TColor::clBtnFace ? COLOR_BTNFACE : COLOR_WINDOW;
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
        if (focus && ::IsChild(window, focus)) form->Backend().focus = focus;
      } else {
        HWND saved = form->Backend().focus;
        if (saved && ::IsWindow(saved)) {
          ::SetFocus(saved);
        } else {
          FocusFirst(window);
        }
        return 0;
      }
      break;
    case WM_GETDPISCALEDSIZE:
      // Before a density change the system asks what size the window will take: the frame, at
      // the new density, around the client area that the layout will have there. (The layout
      // scales by its font's text height, not in proportion to the density.)
      if (!form) break;
      {
        const TRect frame =
            FrameAt(form->ClientSizeAt(static_cast<int>(wParam)), static_cast<int>(wParam));
        *reinterpret_cast<SIZE*>(lParam) = {frame.Width, frame.Height};
      }
      return TRUE;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      // The system's move loop, in which a density change comes while the person drags.
      if (form) form->Backend().dragged = message == WM_ENTERSIZEMOVE;
      break;
    case WM_DPICHANGED:
      // Moved to a monitor of another density, or the density changed: laid out again for it.
      if (!form) break;
      form->Backend().dpi = HIWORD(wParam);
      form->DensityChanged(ToTRect(*reinterpret_cast<const RECT*>(lParam)),
                           form->Backend().dragged);
      return 0;
    case WM_CLOSE:
      // The form is destroyed with its object; closing the main one ends the message loop.
      ::ShowWindow(window, SW_HIDE);
      if (Application->MainForm() && WindowOf(Application->MainForm()) == window)
        ::PostQuitMessage(0);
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

HWND CreateControl(TControl* control, TForm& owner, const wchar_t* kind, DWORD style,
                   DWORD extended, const TControlSettings& settings) {
  static int nextId = 100;  // clear of IDOK and IDCANCEL, which the dialog manager sends
  const TRect& b = settings.Bounds;
  if (!settings.AccessibleName.empty() && kind == std::wstring_view(L"EDIT")) {
    // Screen readers name an edit by the label just before it, which needs not show.
    control->Backend().label = ::CreateWindowExW(
        0, L"STATIC", Wide(settings.AccessibleName).c_str(), WS_CHILD | SS_NOPREFIX, b.Left, b.Top,
        0, 0, WindowOf(&owner), nullptr, Instance(), nullptr);
  }
  HWND window = ::CreateWindowExW(
      extended, kind, Wide(settings.Text).c_str(), WS_CHILD | WS_VISIBLE | style, b.Left, b.Top,
      b.Width, b.Height, WindowOf(&owner), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
      Instance(), nullptr);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  if (HFONT font = owner.Backend().font) {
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
  // Until the system says otherwise (WM_DPICHANGED), the density of the monitor it stands on.
  if (!form.Backend().dpi) form.Backend().dpi = MonitorDpi(WindowOf(&form));
  return form.Backend().dpi;
}

int TextHeight(const std::string& family, int pixels) {
  HFONT font = MakeFont(family, pixels);
  const int height = FontTextHeight(font);
  ::DeleteObject(font);
  return height;
}

int SetFont(TForm& form, const std::string& family, int pixels) {
  HFONT font = MakeFont(family, pixels);
  HWND window = WindowOf(&form);
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (form.Backend().font) ::DeleteObject(form.Backend().font);
  form.Backend().font = font;
  return FontTextHeight(font);
}

void Place(TControl& control, const TRect& b) {
  ::SetWindowPos(WindowOf(&control), nullptr, b.Left, b.Top, b.Width, b.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void OrderTabStops(TForm&, const std::vector<TControl*>& order) {
  // The dialog manager moves through the tab stops in the order of the controls' windows; each
  // edit's label stays just before it.
  HWND after = HWND_TOP;
  for (const TControl* stop : order) {
    for (HWND window : {stop->Backend().label, WindowOf(stop)}) {
      if (!window) continue;
      ::SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = window;
    }
  }
}

void SetCaption(TForm& form, const std::string& caption, const std::string&) {
  // The icon is the window class's, from the resources.
  ::SetWindowTextW(WindowOf(&form), Wide(caption).c_str());
}

void MoveTo(TForm& form, int x, int y) {
  ::SetWindowPos(WindowOf(&form), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TRect WorkArea(int x, int y) {
  return MonitorWorkArea(::MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST));
}

TRect FrameAround(const TForm& form, const TRect& client) {
  return FrameAt(client, FormDpi(form));
}

void PlaceClient(TForm& form, const TRect& client) {
  HWND window = WindowOf(&form);
  const TRect frame = FrameAround(form, client);
  ::SetWindowPos(window, nullptr, frame.Left, frame.Top, frame.Width, frame.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (UnderWine()) wine::SizeClientAgain(window, client);
}

}  // namespace backend

namespace {

// Whether this thread's COM was started here, and so is to be ended here.
bool comStarted = false;

}  // namespace

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  // The open-file dialog is a COM object; the program's one thread is its apartment. A thread
  // already in another apartment (RPC_E_CHANGED_MODE) keeps it, and one where COM cannot start
  // at all gets the common dialog, which needs none.
  comStarted =
      SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  RegisterFormClass();
}

void TApplication::Run() {
  HWND main = WindowOf(MainForm());
  ::ShowWindow(main, ShowRequest());
  ::UpdateWindow(main);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(message);
  Finalize();
}

void TApplication::Finalize() {
  forms_.clear();
  if (std::exchange(comStarted, false)) ::CoUninitialize();
}

void TApplication::ProcessMessages() {
  MSG message;
  // The queue without its input part: paints, sent and posted messages.
  while (::PeekMessageW(&message, nullptr, 0, 0,
                        PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE)) {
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

TForm::TForm() {
  // The size and place come with the layout; until then the window is hidden.
  Backend().window = ::CreateWindowExW(0, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                       0, 0, nullptr, nullptr, Instance(), nullptr);
  ::SetWindowLongPtrW(Backend().window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<TControl*>(this)));
  // The size cannot change: the system menu says so from the start, not only once it is opened.
  HMENU menu = ::GetSystemMenu(Backend().window, FALSE);
  ::EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
  ::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
}

TForm::~TForm() {
  // The controls go first, while the form's window and font are still theirs.
  controls_.clear();
  ::SetWindowLongPtrW(Backend().window, GWLP_USERDATA, 0);
}

TBevel::TBevel(TForm& owner, const TControlSettings& settings) {
  Backend().window = CreateControl(this, owner, L"STATIC", SS_ETCHEDFRAME, 0, settings);
}

TImage::TImage(TForm& owner, const TControlSettings& settings) {
  // The picture is drawn at the control's size, which the layout gives it.
  Backend().window = CreateControl(this, owner, L"STATIC", SS_BITMAP | SS_REALSIZECONTROL, 0,
                                   {.Bounds = settings.Bounds});
  // A screen reader names a picture by its window's text. Set past the static control, which
  // would take a picture's text for the name of a resource to show.
  ::DefWindowProcW(Backend().window, WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(Wide(settings.AccessibleName).c_str()));
}

TEdit::TEdit(TForm& owner, const TControlSettings& settings) {
  Backend().window = CreateControl(
      this, owner, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | (settings.ReadOnly ? ES_READONLY : 0),
      WS_EX_CLIENTEDGE, settings);
  Backend().coloured = true;
  Backend().color = settings.Color;
}

std::string TEdit::Text() const {
  return WindowText(WindowOf(this));
}

void TEdit::SetText(const std::string& text) {
  ::SetWindowTextW(WindowOf(this), Wide(text).c_str());
}

TButton::TButton(TForm& owner, const TControlSettings& settings) {
  Backend().window = CreateControl(this, owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, settings);
}
