// Questions about names in the file system, answered without opening anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Names are UTF-8, absolute or relative to the current directory.

// True when the name is an existing file. On POSIX only a regular file counts (a symbolic link
// to one too), never a directory, FIFO, device or socket; on Windows any entry that is not a
// directory.
bool FileExists(const std::string& name);

// The size of the entry that the name stands for: on POSIX the name taken literally (links
// followed), on Windows the first entry that it matches as the system's directory search does
// (wildcards included). Nothing when there is none.
std::optional<std::uint64_t> EntrySize(const std::string& name);

// The name made absolute against the current directory, with "." and ".." folded; symbolic
// links are not resolved.
std::string ExpandFileName(const std::string& name);
