// Binds the controller library by its bare name, as the panel does, from whatever folder and with
// whatever search path CTest starts it, and checks the outcome named on the command line:
//   loader_probe loads     the call reaches the library
//   loader_probe missing   the call fails because the library cannot be loaded, the report names
//                          the library and where it was looked for, and nothing reaches any
//                          library (the recording file named by NMCLIB_RECORD stays absent)
// With PROBE_REPORT_MENTIONS set, a "missing" report must also hold that text.
// It prints what it saw, for the test log.

#include "controller_library.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

const char* recordFile() {
    return std::getenv("NMCLIB_RECORD");
}

bool recordedAnything() {
    return recordFile() != nullptr && std::filesystem::exists(recordFile());
}

int check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 ||
        (std::string_view(argv[1]) != "loads" && std::string_view(argv[1]) != "missing")) {
        std::fprintf(stderr, "usage: loader_probe loads|missing\n");
        return 2;
    }
    const bool shouldLoad = std::string_view(argv[1]) == "loads";
    if (recordFile() != nullptr) {
        std::filesystem::remove(recordFile());
    }
    nmc::RuntimeLibrary library;
    try {
        library.NmcShutdown();
        std::printf("NmcShutdown reached %s\n", library.fileName().c_str());
        return check(shouldLoad, "the library was loaded") +
               check(recordFile() == nullptr || recordedAnything(), "the call was recorded");
    } catch (const nmc::BindError& error) {
        std::printf("report: %s\n", error.what());
        const std::string report = error.what();
        return check(!shouldLoad, "the library was not loaded") +
               check(error.libraryMissing(), "the failure is the library's, not an entry point's") +
               check(!error.reason().empty(), "the report gives the loader's reason") +
               check(report.find(library.fileName()) != std::string::npos,
                     "the report names the library") +
               check(report.find("looked for in") != std::string::npos,
                     "the report says where the library was looked for") +
               check(!recordedAnything(), "nothing reached any library") +
               check(std::getenv("PROBE_REPORT_MENTIONS") == nullptr ||
                         report.find(std::getenv("PROBE_REPORT_MENTIONS")) != std::string::npos,
                     "the report names what PROBE_REPORT_MENTIONS gives");
    }
}
