// UTF-8 and UTF-16, full and long path names, and windows' texts on Win32.
#include "platform/win32/Text.h"

// The first call counts the UTF-16 units and the second fills a string of exactly that length; an
// empty input returns early, since a zero length would make the call fail.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

// The same two passes as Wide, from UTF-16 to UTF-8.
std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
}

std::wstring FullPathName(const std::wstring& name) {
  if (name.empty()) return name;
  // The first call tells the length, the second fills it in.
  std::wstring full(::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), L'\0');
  // A failed length query gives 0, and the name comes back as given; the second call's count
  // leaves out the null, so the resize drops it.
  if (full.empty()) return name;
  full.resize(
      ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  return full;
}

std::wstring SystemName(const std::wstring& name) {
  // Names under MAX_PATH or already prefixed pass unchanged; a long \\server\share\... name
  // becomes \\?\UNC\server\share\...
  if (name.size() < MAX_PATH || name.starts_with(LR"(\\?\)")) return name;
  const std::wstring full = FullPathName(name);
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share
  return LR"(\\?\)" + full;
}

std::string WindowText(HWND window) {
  // One more place for the null the call writes; the resize keeps just the characters copied.
  std::wstring text(::GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(::GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return Utf8(text);
}
