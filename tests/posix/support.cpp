// Test helpers on POSIX: md5sum as the independent implementation, scratch folders by mkdtemp.
#include "support.h"

#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

std::string Md5sum(const std::filesystem::path& file) {
  // The name goes in single quotes, each quote in it closed, escaped and reopened.
  std::string quoted = "'";
  for (char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* pipe = ::popen(("md5sum -- " + quoted).c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run md5sum");
  char line[33] = {};
  const std::size_t got = std::fread(line, 1, 32, pipe);
  while (std::fgetc(pipe) != EOF) {
  }
  if (::pclose(pipe) != 0 || got != 32) throw std::runtime_error("md5sum failed on " + quoted);
  return line;
}

ScratchDir::ScratchDir() {
  std::string name = (std::filesystem::temp_directory_path() / "kestrum-test-XXXXXX").string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = name;
}
