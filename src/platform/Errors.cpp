// The system's error texts trimmed the same way on every system.
#include "platform/Errors.h"

std::string ReasonText(unsigned long error) {
  std::string text = SystemErrorText(error);
  const auto end = text.find_last_not_of(" \t\r\n.");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}
