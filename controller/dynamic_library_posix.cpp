#include "dynamic_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace nmc::dynamic_library {

namespace {

std::string lastError(const char* fallback) {
    const char* message = dlerror();
    return message != nullptr ? message : fallback;
}

} // namespace

// Nothing to set up at the start on this platform.
void restrictSearch() {}

std::string fileName(std::string_view bareName) {
    return "lib" + std::string(bareName) + ".so";
}

Found open(const std::string& fileName) {
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, lastError("the library could not be loaded")};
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
    const char* path = std::getenv("LD_LIBRARY_PATH");
    const std::string folders = path != nullptr && *path != '\0'
                                    ? "the folders on LD_LIBRARY_PATH (" + std::string(path) + ")"
                                    : "the folders on LD_LIBRARY_PATH (not set)";
    return folders + ", then the system's library folders (those listed in /etc/ld.so.conf, "
                     "then /lib and /usr/lib)";
}

} // namespace nmc::dynamic_library
