// Helpers shared by the digest and file tests: scratch folders, patterned data, and md5sum as
// an independent implementation to compare with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "digest/md5ex.h"

// Bytes i % 251: a pattern whose period shares no factor with the 64-byte block.
std::vector<std::uint8_t> Pattern(std::size_t length);

std::string Hex(const TDigest& digest);

// The check code of a file from an independent implementation: md5sum on POSIX, the system's
// CryptoAPI on Windows.
std::string Md5sum(const std::filesystem::path& file);

// A path as UTF-8, and back: the forms that the program's own calls take on every system.
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::string& utf8);

// The message with which DigestFile refuses to open the name, or "no error".
std::string OpenError(const std::string& name);

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Makes a folder the current one for the guard's life, and restores the previous one even when
// a failed assertion leaves the test early.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& folder);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The name is UTF-8, as every name in the tests.
  std::filesystem::path operator/(const std::string& name) const { return path_ / PathOf(name); }

 private:
  std::filesystem::path path_;
};
