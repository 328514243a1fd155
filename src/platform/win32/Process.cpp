// The command line on Win32, from its wide form: main's argv is in the ANSI code page, which
// cannot hold every name.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/Process.h"
#include "platform/win32/Text.h"

std::vector<std::string> ProgramArguments(int, char*[]) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; i++) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}
