// What the process was started with.
#pragma once

#include <string>
#include <vector>

// The command line's arguments after the program's name, in UTF-8 whatever the system's code
// page: main's argv on POSIX, the wide command line on Windows.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);
