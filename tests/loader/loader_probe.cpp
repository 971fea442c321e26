// Binds the controller library as the panel does, from whatever folder and with whatever search
// path CTest starts it, and checks the outcome named on the command line:
//   loader_probe loads     NmcInit and NmcShutdown reach the library
//   loader_probe missing   the first call fails because the library cannot be loaded, the report
//                          names the library and where it was looked for, and nothing reaches any
//                          library (the recording file named by NMCLIB_RECORD stays absent)
//   loader_probe lacks     a library is loaded and NmcInit reaches it, but it lacks NmcShutdown
// Options:
//   --library FILE         bind FILE instead of the bare name, as the simulated launcher does
//   --report TEXT          the report holds TEXT (letter case aside: Windows paths ignore it), read
//                          as it is copied, without the marks that isolate each path
//   --isolated PATH        the report holds PATH isolated as left-to-right text
//   --once TEXT            the report holds TEXT exactly once
//   --not-in-report TEXT   the report does not hold TEXT
//   --helper loaded|absent whether the helper library that the recording library loads itself
//                          at NmcInit (NMCLIB_HELPER) was loaded: it records "helper loaded"
//   --failure KIND         the kind of failure: not-found, needs-missing, other-architecture,
//                          not-a-library, refused, unreadable, broken-link, damaged, not-listed
//   --constructed-once FILE  the recording library's constructor ran once, in the copy FILE: it
//                          appends its own file to the file named by NMCLIB_LOAD_RECORD
//   --preload FILE         open FILE by its place first, as a program holds a library of its own
// It prints what it saw, for the test log.

#include "controller_library.h"
#include "library_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* recordFile() {
    return std::getenv("NMCLIB_RECORD");
}

bool recordedAnything() {
    return recordFile() != nullptr && std::filesystem::exists(recordFile());
}

bool recorded(const std::string& line) {
    if (recordFile() == nullptr) {
        return false;
    }
    std::ifstream file(recordFile());
    for (std::string text; std::getline(file, text);) {
        if (text == line) {
            return true;
        }
    }
    return false;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool holds(const std::string& text, const std::string& part) {
    return lowerCase(text).find(lowerCase(part)) != std::string::npos;
}

int check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    return ok ? 0 : 1;
}

using Failure = nmc::dynamic_library::Failure;

const std::map<std::string, Failure, std::less<>> kFailures{
    {"not-found", Failure::NotFound},
    {"needs-missing", Failure::NeedsMissing},
    {"other-architecture", Failure::OtherArchitecture},
    {"not-a-library", Failure::NotALibrary},
    {"refused", Failure::Refused},
    {"unreadable", Failure::Unreadable},
    {"broken-link", Failure::BrokenLink},
    {"damaged", Failure::Damaged},
    {"not-listed", Failure::NotListed},
};

// The lines of a file, none if it is absent.
std::vector<std::string> linesOf(const char* file) {
    std::vector<std::string> lines;
    if (file != nullptr) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    return lines;
}

enum class Expect { Loads, Missing, Lacks };

struct Options {
    Expect expect = Expect::Loads;
    std::optional<std::string> library;
    std::vector<std::string> inReport;
    std::vector<std::string> isolatedInReport;
    std::vector<std::string> onceInReport;
    std::vector<std::string> notInReport;
    std::optional<bool> helperLoaded;
    std::optional<Failure> failure;
    std::optional<std::string> constructedOnce;
    std::optional<std::string> preload;
};

std::optional<Options> parse(int argc, char* argv[]) {
    const std::map<std::string_view, Expect> expectations{
        {"loads", Expect::Loads}, {"missing", Expect::Missing}, {"lacks", Expect::Lacks}};
    if (argc < 2 || expectations.count(argv[1]) == 0) {
        return std::nullopt;
    }
    Options options;
    options.expect = expectations.at(argv[1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--library") {
            options.library = value;
        } else if (option == "--report") {
            options.inReport.push_back(value);
        } else if (option == "--once") {
            options.onceInReport.push_back(value);
        } else if (option == "--isolated") {
            options.isolatedInReport.push_back(value);
        } else if (option == "--not-in-report") {
            options.notInReport.push_back(value);
        } else if (option == "--helper" && (value == "loaded" || value == "absent")) {
            options.helperLoaded = value == "loaded";
        } else if (option == "--failure" && kFailures.count(value) != 0) {
            options.failure = kFailures.find(value)->second;
        } else if (option == "--constructed-once") {
            options.constructedOnce = value;
        } else if (option == "--preload") {
            options.preload = value;
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 != 0 || (options.helperLoaded && recordFile() == nullptr)) {
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    nmc::RuntimeLibrary::restrictSearch();
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: loader_probe loads|missing|lacks [--library FILE] [--report TEXT]... "
                     "[--isolated PATH]... [--once TEXT]... "
                     "[--not-in-report TEXT]... [--helper loaded|absent] [--failure KIND] "
                     "[--constructed-once FILE] [--preload FILE]\n"
                     "(--helper needs NMCLIB_RECORD)\n");
        return 2;
    }
    if (recordFile() != nullptr) {
        std::filesystem::remove(recordFile());
    }
    if (options->preload) {
        const nmc::dynamic_library::Found preloaded = nmc::dynamic_library::open(*options->preload);
        if (check(preloaded.address != nullptr, "preloaded " + *options->preload) != 0) {
            std::printf("%s\n", preloaded.finding.said.c_str());
            return 1;
        }
    }
    nmc::RuntimeLibrary library(options->library.value_or(nmc::RuntimeLibrary::defaultFileName()));
    const bool shouldLoad = options->expect == Expect::Loads;
    try {
        library.NmcInit("COM1", 19200);
        const bool initReached = recorded("NmcInit COM1 19200");
        library.NmcShutdown();
        std::printf("NmcInit and NmcShutdown reached %s\n", library.fileName().c_str());
        int failures = check(shouldLoad, "the library was loaded") +
                       check(recordFile() == nullptr || (initReached && recorded("NmcShutdown")),
                             "the calls were recorded");
        if (options->helperLoaded) {
            failures += check(recorded("helper loaded") == *options->helperLoaded,
                              *options->helperLoaded ? "the library's helper was loaded"
                                                     : "the library's helper was not loaded");
        }
        if (options->constructedOnce) {
            const char* loads = std::getenv("NMCLIB_LOAD_RECORD");
            const std::vector<std::string> constructed = linesOf(loads);
            for (const std::string& copy : constructed) {
                std::printf("constructed: %s\n", copy.c_str());
            }
            failures +=
                check(constructed == std::vector<std::string>{*options->constructedOnce},
                      "the library's constructor ran once, in " + *options->constructedOnce);
        }
        return failures;
    } catch (const nmc::BindError& error) {
        const std::string marked = bindFailure(error);
        std::printf("report: %s\n", marked.c_str());
        if (options->expect == Expect::Lacks) {
            return check(!error.libraryMissing() && error.entryPoint() == "NmcShutdown" &&
                             recorded("NmcInit COM1 19200"),
                         "a library without NmcShutdown was loaded and reached");
        }
        const std::string report = nmc::dynamic_library::withoutIsolates(marked);
        int failures =
            check(!shouldLoad, "the library was not loaded") +
            check(error.libraryMissing(), "the failure is the library's, not an entry point's") +
            check(!reasonOf(error).empty(), "the report gives the reason") +
            check(report.find(library.fileName()) != std::string::npos,
                  "the report names the library") +
            check(report.find("looked for in") != std::string::npos,
                  "the report says where the library was looked for") +
            check(!recordedAnything(), "nothing reached any library");
        if (options->failure) {
            failures += check(error.failure() == *options->failure, "the kind of failure");
        }
        for (const std::string& text : options->inReport) {
            failures += check(holds(report, text), "the report names " + text);
        }
        for (const std::string& text : options->onceInReport) {
            const std::string lower = lowerCase(report);
            const std::size_t first = lower.find(lowerCase(text));
            failures += check(first != std::string::npos &&
                                  lower.find(lowerCase(text), first + 1) == std::string::npos,
                              "the report names " + text + " once");
        }
        for (const std::string& path : options->isolatedInReport) {
            failures += check(holds(marked, nmc::dynamic_library::isolated(path)),
                              "the report isolates " + path);
        }
        for (const std::string& text : options->notInReport) {
            failures += check(!holds(report, text), "the report does not name " + text);
        }
        return failures;
    }
}
