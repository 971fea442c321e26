#include "startup_platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace startup_platform {

void openClosedStandardStreams() {
    for (const int stream : {0, 1, 2}) {
        if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number: this one, as the numbers below it are open by now.
            ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        }
    }
}

// The kernel's link to the program's file. Without it (no /proc mounted) the program's place is
// not known: argv[0] and the working folder are whatever the caller made them.
std::string programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return {};
    }
    return program.parent_path().string();
}

std::string noDisplayReport() {
    std::string text = "no display to open:";
    const char* separator = " ";
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        text += separator;
        text += name;
        text += value != nullptr ? std::string(" is \"") + value + '"' : std::string(" is not set");
        separator = ", ";
    }
    return text;
}

} // namespace startup_platform
