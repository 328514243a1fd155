// The command line on POSIX: the bytes as given, which the desktop and shells keep in UTF-8.
#include "platform/Process.h"

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
