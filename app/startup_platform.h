#pragma once

#include <string>

// What the program's start asks of the platform. One source file per platform implements it;
// CMake picks it.
namespace startup_platform {

// The folder of the running program, as the system records it, or empty where that record cannot
// be read. Never taken from the program's name on its command line, which whoever starts the
// program chooses.
std::string programFolder();

// The one line for standard error when the toolkit finds no display to open: it names the
// environment variables that were looked at, with their values.
std::string noDisplayReport();

} // namespace startup_platform
