// The system's error texts on Win32, in the user's language.
#include "platform/Errors.h"

#include <windows.h>

#include "platform/win32/Text.h"

// The system's message table supplies the text in the default language (0); FormatMessageW
// allocates the buffer, which is freed once copied.
std::string SystemErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A zero length means no text exists for the number, so "System error" and the number stand in.
  const std::wstring reason =
      length ? std::wstring(text, length) : L"System error " + std::to_wstring(error);
  ::LocalFree(text);
  return Utf8(reason);
}
