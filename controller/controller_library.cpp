#include "controller_library.h"

#include <dlfcn.h>

#include <utility>

namespace nmc {

namespace {

std::string describe(const std::string& library, const std::string& entryPoint,
                     const std::string& reason) {
    return "The controller library \"" + library + "\" could not be used for \"" + entryPoint +
           "\": " + reason;
}

std::string lastLoaderError(const char* fallback) {
    const char* message = dlerror();
    return message != nullptr ? message : fallback;
}

} // namespace

BindError::BindError(std::string library, std::string entryPoint, std::string reason)
    : std::runtime_error(describe(library, entryPoint, reason)), m_library(std::move(library)),
      m_entryPoint(std::move(entryPoint)), m_reason(std::move(reason)) {}

std::string platformLibraryName(std::string_view bareName) {
    return "lib" + std::string(bareName) + ".so";
}

RuntimeLibrary::RuntimeLibrary(std::string fileName) : m_fileName(std::move(fileName)) {}

RuntimeLibrary::~RuntimeLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

void* RuntimeLibrary::bind(Entry which, const char* name) {
    if (m_handle == nullptr) {
        m_handle = dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            throw BindError(m_fileName, name, lastLoaderError("the library could not be loaded"));
        }
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        throw BindError(m_fileName, name, lastLoaderError("the entry point is not exported"));
    }
    ++m_lookups;
    m_entries[static_cast<std::size_t>(which)] = address;
    return address;
}

std::int32_t RuntimeLibrary::NmcInit(std::string_view portName, std::int32_t baudRate) {
    auto* const function = entry<decltype(::NmcInit)>(Entry::NmcInit, "NmcInit");
    // The library gets a writable copy of its own; whatever it writes there is dropped.
    std::string port(portName);
    return function(port.data(), baudRate);
}

} // namespace nmc
