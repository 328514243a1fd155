// File-system queries on Win32.
#include "platform/Files.h"

#include <windows.h>

#include "platform/win32/Text.h"

// An empty name is false before any system call; a directory, or a name whose attributes cannot be
// read, counts as no file.
bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(SystemName(Wide(name)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name with wildcards gives its first match's size; the two 32-bit halves join into one value,
// nullopt when nothing matches.
std::optional<std::uint64_t> EntrySize(const std::string& name) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(SystemName(Wide(name)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
}

std::string ExpandFileName(const std::string& name) {
  return Utf8(FullPathName(Wide(name)));
}
