// The system's text for an error code, for the Windows tests.
#pragma once

#include <string>

// What FormatMessageW says for an error code, as the messages quote it (without trailing
// blanks, line breaks and full stops): the text differs between Windows versions and Wine, and
// with the user's language, so the tests compare with it rather than with a literal.
std::string SystemText(unsigned long error);
