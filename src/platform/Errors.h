// The system's words for why a call failed, as the program's messages quote them.
#pragma once

#include <string>

// The system's text for an error code (errno on POSIX, GetLastError's code on Windows) in the
// user's language, trimmed as TrimmedReason does.
std::string ReasonText(unsigned long error);

// A system's text (UTF-8) without its trailing blanks, line breaks and full stops, the Chinese
// "。" and the fullwidth "．" among them: a message adds its own.
std::string TrimmedReason(std::string text);

// The system's text for an error code as the system gives it; each system supplies it.
std::string SystemErrorText(unsigned long error);
