// Helpers shared by the digest and file tests, the same on every system.
#include "support.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

// Byte i is i % 251, so the pattern restarts every 251 bytes; at offset 150000, for example, the
// byte is 153. A length of 0 gives an empty vector.
std::vector<std::uint8_t> Pattern(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; i++) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// Each byte becomes two lowercase hex digits, in the digest's order; pair holds the two digits and
// the terminating null that snprintf writes.
std::string Hex(const TDigest& digest) {
  std::string text;
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // One check covers both a failed open and a failed write, since either leaves the stream in a
  // failed state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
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

std::string Utf8(const std::filesystem::path& path) {
  // The char8_t bytes are copied one for one, so the string holds exactly the path's UTF-8.
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

// Only EFOpenError is caught. A read error or any other exception passes on to the test, and a
// file that opens and digests gives "no error".
std::string OpenError(const std::string& name) {
  try {
    TDigest digest;
    DigestFile(name, digest);
  } catch (const EFOpenError& error) {
    return error.what();
  }
  return "no error";
}
