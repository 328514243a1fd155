// The Win32 desktop's modal windows: the open-file dialog (the item-based one of Windows Vista
// and later, the common one before) and the error box, both placed on the screen as the program
// wants them, through user32, comdlg32, comctl32, ole32 and shell32.
#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/DesktopRules.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Wine.h"

namespace {

// Runs an action on the next window of this thread that is activated while the object lives,
// once: the moment a modal window of the system (the open-file dialog, a message box) has its
// size and is about to show. The hook is the thread's own; the innermost object acts first.
class OnNextActivation {
 public:
  explicit OnNextActivation(std::function<void(HWND)> action)
      : action_(std::move(action)), outer_(std::exchange(innermost_, this)) {
    hook_ = ::SetWindowsHookExW(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
  }
  ~OnNextActivation() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    innermost_ = outer_;
  }
  OnNextActivation(const OnNextActivation&) = delete;
  OnNextActivation& operator=(const OnNextActivation&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && innermost_ && innermost_->action_) {
      const auto action = std::exchange(innermost_->action_, nullptr);
      action(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static thread_local OnNextActivation* innermost_;  // a hook carries no data of its own
  std::function<void(HWND)> action_;
  OnNextActivation* outer_;
  HHOOK hook_ = nullptr;
};
thread_local OnNextActivation* OnNextActivation::innermost_ = nullptr;

// Centres a dialog across the monitor that shows its owner, a third of the free height above
// it and two thirds below.
void Centre(HWND dialog) {
  RECT frame;
  ::GetWindowRect(dialog, &frame);
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  const TRect area =
      MonitorWorkArea(::MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST));
  const TRect place = CentredInArea(ToTRect(frame), area);
  ::SetWindowPos(dialog, nullptr, place.Left, place.Top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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

// The folder part of a path and its last name.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {L"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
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
  std::optional<std::wstring> taken;  // stays empty on Windows
  wine::LongNames names{open.p, &taken};
  OnNextActivation centre([&names](HWND shown) {
    Centre(shown);
    if (UnderWine()) wine::TakeLongNames(shown, &names);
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

}  // namespace

void TApplication::ShowException(const std::string& message) {
  HWND owner = ::GetActiveWindow();
  if (!owner && MainForm()) owner = WindowOf(MainForm());
  std::optional<OnNextActivation> fit;
  if (UnderWine()) fit.emplace(wine::FitBoxToWorkArea);
  ::MessageBoxW(owner, Wide(WithFullStop(message)).c_str(), Wide(Title()).c_str(),
                MB_OK | MB_ICONERROR);
}

std::wstring Win32Filter(const std::string& filter) {
  std::wstring system;
  for (const TFilterEntry& entry : FilterEntries(filter)) {
    system += Wide(entry.Text) + L'\0' + Wide(entry.Patterns) + L'\0';
  }
  return system + L'\0';
}

bool TOpenDialog::Execute() {
  HWND owner = WindowOf(owner_);
  if (const std::optional<bool> confirmed = ExecuteItemDialog(*this, owner)) return *confirmed;
  return ExecuteCommonDialog(*this, owner);
}
