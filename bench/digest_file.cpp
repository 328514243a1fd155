// digest-file PATH...: prints each file's check code the way md5sum does, so that whole
// processes can be timed against md5sum and openssl on the same files, and the Windows build
// compared with md5sum on Linux.
#include <cstdio>
#include <exception>

#include "digest/md5ex.h"
#include "platform/Process.h"

int main(int argc, char* argv[]) {
  int status = 0;
  for (const std::string& name : ProgramArguments(argc, argv)) {
    try {
      TDigest digest;
      DigestFile(name, digest);
      for (std::uint8_t byte : digest) std::printf("%02x", byte);
      std::printf("  %s\n", name.c_str());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "digest-file: %s\n", error.what());
      status = 1;
    }
  }
  return status;
}
