// Questions about names in the file system, answered without opening anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// True when the name, taken literally, is an existing regular file (a symbolic link to one
// counts). Directories, FIFOs, devices and sockets do not count.
bool FileExists(const std::string& name);

// The size of whatever entry the name, taken literally, stands for (links followed); nothing
// when there is no such entry.
std::optional<std::uint64_t> EntrySize(const std::string& name);

// The name made absolute against the current directory, with "." and ".." folded lexically;
// symbolic links are not resolved.
std::string ExpandFileName(const std::string& name);
