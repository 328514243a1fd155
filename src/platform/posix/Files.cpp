// File-system queries on POSIX.
#include "platform/Files.h"

#include <sys/stat.h>

#include <filesystem>

bool FileExists(const std::string& name) {
  struct stat info;
  // A stat that fails, as for a missing name or an unsearchable folder, gives false before the
  // mode is looked at.
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> EntrySize(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::string ExpandFileName(const std::string& name) {
  std::filesystem::path path(name);
  if (path.is_relative()) {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    // When the current directory cannot be read, the name stays relative and is only folded.
    if (!error) path = current / path;
  }
  // Folding is by text alone: "/x/./y/../z" becomes "/x/z".
  return path.lexically_normal().string();
}
