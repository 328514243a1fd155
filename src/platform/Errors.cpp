// The system's error texts trimmed the same way on every system.
#include "platform/Errors.h"

#include <string_view>

std::string ReasonText(unsigned long error) {
  return TrimmedReason(SystemErrorText(error));
}

std::string TrimmedReason(std::string text) {
  // What ends a sentence or a line, in the scripts that the systems' texts come in.
  constexpr std::string_view kEnds[] = {" ", "\t", "\r", "\n", "\u3000", ".", "。", "．"};
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view end : kEnds) {
      if (text.ends_with(end)) {
        text.erase(text.size() - end.size());
        trimmed = true;
      }
    }
  }
  return text;
}
