#pragma once

#include <string>

// What the program's start asks of the platform. One source file per platform implements it;
// CMake picks it.
namespace startup_platform {

// The folder of the running program, as the system records it, or empty where that record cannot
// be read. Never taken from the program's name on its command line, which whoever starts the
// program chooses.
std::string programFolder();

// Gives each of the standard streams that the program was started without (closed by whoever
// started it) the null device, before anything else opens a file: otherwise the next file opened
// takes its number, and what the program or the toolkit writes to standard error lands there (in
// the display connection, which then stalls, or in the socket pair of the termination signals).
void openClosedStandardStreams();

// The one line for standard error when the toolkit finds no display to open: it names the
// environment variables that were looked at, with their values.
std::string noDisplayReport();

} // namespace startup_platform
