#include "dynamic_library.h"

#include <clocale>
#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace nmc::dynamic_library {

namespace {

// The loader's last error in its own untranslated words: the report's other sentences are English,
// and open() reads the kind of failure from these words.
std::string lastError(const char* fallback) {
    const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = plain != nullptr ? uselocale(plain) : nullptr;
    const char* message = dlerror();
    std::string text = message != nullptr ? message : fallback;
    if (plain != nullptr) {
        uselocale(previous);
        freelocale(plain);
    }
    return text;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The kind of failure, from the loader's words. For a bare name the loader names the file that it
// found when that file is at fault, and the bare name itself only when it found no file (or, for
// "wrong ELF class", only files of the other class); a library that the file needs is named by its
// own name.
Failure failureOf(const std::string& fileName, const std::string& reason) {
    const std::string noFile = ": cannot open shared object file: No such file or directory";
    const bool isPath = fileName.find('/') != std::string::npos;
    if (startsWith(reason, fileName + noFile)) {
        // Given a path, the loader says the same of a file for another machine.
        return isPath && exists(fileName) ? Failure::OtherArchitecture : Failure::NotFound;
    }
    if (holds(reason, "wrong ELF class") || holds(reason, "ELF file data encoding")) {
        return Failure::OtherArchitecture;
    }
    if (holds(reason, "undefined symbol") || holds(reason, noFile.c_str()) ||
        holds(reason, "version `")) {
        return Failure::NeedsMissing;
    }
    // A program is no library either: "cannot dynamically load (position-independent)
    // executable".
    if (holds(reason, "file too short") || holds(reason, "invalid ELF header") ||
        holds(reason, "cannot read file data") || holds(reason, "only ET_DYN and ET_EXEC") ||
        holds(reason, "cannot dynamically load")) {
        return Failure::NotALibrary;
    }
    return Failure::Refused;
}

// The entries of LD_LIBRARY_PATH, split as the dynamic loader splits them (at colons and
// semicolons), empty ones included.
std::vector<std::string> searchPathEntries() {
    std::vector<std::string> entries;
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (value == nullptr || *value == '\0') {
        return entries;
    }
    const std::string path(value);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(":;", start);
        entries.push_back(path.substr(start, end - start));
        if (end == std::string::npos) {
            return entries;
        }
        start = end + 1;
    }
}

// The length of the dynamic string token $NAME or ${NAME} at the start of text, as the loader
// reads one: not followed by another letter, digit or underscore; 0 if there is none.
std::size_t tokenLength(const std::string& text, const std::string& name) {
    if (startsWith(text, "${" + name + "}")) {
        return name.size() + 3;
    }
    if (!startsWith(text, "$" + name)) {
        return 0;
    }
    const std::size_t end = name.size() + 1;
    const bool longer = end < text.size() &&
                        (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
    return longer ? 0 : end;
}

// The program's own folder, which the loader puts for $ORIGIN; empty if it cannot be read.
std::string programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// An entry of LD_LIBRARY_PATH with each $ORIGIN in it replaced by the program's folder, as the
// loader replaces it; the entry as it stands if it holds none or the folder is unknown.
std::string withOrigin(const std::string& entry) {
    const std::string folder = programFolder();
    std::string expanded;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const std::size_t length = entry[i] == '$' ? tokenLength(entry.substr(i), "ORIGIN") : 0;
        if (length == 0 || folder.empty()) {
            expanded += entry[i];
        } else {
            expanded += folder;
            i += length - 1;
        }
    }
    return expanded;
}

} // namespace

// Nothing to set up at the start on this platform: the system's loader searches as it does for
// every program, the toolkit's libraries included.
void restrictSearch() {}

std::string fileName(std::string_view bareName) {
    return "lib" + std::string(bareName) + ".so";
}

Found open(const std::string& fileName) {
    // A bare name goes to the loader as it stands, so that its search finds the library as it
    // finds any other: a copy that is loaded already (LD_PRELOAD) is reused, and its subfolders
    // for this processor, its cache and its rules apply. Every function that the library needs is
    // bound now, so that a missing one is reported here rather than ending the program at the
    // call that first needs it.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
        return {handle};
    }
    std::string reason = lastError("the library could not be loaded");
    const Failure failure = failureOf(fileName, reason);
    if (!startsWith(reason, fileName) && fileName.find('/') != std::string::npos) {
        // The loader names the file only when the file itself is at fault.
        reason = fileName + ": " + reason;
    }
    std::string searchedIn;
    if (fileName.find('/') != std::string::npos) {
        searchedIn = fileName + " only, the place that the program names";
    }
    return {nullptr, failure, std::move(reason), std::move(searchedIn)};
}

Found lookUp(void* library, const char* name) {
    dlerror();
    void* address = dlsym(library, name);
    if (address == nullptr) {
        return {nullptr, Failure::NoEntryPoint, lastError("the entry point is not exported")};
    }
    return {address};
}

std::string searchDescription() {
    std::string path;
    for (const std::string& entry : searchPathEntries()) {
        path += path.empty() ? "" : "; ";
        const std::string expanded = withOrigin(entry);
        if (entry.empty()) {
            path += "an empty entry, which the system's loader reads as the working folder";
        } else if (expanded.front() != '/') {
            path += "\"" + entry + "\", which the system's loader reads in the working folder";
        } else if (expanded != entry) {
            // $ORIGIN is the program's own folder.
            path.append("\"").append(entry).append("\", which the system's loader reads as ");
            path += expanded;
        } else {
            path += entry;
        }
    }
    return "the folders on LD_LIBRARY_PATH (" + (path.empty() ? std::string("not set") : path) +
           "), then the libraries that ldconfig has listed from the folders of /etc/ld.so.conf, "
           "then the system's default library folders, as the system's loader searches them for "
           "every library of the program";
}

std::string placementAdvice(const std::string& fileName) {
    // ldconfig lists a library by the name written inside it (its SONAME): one that calls itself
    // libnmclib.so.1 is not found by the name libnmclib.so without a link of that name to it,
    // unless it is in one of the loader's default folders.
    return "To use a controller, install its library " + fileName +
           " into a system library folder such as /usr/local/lib and run \"sudo ldconfig\", "
           "after which \"ldconfig -p\" lists " +
           fileName + " (a library that names itself otherwise, such as " + fileName +
           ".1, is listed by that name only: keep it under that name and add a link " + fileName +
           " to it), or start the program with the library's folder on LD_LIBRARY_PATH.";
}

std::string remedy(Failure failure, const std::string& fileName) {
    const std::string bits = sizeof(void*) == 8 ? "64" : "32";
    switch (failure) {
    case Failure::NeedsMissing:
        return "Install what " + fileName +
               " needs, as the library's maker says: the details below name the library or "
               "function that is missing (\"ldd -r\" on the library lists them all).";
    case Failure::OtherArchitecture:
        return "This panel is a " + bits +
               "-bit program, and a library loads only into a program built for the same "
               "processor and width: install the " +
               bits + "-bit version of " + fileName + " for this computer in its place.";
    case Failure::None:
    case Failure::NotFound:
    case Failure::NotALibrary:
    case Failure::NoEntryPoint:
    case Failure::Refused:
        break;
    }
    return placementAdvice(fileName);
}

} // namespace nmc::dynamic_library
