// Test helpers on Windows: the system's CryptoAPI as the independent implementation (Wine has
// its own code for it), scratch folders under the user's temporary folder.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "support.h"
#include "win32/system_text.h"

std::string Md5sum(const std::filesystem::path& file) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  // A verify-only context is enough for hashing, so no key container is needed.
  if (!::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
      !::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
    throw std::runtime_error("no MD5 in the system's CryptoAPI");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Utf8(file));
  const auto chunk = std::make_unique<char[]>(1 << 20);
  // A short last chunk makes read fail but still leaves gcount above 0, so it is hashed. A
  // 300000-byte file is hashed in one call, and the next read extracts nothing, which ends the
  // loop.
  while (in.read(chunk.get(), 1 << 20) || in.gcount() > 0) {
    ::CryptHashData(hash, reinterpret_cast<BYTE*>(chunk.get()), static_cast<DWORD>(in.gcount()), 0);
  }
  TDigest digest;
  // The length goes in as the buffer's size and comes back as the bytes written, which is checked
  // below against the digest's size.
  DWORD length = digest.size();
  const bool done = ::CryptGetHashParam(hash, HP_HASHVAL, digest.data(), &length, 0);
  ::CryptDestroyHash(hash);
  ::CryptReleaseContext(provider, 0);
  // The check comes after the hash and context are released, so they are freed on this path too.
  if (!done || length != digest.size()) throw std::runtime_error("CryptoAPI's MD5 failed");
  return Hex(digest);
}

ScratchDir::ScratchDir() {
  // The static counter gives each scratch folder of this process a new name, kestrum-test-PID-N.
  // CreateDirectoryW fails on a name that already exists, for example one left by an earlier
  // process with the same id, so up to 100 numbers are tried.
  static int made = 0;
  const auto base = std::filesystem::temp_directory_path();
  for (int tries = 0; tries < 100; tries++) {
    path_ = base / ("kestrum-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(made++));
    if (::CreateDirectoryW(path_.c_str(), nullptr)) return;
  }
  throw std::runtime_error("cannot make a scratch folder");
}

std::string SystemText(unsigned long error) {
  wchar_t text[512] = {};
  // Language 0 lets FormatMessageW choose the language. An unknown code gives a length of 0 and so
  // an empty string.
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, 512, nullptr);
  // Trailing blanks, line breaks and full stops are trimmed, so "Access is denied.\r\n" becomes
  // "Access is denied".
  while (length > 0 &&
         std::wstring_view(L" \t\r\n.").find(text[length - 1]) != std::wstring_view::npos) {
    length--;
  }
  return Utf8(std::filesystem::path(std::wstring(text, length)));
}
