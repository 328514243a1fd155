// The system's error texts on POSIX.
#include "platform/Errors.h"

#include <cstring>

std::string SystemErrorText(unsigned long error) {
  return std::strerror(static_cast<int>(error));
}
