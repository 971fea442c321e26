#include "startup_platform.h"

#include <QCoreApplication>

#include <cstdlib>

namespace startup_platform {

// From the system's record of the program's module (GetModuleFileName), which the toolkit reads.
std::string programFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

// A Windows program has no numbered files that the next one opened would take over.
void openClosedStandardStreams() {}

std::string noDisplayReport() {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    return std::string("no desktop to open a window on: QT_QPA_PLATFORM is ") +
           (value != nullptr ? std::string("\"") + value + '"' : std::string("not set"));
}

} // namespace startup_platform
