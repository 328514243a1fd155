// digest-file PATH...: prints each file's check code the way md5sum does, so that whole
// processes can be timed against md5sum and openssl on the same files.
#include <cstdio>
#include <exception>

#include "digest/md5ex.h"

int main(int argc, char* argv[]) {
  int status = 0;
  for (int i = 1; i < argc; i++) {
    try {
      TDigest digest;
      DigestFile(argv[i], digest);
      for (std::uint8_t byte : digest) std::printf("%02x", byte);
      std::printf("  %s\n", argv[i]);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "digest-file: %s\n", error.what());
      status = 1;
    }
  }
  return status;
}
