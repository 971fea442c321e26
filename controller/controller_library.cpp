#include "controller_library.h"

#include "nmclib_api.h"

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

void* RuntimeLibrary::resolve(const char* name) {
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
    return address;
}

template <typename Function> Function* RuntimeLibrary::entry(Entry which, const char* name) {
    void*& slot = m_entries[static_cast<std::size_t>(which)];
    if (slot == nullptr) {
        slot = resolve(name);
    }
    return reinterpret_cast<Function*>(slot);
}

// Each call binds its entry point on first use; the function type comes from the one declaration
// of the entry point, so the binding cannot drift from it.
#define NMC_ENTRY(name) entry<decltype(::name)>(Entry::name, #name)

std::int32_t RuntimeLibrary::NmcInit(std::string_view portName, std::int32_t baudRate) {
    auto* const function = NMC_ENTRY(NmcInit);
    // The library gets a writable copy of its own; whatever it writes there is dropped.
    std::string port(portName);
    return function(port.data(), baudRate);
}

std::uint8_t RuntimeLibrary::NmcGetModType(std::uint8_t address) {
    return NMC_ENTRY(NmcGetModType)(address);
}

void RuntimeLibrary::ServoSetGain(std::uint8_t address, std::int16_t gain1, std::int16_t gain2,
                                  std::int16_t gain3, std::int16_t gain4, std::uint8_t gain5,
                                  std::uint8_t gain6, std::int16_t gain7, std::uint8_t gain8,
                                  std::uint8_t gain9) {
    NMC_ENTRY(ServoSetGain)(address, gain1, gain2, gain3, gain4, gain5, gain6, gain7, gain8, gain9);
}

void RuntimeLibrary::ServoStopMotor(std::uint8_t address, std::uint8_t stopControl) {
    NMC_ENTRY(ServoStopMotor)(address, stopControl);
}

void RuntimeLibrary::ServoSetPhase(std::uint8_t address, std::int16_t advance, std::int16_t phase) {
    NMC_ENTRY(ServoSetPhase)(address, advance, phase);
}

void RuntimeLibrary::ServoLoadTraj(std::uint8_t address, std::uint8_t control,
                                   std::int32_t position, std::int32_t velocity,
                                   std::int32_t acceleration, std::uint8_t finalByte) {
    NMC_ENTRY(ServoLoadTraj)(address, control, position, velocity, acceleration, finalByte);
}

void RuntimeLibrary::NmcReadStatus(std::uint8_t address, std::uint8_t selector) {
    NMC_ENTRY(NmcReadStatus)(address, selector);
}

std::int32_t RuntimeLibrary::ServoGetPos(std::uint8_t address) {
    return NMC_ENTRY(ServoGetPos)(address);
}

void RuntimeLibrary::NmcShutdown() {
    NMC_ENTRY(NmcShutdown)();
}

#undef NMC_ENTRY

} // namespace nmc
