#include "dynamic_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <glob.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace nmc::dynamic_library {

namespace {

std::string lastError(const char* fallback) {
    const char* message = dlerror();
    return message != nullptr ? message : fallback;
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

// An entry counts only when it is absolute: the loader reads an empty entry, ".", or any other
// relative one against the working folder, which is never searched.
bool isAbsolute(const std::string& folder) {
    return !folder.empty() && folder.front() == '/';
}

// The folders that /etc/ld.so.conf lists, with those of the files that it includes, in their
// order, as ldconfig reads them: one folder per line, "#" starts a comment, "include PATTERN..."
// takes in the files matching each pattern (relative to the including file's folder), and
// "hwcap" lines are of no concern here.
void readLoaderConfiguration(const std::string& file, int depth, std::vector<std::string>& out) {
    std::ifstream in(file);
    if (!in || depth > 8) {
        return;
    }
    const std::string folderOfFile = file.substr(0, file.find_last_of('/') + 1);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        const std::string keyword = line.substr(0, line.find_first_of(" \t"));
        if (keyword == "include" && keyword.size() < line.size()) {
            std::size_t start = line.find_first_not_of(" \t", keyword.size());
            while (start != std::string::npos) {
                const std::size_t end = line.find_first_of(" \t", start);
                std::string pattern = line.substr(start, end - start);
                if (pattern.front() != '/') {
                    pattern.insert(0, folderOfFile);
                }
                glob_t matches{};
                if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
                    for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
                        readLoaderConfiguration(matches.gl_pathv[i], depth + 1, out);
                    }
                }
                ::globfree(&matches);
                start = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
            }
        } else if (keyword != "hwcap" && line.front() == '/') {
            // An old form gives the folder a library type after "="; the folder is what counts.
            std::string folder = line.substr(0, line.find('='));
            while (folder.size() > 1 && folder.back() == '/') {
                folder.pop_back();
            }
            out.push_back(folder);
        }
    }
}

// The system's library folders in the order of the loader's own search after LD_LIBRARY_PATH:
// those of its configuration (which ldconfig caches), then the standard folders, each once.
std::vector<std::string> systemFolders() {
    std::vector<std::string> listed;
    readLoaderConfiguration("/etc/ld.so.conf", 0, listed);
    if constexpr (sizeof(void*) == 8) {
        listed.insert(listed.end(), {"/lib64", "/usr/lib64"});
    }
    listed.insert(listed.end(), {"/lib", "/usr/lib"});
    std::vector<std::string> folders;
    for (std::string& folder : listed) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

// The ELF identity that a library must share with this program to be loadable into it: class,
// byte order and machine, as the loader checks them while it searches.
struct ElfIdentity {
    unsigned char elfClass = 0;
    unsigned char byteOrder = 0;
    std::uint16_t machine = 0;
    bool operator==(const ElfIdentity&) const = default;
};

bool readElfIdentity(const std::string& file, ElfIdentity& identity) {
    // e_ident, e_type and e_machine lie at the same places in 32-bit and 64-bit headers.
    std::array<unsigned char, EI_NIDENT + 4> header{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        std::memcmp(header.data(), ELFMAG, SELFMAG) != 0) {
        return false;
    }
    identity.elfClass = header[EI_CLASS];
    identity.byteOrder = header[EI_DATA];
    std::memcpy(&identity.machine, &header[EI_NIDENT + 2], sizeof identity.machine);
    return true;
}

// This program's identity; all zero if it cannot be read, and then no file is passed over.
const ElfIdentity& programIdentity() {
    static const ElfIdentity identity = [] {
        ElfIdentity own;
        readElfIdentity("/proc/self/exe", own);
        return own;
    }();
    return identity;
}

// For a name without a folder, the file in the first folder that holds a library of this
// program's kind under that name: the absolute folders on LD_LIBRARY_PATH in their order, then
// the system's library folders. A file of another architecture is passed over, as the loader does;
// the first suitable one decides, also when it then cannot be loaded. Empty if none is found.
std::string resolve(const std::string& name) {
    std::vector<std::string> folders;
    for (std::string& entry : searchPathEntries()) {
        if (isAbsolute(entry)) {
            folders.push_back(std::move(entry));
        }
    }
    for (std::string& folder : systemFolders()) {
        folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) {
        std::string path = folder;
        if (path.back() != '/') {
            path += '/';
        }
        path += name;
        struct stat status {};
        ElfIdentity identity;
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            readElfIdentity(path, identity) &&
            (identity == programIdentity() || programIdentity() == ElfIdentity{})) {
            return path;
        }
    }
    return {};
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

} // namespace

// Nothing to set up at the start on this platform.
void restrictSearch() {}

std::string fileName(std::string_view bareName) {
    return "lib" + std::string(bareName) + ".so";
}

Found open(const std::string& fileName) {
    // The loader itself would also search the empty and relative entries of LD_LIBRARY_PATH, which
    // name the working folder; and a library's constructors run while it is being loaded, so a
    // file from there cannot be refused afterwards. A bare name is therefore resolved here to the
    // full path of one file, and only that file is opened.
    std::string path = fileName;
    if (fileName.find('/') == std::string::npos) {
        path = resolve(fileName);
        if (path.empty()) {
            return {nullptr, fileName + ": no library of this name for this program's architecture "
                                        "in any of the folders searched"};
        }
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's reason names the file only when the file itself is at fault, not when a
        // library that it needs is missing.
        std::string reason = lastError("the library could not be loaded");
        if (reason.find(path) == std::string::npos) {
            reason = path + ": " + reason;
        }
        return {nullptr, reason};
    }
    return {handle, {}};
}

Found lookUp(void* library, const char* name) {
    dlerror();
    void* address = dlsym(library, name);
    if (address == nullptr) {
        return {nullptr, lastError("the entry point is not exported")};
    }
    return {address, {}};
}

std::string searchDescription() {
    std::vector<std::string> absolute;
    std::vector<std::string> skipped;
    const std::vector<std::string> entries = searchPathEntries();
    for (const std::string& entry : entries) {
        if (isAbsolute(entry)) {
            absolute.push_back(entry);
        } else {
            skipped.push_back(entry.empty() ? "an empty entry" : "\"" + entry + "\"");
        }
    }
    std::string path = entries.empty() ? "not set" : "";
    path += joined(absolute, "; ");
    if (!skipped.empty()) {
        path += (absolute.empty() ? "" : "; ") + std::string("skipped as not absolute: ") +
                joined(skipped, ", ");
    }
    return "the folders on LD_LIBRARY_PATH (" + path +
           "), then the system's library folders (those listed in /etc/ld.so.conf, then the "
           "standard ones: " +
           joined(systemFolders(), "; ") + "); never the working folder";
}

std::string placementAdvice(const std::string& fileName) {
    return "To use a controller, install its library " + fileName +
           " into a system library folder such as /usr/local/lib and run \"sudo ldconfig\", or "
           "start the program with the library's folder on LD_LIBRARY_PATH.";
}

} // namespace nmc::dynamic_library
