// The system's words for why a call failed, as the program's messages quote them.
#pragma once

#include <string>

// The system's text for an error code (errno on POSIX, GetLastError's code on Windows) in the
// user's language, without trailing blanks, line breaks and full stops: a message adds its own.
std::string ReasonText(unsigned long error);

// The system's text for an error code as the system gives it; each system supplies it.
std::string SystemErrorText(unsigned long error);
