// Helpers shared by the digest and file tests.
#include "support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

std::vector<std::uint8_t> Pattern(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; i++) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

std::string Hex(const TDigest& digest) {
  std::string text;
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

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

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

ScratchDir::ScratchDir() {
  std::string name = (std::filesystem::temp_directory_path() / "kestrum-test-XXXXXX").string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = name;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : saved_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}
