// The checker window on Win32, run under Wine in a virtual X server: the created controls
// against the stored layout, the start state, Compute, the error box, Browse with the system's
// dialog, the layout at the screen's density, the names screen readers hear, and the filter in
// the system's form. Usage: window_tests LAYOUT.table PROBE.exe [gtest flags] (the table that
// tools/ui_layout.py --table makes of the Designer form, and tests/win32/probe.cpp)
#include <gtest/gtest.h>
// What Windows 10 tells of densities is asked here (under Wine, which has it); the program
// itself loads those calls where they exist.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include "UnitMain.h"
#include "desktop_support.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Wine.h"
#include "support.h"
#include "win32/system_text.h"

namespace {

std::string layoutFile;  // what the Designer form says, as a table; from the command line
std::wstring probeFile;  // the probe program, which asks as another process would

const std::string kPrompt = "请选择需要校验的文件...";
const std::string kNotFound = "打开指定文件失败! 请重新选择文件...";
const std::string kComputing = "正在计算校验码....";

// What the Designer form says of one control, read from the form itself.
struct Stored {
  std::string kind, name, text;
  TRect bounds;
  bool readOnly = false;
};

struct StoredForm {
  TRect bounds;
  std::string caption;
  std::vector<Stored> controls;
  std::vector<std::string> tabOrder;
};

// The table that tools/ui_layout.py --table makes of the form: lines of fields apart by tabs.
StoredForm ReadLayout(const std::string& file) {
  std::ifstream in(file);
  StoredForm form;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (line.back() == '\t') fields.emplace_back();  // an empty last field
    const auto bounds = [&](std::size_t first) {
      return TRect{std::stoi(fields[first]), std::stoi(fields[first + 1]),
                   std::stoi(fields[first + 2]), std::stoi(fields[first + 3])};
    };
    if (fields[0] == "form") {
      form.bounds = bounds(1);
      form.caption = fields[5];
    } else if (fields[0] == "control") {
      form.controls.push_back({fields[1], fields[2], fields[8], bounds(3), fields[7] == "1"});
    } else if (fields[0] == "tab") {
      form.tabOrder.push_back(fields[1]);
    }
  }
  return form;
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return Utf8(std::wstring(name));
}

TRect ClientBounds(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  POINT corner{r.left, r.top};
  ::ScreenToClient(::GetParent(control), &corner);
  return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}

// Hands every waiting message, input too, to its window, as the message loop does.
void DispatchWaiting() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Pumps the window's messages for a while, as the message loop would.
void Pump(int milliseconds = 50) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    DispatchWaiting();
    ::Sleep(5);
  }
}

// Pumps the window's messages until the condition holds, for ten seconds at most.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    DispatchWaiting();
    ::Sleep(5);
  }
  return true;
}

// Waits until input of a kind (QS_KEY, QS_MOUSE...) waits in this thread's queue, handling
// nothing of it: ten seconds at most.
bool PumpUntilQueued(UINT kind) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(HIWORD(::GetQueueStatus(kind)) & kind)) {  // the kinds waiting now
    if (std::chrono::steady_clock::now() > end) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, kind);
  }
  return true;
}

// Runs an action on the next modal window of this process (the error box or the open-file
// dialog) from another thread, as a person would at the screen, while the test's thread is held
// in the modal loop. The thread ends with the object; a window that does not come within the
// deadline is a failure.
class NextModal {
 public:
  explicit NextModal(std::function<void(HWND)> act)
      : thread_([this, act] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            if (HWND modal = Find(); modal && ::IsWindowVisible(modal)) {
              ::Sleep(100);  // let it finish setting itself up
              // Set before the action, whose last step closes the window and so lets the
              // test's thread go on and ask.
              came_ = true;
              act(modal);
              return;
            }
            ::Sleep(20);
          }
        }) {}
  ~NextModal() {
    stop_ = true;
    thread_.join();
  }
  bool Came() const { return came_; }

 private:
  // A dialog window (the system's class "#32770") of this process.
  static BOOL CALLBACK IsOurDialog(HWND window, LPARAM result) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() && ClassOf(window) == "#32770") {
      *reinterpret_cast<HWND*>(result) = window;
      return FALSE;
    }
    return TRUE;
  }
  static HWND Find() {
    HWND found = nullptr;
    ::EnumWindows(IsOurDialog, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  std::atomic<bool> stop_ = false, came_ = false;
  std::thread thread_;
};

// What another program writes to its standard output, run to its end. This thread's windows
// go on answering meanwhile: the program may ask them questions.
std::string Output(std::wstring command) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  EXPECT_TRUE(::CreatePipe(&read, &write, &inherited, 1 << 16));
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::CloseHandle(write);
  EXPECT_TRUE(started) << Utf8(command);
  std::string output;
  if (started) {
    EXPECT_TRUE(PumpUntil([&] {
      return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    })) << Utf8(command);
    output.resize(1 << 16);
    DWORD got = 0;
    ::ReadFile(read, output.data(), static_cast<DWORD>(output.size()), &got, nullptr);
    output.resize(got);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  ::CloseHandle(read);
  return output;
}

// Whether a box shows the icon among its controls.
bool HasIcon(HWND box, HICON icon) {
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0)) == icon) {
      return true;
    }
  }
  return false;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ::ShowWindow(WindowOf(&form), SW_SHOWNORMAL);
    ::SetForegroundWindow(WindowOf(&form));
    // The window manager activates the window in its own time; the window then gives the
    // focus to its first control.
    ASSERT_TRUE(PumpUntil([&] { return ::IsChild(WindowOf(&form), ::GetFocus()); }))
        << "the window never got the focus";
  }
  void Compute(const std::string& name) {
    form.ui.EditFn->SetText(name);
    ::SendMessageW(WindowOf(form.ui.btnMd5), BM_CLICK, 0, 0);
    Pump();
  }
  std::string Result() { return form.ui.EditMd5->Text(); }

  TFrmKestrum form;
  ScratchDir dir;
};

TEST_F(Window, ControlsAreTheStoredLayout) {
  const StoredForm stored = ReadLayout(layoutFile);
  ASSERT_EQ(stored.controls.size(), 6u);
  HWND window = WindowOf(&form);
  EXPECT_EQ(WindowText(window), stored.caption);
  RECT client;
  ::GetClientRect(window, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  EXPECT_EQ((TRect{origin.x, origin.y, client.right, client.bottom}), stored.bounds);

  // A single fixed border, system menu and minimise; the menu's maximise and size greyed.
  const LONG style = ::GetWindowLongW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  HMENU menu = ::GetSystemMenu(window, FALSE);
  EXPECT_TRUE(::GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED);

  const std::map<std::string, TControl*> created = {
      {"Bevel1", form.ui.Bevel1},   {"Image1", form.ui.Image1},   {"EditFn", form.ui.EditFn},
      {"EditMd5", form.ui.EditMd5}, {"btnOpen", form.ui.btnOpen}, {"btnMd5", form.ui.btnMd5}};
  const std::map<std::string, std::string> classes = {
      {"TBevel", "Static"}, {"TImage", "Static"}, {"TEdit", "Edit"}, {"TButton", "Button"}};
  for (const Stored& control : stored.controls) {
    HWND made = WindowOf(created.at(control.name));
    EXPECT_EQ(ClientBounds(made), control.bounds) << control.name;
    EXPECT_EQ(ClassOf(made), classes.at(control.kind)) << control.name;
    if (control.kind == "TEdit" || control.kind == "TButton") {
      EXPECT_EQ(WindowText(made), control.text) << control.name;
    }
    if (control.kind == "TEdit") {
      EXPECT_EQ((::GetWindowLongW(made, GWL_STYLE) & ES_READONLY) != 0, control.readOnly)
          << control.name;
    }
  }

  // The banner is the 267 x 19 picture from the resources, and the image its size.
  BITMAP banner{};
  HANDLE picture = reinterpret_cast<HANDLE>(
      ::SendMessageW(WindowOf(form.ui.Image1), STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_TRUE(picture);
  ::GetObjectW(picture, sizeof banner, &banner);
  EXPECT_EQ(banner.bmWidth, 267);
  EXPECT_EQ(banner.bmHeight, 19);

  // Tab moves through the stored order.
  std::vector<std::string> order;
  const std::map<HWND, std::string> names = [&] {
    std::map<HWND, std::string> byHandle;
    for (const auto& [name, control] : created) byHandle[WindowOf(control)] = name;
    return byHandle;
  }();
  HWND stop = ::GetNextDlgTabItem(window, nullptr, FALSE);
  for (std::size_t i = 0; stop && i < stored.tabOrder.size(); i++) {
    order.push_back(names.at(stop));
    stop = ::GetNextDlgTabItem(window, stop, FALSE);
  }
  EXPECT_EQ(order, stored.tabOrder);

  // The font: "MS Sans Serif" 8 points at 96 pixels per inch, scaled to the screen's.
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(WindowOf(form.ui.EditFn), WM_GETFONT, 0, 0)),
               sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -MulDivRounded(11, dpi, 96));
  EXPECT_EQ(Utf8(std::wstring(font.lfFaceName)), "MS Sans Serif");

  // The edits' backgrounds: the window colour, and the button face for the read-only result.
  HDC dc = ::GetDC(window);
  EXPECT_EQ(::SendMessageW(window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(WindowOf(form.ui.EditFn))),
            reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(::SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(WindowOf(form.ui.EditMd5))),
            reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)));
  ::ReleaseDC(window, dc);
}

TEST_F(Window, FocusStartsInTheFileNameWithItsTextSelected) {
  EXPECT_EQ(::GetFocus(), WindowOf(form.ui.EditFn));
  DWORD start = 1, end = 0;
  ::SendMessageW(WindowOf(form.ui.EditFn), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(::GetWindowTextLengthW(WindowOf(form.ui.EditFn))));
}

TEST_F(Window, ComputeShowsTheNotFoundMessageOrTheCheckCode) {
  std::filesystem::create_directory(dir / "folder");
  for (const std::string& name :
       {kPrompt, std::string(), Utf8(dir / "folder"), Utf8(dir / "missing"), Utf8(dir / "*.bin")}) {
    form.ui.EditMd5->SetText("before");
    Compute(name);
    EXPECT_EQ(Result(), kNotFound) << name;
    EXPECT_EQ(form.ui.EditFn->Text(), name) << "the file name is left alone";
  }
  WriteFile(dir / "校验 文件.bin", Pattern(300000));
  const std::string expected = Md5sum(dir / "校验 文件.bin");
  for (int run = 0; run < 2; run++) {
    Compute(Utf8(dir / "校验 文件.bin"));
    EXPECT_EQ(Result(), expected) << "run " << run;
  }
  CurrentDirectory inside(dir.path());
  Compute("校验 文件.bin");
  EXPECT_EQ(Result(), expected) << "a relative name";
}

// Keys that are already waiting when Compute lets the window paint its status are not handled
// inside Compute: they wait until it has shown the check code, and then reach the field.
TEST_F(Window, InputWaitingDuringComputeIsHandledAfterIt) {
  WriteFile(dir / "waiting.bin", Pattern(5000));
  const std::string name = Utf8(dir / "waiting.bin");
  form.ui.EditFn->SetText(name);
  const int end = ::GetWindowTextLengthW(WindowOf(form.ui.EditFn));
  ::SendMessageW(WindowOf(form.ui.EditFn), EM_SETSEL, end, end);  // the caret at the end
  INPUT keys[2] = {};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = 'X';
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(::SendInput(2, keys, sizeof keys[0]), 2u);
  // The key has reached this thread's input queue, not yet handled.
  ASSERT_TRUE(PumpUntilQueued(QS_KEY)) << "the key never came";
  // Compute as the button asks for it, the focus staying in the field.
  HWND button = WindowOf(form.ui.btnMd5);
  ::SendMessageW(WindowOf(&form), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(form.ui.EditFn->Text(), name) << "the key was handled inside Compute";
  EXPECT_EQ(Result(), Md5sum(dir / "waiting.bin"));
  EXPECT_TRUE(PumpUntil([&] { return form.ui.EditFn->Text() == name + "x"; }))
      << "afterwards the key reaches the field: " << form.ui.EditFn->Text();
}

TEST_F(Window, FileHeldElsewhereShowsTheErrorBoxAndTheWindowGoesOn) {
  WriteFile(dir / "held.bin", Pattern(10));
  const std::string expected = Md5sum(dir / "held.bin");
  HANDLE holder = ::CreateFileW((dir / "held.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  std::string title, text;
  bool errorIcon = false;
  HWND owner = nullptr;
  {
    NextModal box([&](HWND modal) {
      title = WindowText(modal);
      text = WindowText(::GetDlgItem(modal, 0xFFFF));  // the message box's text
      errorIcon = HasIcon(modal, ::LoadIconW(nullptr, IDI_ERROR));
      owner = ::GetWindow(modal, GW_OWNER);
      ::PostMessageW(modal, WM_COMMAND, IDOK, 0);
    });
    Compute(Utf8(dir / "held.bin"));
    EXPECT_TRUE(box.Came());
  }
  EXPECT_EQ(title, "window_tests");  // the title rule applied to this executable's name
  EXPECT_EQ(text, "Cannot open file \"" + Utf8(dir / "held.bin") + "\". " +
                      SystemText(ERROR_SHARING_VIOLATION) + ".");
  EXPECT_TRUE(errorIcon);
  EXPECT_EQ(owner, WindowOf(&form));
  EXPECT_EQ(Result(), kComputing) << "the status stays";

  ::CloseHandle(holder);
  Compute(Utf8(dir / "held.bin"));
  EXPECT_EQ(Result(), expected);
}

// The window's client area, and each control's place in it.
TRect ClientArea(HWND window) {
  RECT client;
  ::GetClientRect(window, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  return {origin.x, origin.y, client.right, client.bottom};
}

// The size of a text in a control's own font.
TRect TextExtent(HWND control, const std::string& text) {
  HDC dc = ::GetDC(control);
  HGDIOBJ before =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring wide = Wide(text);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  ::SelectObject(dc, before);
  ::ReleaseDC(control, dc);
  return {0, 0, size.cx, size.cy};
}

// The controls as a person sees them: places, and the room inside each text control's border
// and margins (a button's border takes two pixels a side) with the texts it may show.
std::map<std::string, TSeen> Seen(TFrmKestrum& form) {
  const std::map<std::string, TControl*> created = {
      {"Bevel1", form.ui.Bevel1},   {"Image1", form.ui.Image1},   {"EditFn", form.ui.EditFn},
      {"EditMd5", form.ui.EditMd5}, {"btnOpen", form.ui.btnOpen}, {"btnMd5", form.ui.btnMd5}};
  const auto texts = TextsShown();
  std::map<std::string, TSeen> seen;
  for (const auto& [name, control] : created) {
    HWND window = WindowOf(control);
    TSeen& one = seen[name];
    one.place = ClientBounds(window);
    RECT inner;
    ::GetClientRect(window, &inner);
    if (ClassOf(window) == "Edit") {
      const auto margins = static_cast<DWORD>(::SendMessageW(window, EM_GETMARGINS, 0, 0));
      inner.left += LOWORD(margins);
      inner.right -= HIWORD(margins);
    } else {
      ::InflateRect(&inner, -2, -2);
    }
    one.roomWidth = inner.right - inner.left;
    one.roomHeight = inner.bottom - inner.top;
    if (texts.contains(name)) {
      for (const std::string& text : texts.at(name)) {
        one.texts.emplace_back(text, TextExtent(window, text));
      }
    }
  }
  return seen;
}

// The window's layout as numbers: its client area's size and each control's place, one line
// each; the same for two windows laid out alike.
std::string LayoutReport(TFrmKestrum& form) {
  std::ostringstream report;
  const TRect client = ClientArea(WindowOf(&form));
  report << "client " << client.Width << 'x' << client.Height << '\n';
  for (const auto& [name, one] : Seen(form)) {
    report << name << ' ' << ::testing::PrintToString(one.place) << '\n';
  }
  return report.str();
}

// The layout at a density as a person sees it, in the font of 8 points.
void ExpectLayoutAt(TFrmKestrum& form, int dpi) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(WindowOf(form.ui.EditFn), WM_GETFONT, 0, 0)),
               sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -FontPixelsOf8Points(dpi)) << "at " << dpi;
  EXPECT_EQ(Utf8(std::wstring(font.lfFaceName)), "MS Sans Serif");
  ExpectUsableLayout(ClientArea(WindowOf(&form)), Seen(form), std::to_string(dpi) + " ppi");

  const TRect banner = ClientBounds(WindowOf(form.ui.Image1));
  BITMAP drawn{};
  ::GetObjectW(reinterpret_cast<HANDLE>(
                   ::SendMessageW(WindowOf(form.ui.Image1), STM_GETIMAGE, IMAGE_BITMAP, 0)),
               sizeof drawn, &drawn);
  EXPECT_EQ(drawn.bmWidth, banner.Width) << "the banner drawn at its place's size, at " << dpi;
  EXPECT_EQ(drawn.bmHeight, banner.Height) << "at " << dpi;
}

// Where a window started at a density keeps its layout as numbers: beside the layout table.
std::string StartedLayoutFile(int dpi) {
  return layoutFile + ".started-at-" + std::to_string(dpi);
}

// Run at 96, 120, 144 and 192 pixels per inch (the prefix's LogPixels, set before the session
// starts, as a user's display settings take effect at the next sign-in). The layout of the
// window started so is kept for the density change below.
TEST_F(Window, LayoutFollowsTheWindowsDensity) {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  RecordProperty("dpi", dpi);
  ExpectLayoutAt(form, dpi);
  std::ofstream(StartedLayoutFile(dpi), std::ios::binary) << LayoutReport(form);
}

// The layout of a window started at a density, as the test above kept it. It comes from a
// session started at that density: a density set while a session runs reaches a new process
// under Wine 8, but not under Wine 10, which reads it once per session.
std::string LayoutStartedAt(int dpi) {
  std::ifstream kept(StartedLayoutFile(dpi), std::ios::binary);
  EXPECT_TRUE(kept) << "no window was started at " << dpi << " ppi: " << StartedLayoutFile(dpi);
  std::ostringstream report;
  report << kept.rdbuf();
  return report.str();
}

// Moved to a monitor of another density (or the density changed), the window is laid out as
// one started there. What Windows sends is sent: WM_GETDPISCALEDSIZE with the window's size
// scaled in proportion, then WM_DPICHANGED with the window's rectangle scaled so.
TEST_F(Window, DensityChangeLaysTheWindowOutAgain) {
  // Where a window of every size lies inside the screen: the system's place is kept as it is.
  ::SetWindowPos(WindowOf(&form), nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  int was = 96;
  for (int dpi : {144, 192, 120}) {
    RECT before;
    ::GetWindowRect(WindowOf(&form), &before);
    const auto linear = [&](LONG length) { return ::MulDiv(length, dpi, was); };
    was = dpi;
    SIZE asked{linear(before.right - before.left), linear(before.bottom - before.top)};
    SIZE answered = asked;
    const LRESULT took = ::SendMessageW(WindowOf(&form), WM_GETDPISCALEDSIZE, dpi,
                                        reinterpret_cast<LPARAM>(&answered));
    RECT suggested{before.left, before.top, before.left + asked.cx, before.top + asked.cy};
    ::SendMessageW(WindowOf(&form), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));

    EXPECT_EQ(LayoutReport(form), LayoutStartedAt(dpi)) << "at " << dpi;
    ExpectLayoutAt(form, dpi);
    // The size answered is the frame, at the new density, around the client area it has now.
    const TRect client = ClientArea(WindowOf(&form));
    RECT frame{0, 0, client.Width, client.Height};
    ::AdjustWindowRectExForDpi(&frame, ::GetWindowLongW(WindowOf(&form), GWL_STYLE), FALSE, 0, dpi);
    EXPECT_TRUE(took) << "at " << dpi;
    EXPECT_EQ(answered.cx, frame.right - frame.left) << "at " << dpi;
    EXPECT_EQ(answered.cy, frame.bottom - frame.top) << "at " << dpi;
    // The top-left corner that the system chose stays.
    RECT now;
    ::GetWindowRect(WindowOf(&form), &now);
    EXPECT_EQ(now.left, suggested.left) << "at " << dpi;
    EXPECT_EQ(now.top, suggested.top) << "at " << dpi;
  }
}

// Dragged onto a monitor of another density, the window takes the top-left corner that the
// system suggests (the one that keeps it under the cursor), even where that reaches past the
// work area: moved inside, it would jump away from the cursor. Outside the move loop (a density
// changed in the display settings) it is kept inside the work area.
TEST_F(Window, DensityChangeWhileDraggedKeepsTheSuggestedCorner) {
  const TRect area =
      MonitorWorkArea(::MonitorFromWindow(WindowOf(&form), MONITOR_DEFAULTTONEAREST));
  // What the system sends, with the window's top-left corner suggested near the right edge.
  const auto changeTo = [&](int dpi) {
    SIZE size{};
    ::SendMessageW(WindowOf(&form), WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size));
    const LONG left = area.Left + area.Width - 200, top = area.Top + 100;
    RECT suggested{left, top, left + size.cx, top + size.cy};
    ::SendMessageW(WindowOf(&form), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    ::GetWindowRect(WindowOf(&form), &now);
    return std::pair{suggested, now};
  };
  ::SendMessageW(WindowOf(&form), WM_ENTERSIZEMOVE, 0, 0);
  for (int dpi : {120, 144, 192}) {
    const auto [suggested, now] = changeTo(dpi);
    EXPECT_EQ(now.left, suggested.left) << "at " << dpi;
    EXPECT_EQ(now.top, suggested.top) << "at " << dpi;
    EXPECT_GT(now.right, area.Left + area.Width) << "the place suggested reaches past the edge";
    ExpectLayoutAt(form, dpi);
  }
  ::SendMessageW(WindowOf(&form), WM_EXITSIZEMOVE, 0, 0);
  const auto [suggested, now] = changeTo(144);
  EXPECT_LE(now.right, area.Left + area.Width) << "after the drag: kept inside the work area";
  EXPECT_EQ(now.top, suggested.top);
  ExpectLayoutAt(form, 144);
}

// Wine's faults are worked around only under Wine: the check is whether ntdll is Wine's.
TEST(Win32Desktop, WineIsToldApartByItsNtdll) {
  EXPECT_TRUE(UnderWine()) << "these tests run under Wine";
  EXPECT_TRUE(IsWine(::GetModuleHandleW(L"ntdll")));
  EXPECT_FALSE(IsWine(::GetModuleHandleW(L"kernel32"))) << "a module without wine_get_version";
  EXPECT_FALSE(IsWine(::GetModuleHandleW(nullptr)));
  EXPECT_FALSE(IsWine(nullptr));
}

// A DLL that the program or its dialogs load by name is never taken from the program's own
// folder (a Downloads folder holds whatever else was downloaded): the build puts one there.
TEST(Start, NoLibraryIsLoadedByNameFromTheProgramsFolder) {
  HMODULE beside = ::LoadLibraryW(L"kestrum_beside.dll");
  EXPECT_EQ(beside, nullptr) << "loaded from the program's folder";
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  if (beside) ::FreeLibrary(beside);
  // It is there, and loads when that folder is asked for.
  beside = ::LoadLibraryExW(L"kestrum_beside.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  EXPECT_NE(beside, nullptr);
  if (beside) ::FreeLibrary(beside);
}

// What a screen reader hears, asked from another process over Active Accessibility: the
// edits and the banner by the names in the layout, the buttons by their captions.
TEST_F(Window, ScreenReadersHearTheNamesOfTheLayout) {
  ASSERT_FALSE(probeFile.empty()) << "the probe's path is the second argument";
  std::wstring command = L"\"" + probeFile + L"\" names";
  for (const TControl* control :
       {static_cast<const TControl*>(form.ui.EditFn), static_cast<const TControl*>(form.ui.EditMd5),
        static_cast<const TControl*>(form.ui.Image1),
        static_cast<const TControl*>(form.ui.btnOpen)}) {
    command += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(WindowOf(control)));
  }
  const std::string heard = Output(command);
  EXPECT_EQ(heard, "文件名\r\n校验结果\r\nKestrum 横幅\r\n浏览...\r\n");
}

// A message too long for one line of the screen (a long path has no space to break at) gets a
// box as wide as the work area at most, with its whole text inside and OK below it.
TEST_F(Window, ErrorBoxForALongPathFitsTheScreen) {
  const std::string path = "Z:\\" + std::string(1030, 'p') + ".bin";
  const std::string message = "Cannot open file \"" + path + "\". Access is denied";
  TRect box, area, text, ok;
  std::string shown;
  {
    NextModal boxShown([&](HWND modal) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromWindow(modal, MONITOR_DEFAULTTONEAREST), &monitor);
      area = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
              monitor.rcWork.bottom - monitor.rcWork.top};
      // The box is fitted once it shows, and the window manager places it, each in its own time:
      // the box is read once it lies in the work area, or after five seconds.
      RECT r;
      for (int waited = 0; waited < 5000; waited += 20) {
        ::GetWindowRect(modal, &r);
        box = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        if (KeepInside(box, area) == box) break;
        ::Sleep(20);
      }
      HWND label = ::GetDlgItem(modal, 0xFFFF);
      shown = WindowText(label);
      ::GetWindowRect(label, &r);
      text = {r.left, r.top, r.right - r.left, r.bottom - r.top};
      ::GetWindowRect(::GetDlgItem(modal, IDOK), &r);
      ok = {r.left, r.top, r.right - r.left, r.bottom - r.top};
      ::PostMessageW(modal, WM_COMMAND, IDOK, 0);
    });
    Application->ShowException(message);
    EXPECT_TRUE(boxShown.Came());
  }
  EXPECT_EQ(shown, message + ".") << "the text is the message's";
  EXPECT_EQ(KeepInside(box, area), box) << "the box lies in the work area";
  EXPECT_EQ(KeepInside(text, box), text) << "the text lies in the box";
  EXPECT_EQ(KeepInside(ok, box), ok) << "OK lies in the box";
  EXPECT_GE(ok.Top, text.Top + text.Height) << "OK below the text";
}

// The item-based open-file dialog's controls, as Wine numbers them. (On Windows the dialog draws
// its own; these tests run under Wine.)
constexpr int kFilterBox = 0x470;
constexpr int kNameBox = 0x480;

std::string FilterShown(HWND dialog) {
  HWND box = ::GetDlgItem(dialog, kFilterBox);
  const int selected = static_cast<int>(::SendMessageW(box, CB_GETCURSEL, 0, 0));
  std::wstring text(::SendMessageW(box, CB_GETLBTEXTLEN, selected, 0) + 1, L'\0');
  text.resize(::SendMessageW(box, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text.data())));
  return Utf8(text);
}

// The names that the dialog's folder view lists; it fills in its own time (five seconds at
// most for the name asked for).
std::vector<std::string> Listed(HWND dialog, const std::string& awaited) {
  HWND view = ::FindWindowExW(
      ::FindWindowExW(::FindWindowExW(dialog, nullptr, L"ExplorerBrowserControl", nullptr), nullptr,
                      L"SHELLDLL_DefView", nullptr),
      nullptr, L"SysListView32", nullptr);
  std::vector<std::string> names;
  for (int waited = 0; view && waited < 5000; waited += 50) {
    names.clear();
    const int count = static_cast<int>(::SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
      wchar_t text[MAX_PATH] = {};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = MAX_PATH;
      ::SendMessageW(view, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
      names.push_back(Utf8(std::wstring(text)));
    }
    if (std::ranges::find(names, awaited) != names.end()) break;
    ::Sleep(50);
  }
  return names;
}

// What the test saw of the dialog, and what it did there.
struct DialogSeen {
  std::vector<std::string> listed;  // the names in the folder shown
  std::string filter, offered;
  int entries = 0;
  TRect placed;
  bool itemBased = false, othersDisabled = false;
};

class Browse : public Window {
 protected:
  // Clicks Browse; in the dialog, picks the filter entry (from 1; 0 leaves it), types the name
  // (when not empty) and confirms or cancels.
  DialogSeen Run(const std::string& name, int pickFilter, bool confirm) {
    DialogSeen seen;
    NextModal dialog([&](HWND modal) {
      if (!awaitListed.empty()) seen.listed = Listed(modal, awaitListed);
      seen.filter = FilterShown(modal);
      seen.offered = WindowText(::GetDlgItem(modal, kNameBox));
      seen.entries = static_cast<int>(::SendDlgItemMessageW(modal, kFilterBox, CB_GETCOUNT, 0, 0));
      RECT r;
      ::GetWindowRect(modal, &r);
      seen.placed = {r.left, r.top, r.right - r.left, r.bottom - r.top};
      seen.itemBased = ::FindWindowExW(modal, nullptr, L"ExplorerBrowserControl", nullptr);
      seen.othersDisabled =
          !::IsWindowEnabled(WindowOf(&form)) && !::IsWindowEnabled(WindowOf(&other));
      if (pickFilter) {
        ::SendDlgItemMessageW(modal, kFilterBox, CB_SETCURSEL, pickFilter - 1, 0);
        // What the box tells its dialog when a person picks an entry.
        ::SendMessageW(modal, WM_COMMAND, MAKEWPARAM(kFilterBox, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(modal, kFilterBox)));
      }
      if (!name.empty()) ::SetDlgItemTextW(modal, kNameBox, Wide(name).c_str());
      ::PostMessageW(modal, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
    });
    ::SendMessageW(WindowOf(form.ui.btnOpen), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(dialog.Came());
    EXPECT_TRUE(::IsWindowEnabled(WindowOf(&form)) && ::IsWindowEnabled(WindowOf(&other)))
        << "the windows are enabled again";
    return seen;
  }
  void SetUp() override {
    Window::SetUp();
    ::ShowWindow(WindowOf(&other), SW_SHOWNOACTIVATE);  // another window of the program
  }

  TForm other;
  std::string awaitListed;  // a name to wait for in the folder view, and list it
};

TEST_F(Browse, FillsInTheChosenPathAndRemembersItsChoices) {
  WriteFile(dir / "notes.text", {1});
  form.ui.EditMd5->SetText("unchanged");

  DialogSeen seen;
  {
    CurrentDirectory inside(dir.path());
    awaitListed = "notes.text";
    seen = Run(Utf8(dir / "notes.text"), 0, false);  // cancelled: nothing changes
    awaitListed.clear();
  }
  EXPECT_EQ(seen.listed, std::vector<std::string>{"notes.text"}) << "the current folder at first";
  EXPECT_EQ(form.ui.EditFn->Text(), kPrompt);
  EXPECT_TRUE(seen.itemBased) << "the item-based dialog, not the common one";
  EXPECT_TRUE(seen.othersDisabled) << "every window of the program is disabled";
  EXPECT_EQ(seen.entries, 2);
  EXPECT_EQ(seen.filter, "所有文件");

  // Centred across the monitor, a third of the free height above.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(WindowOf(&form), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_NEAR(seen.placed.Left, work.left + (work.right - work.left - seen.placed.Width) / 2, 1);
  EXPECT_NEAR(seen.placed.Top, work.top + (work.bottom - work.top - seen.placed.Height) / 3, 1);

  Run(Utf8(dir / "notes.text"), 2, true);
  EXPECT_EQ(form.ui.EditFn->Text(), Utf8(dir / "notes.text"));
  EXPECT_EQ(Result(), "unchanged");

  seen = Run("", 1, false);  // the second entry and the path come back; a cancel keeps them
  EXPECT_EQ(seen.filter, "文本文件");
  EXPECT_EQ(seen.offered, "notes.text");
  seen = Run("", 0, false);
  EXPECT_EQ(seen.filter, "文本文件");
  EXPECT_EQ(form.ui.EditFn->Text(), Utf8(dir / "notes.text"));

  Run(Utf8(dir / "new.bin"), 1, true);  // a name that does not exist may be chosen
  EXPECT_EQ(form.ui.EditFn->Text(), Utf8(dir / "new.bin"));
}

TEST_F(Browse, TakesAPathLongerThan260Characters) {
  std::filesystem::path folder = dir.path();
  while (Wide(Utf8(folder)).size() < 200) folder /= std::string(40, 'd');
  std::filesystem::create_directories(folder);
  std::wstring name = Wide(Utf8(folder / ""));
  name += std::wstring(277 - name.size() - 4, L'f') + L".bin";
  ASSERT_EQ(name.size(), 277u);
  Run(Utf8(name), 0, true);  // typed whole
  EXPECT_EQ(form.ui.EditFn->Text(), Utf8(name));
  // Chosen in the folder that the dialog shows, where the name alone is typed.
  form.ui.EditFn->SetText("");
  const DialogSeen seen = Run("", 0, true);
  EXPECT_EQ(seen.offered, Utf8(std::filesystem::path(name).filename()));
  EXPECT_EQ(form.ui.EditFn->Text(), Utf8(name));
  EXPECT_EQ(form.ui.EditFn->Text(), Utf8(name));
}

// A wide literal with the null characters inside it.
template <std::size_t N>
std::wstring Nulls(const wchar_t (&text)[N]) {
  return std::wstring(text, N - 1);
}

TEST(Win32Desktop, FilterInTheSystemsForm) {
  EXPECT_EQ(Win32Filter("所有文件|*.*|文本文件|*.text"),
            Nulls(L"所有文件\0*.*\0文本文件\0*.text\0\0"));
  EXPECT_EQ(Win32Filter("Pictures|*.png;*.bmp"), Nulls(L"Pictures\0*.png;*.bmp\0\0"));
  EXPECT_EQ(Win32Filter(""), Nulls(L"\0"));
}

// The program's resources, which this test program carries too: version information, the icon
// at its sizes, and the manifest.
TEST(Resources, VersionIconAndManifest) {
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::vector<char> info(::GetFileVersionInfoSizeW(self.c_str(), nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(self.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);  // .0.1
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(static_cast<WORD*>(value)[0], 0x0804);  // Chinese (PRC)
  EXPECT_EQ(static_cast<WORD*>(value)[1], 936);     // code page
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\080403a8\\ProductVersion", &value,
                               &length));
  EXPECT_EQ(std::wstring(static_cast<wchar_t*>(value)), L"1.0.0.0");

  for (int size : {16, 32, 48, 256}) {
    HICON icon = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), L"KESTRUM", IMAGE_ICON, size, size, 0));
    ASSERT_TRUE(icon) << size;
    ICONINFO parts{};
    ::GetIconInfo(icon, &parts);
    BITMAP colour{};
    ::GetObjectW(parts.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    ::DeleteObject(parts.hbmColor);
    ::DeleteObject(parts.hbmMask);
    ::DestroyIcon(icon);
  }

  HRSRC manifest = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_TRUE(manifest);
  const std::string text(
      static_cast<const char*>(::LockResource(::LoadResource(nullptr, manifest))),
      ::SizeofResource(nullptr, manifest));
  for (const char* part :
       {"Microsoft.Windows.Common-Controls", "PerMonitorV2",
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) layoutFile = argv[1];
  if (argc > 2) probeFile = Wide(argv[2]);
  Application->Initialize();
  const int status = RUN_ALL_TESTS();
  Application->Finalize();
  return status;
}
