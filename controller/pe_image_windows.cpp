#include "pe_image_windows.h"

#include <psapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace nmc::dynamic_library::pe {

namespace {

const IMAGE_NT_HEADERS& headersOf(const unsigned char* base) {
    return *reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// The loaded module whose image holds an address; nullptr if none does.
HMODULE moduleAt(ULONG_PTR address) {
    HMODULE owner = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &owner) == 0) {
        return nullptr;
    }
    return owner;
}

// The name of the index-th function imported by a descriptor, from its lookup table: "name",
// "#ordinal", or its place in the list when the module keeps no lookup table.
std::string importName(const unsigned char* base, const IMAGE_IMPORT_DESCRIPTOR& descriptor,
                       std::size_t index) {
    if (descriptor.OriginalFirstThunk == 0) {
        return "(import " + std::to_string(index + 1) + ")";
    }
    const auto& lookup =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor.OriginalFirstThunk)[index];
    if (IMAGE_SNAP_BY_ORDINAL(lookup.u1.Ordinal)) {
        return "#" + std::to_string(IMAGE_ORDINAL(lookup.u1.Ordinal));
    }
    const auto* byName =
        reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup.u1.AddressOfData);
    return reinterpret_cast<const char*>(byName->Name);
}

// Windows refuses a library that imports a function which is not exported, or that imports a DLL
// which does (ERROR_PROC_NOT_FOUND). Wine loads it instead, with a stub of its own in the
// function's place, in memory that belongs to no module, which ends the process at the first
// call; so the import address tables are read here. Only the address that the loader bound
// counts, never a look-up by the DLL's name, which may find another module of that name (one
// loaded from another folder, or one that a manifest redirects): a module that Windows has bound
// is never refused here.
std::string unresolvedIn(HMODULE module, const std::function<bool(HMODULE)>& checkImportsOf,
                         std::set<HMODULE>& checked) {
    checked.insert(module);
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const IMAGE_DATA_DIRECTORY& imports =
        headersOf(base).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return {};
    }
    for (const auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        const std::string dll = reinterpret_cast<const char*>(base + descriptor->Name);
        const auto* bound =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (std::size_t i = 0; bound[i].u1.Function != 0; ++i) {
            const HMODULE exporter = moduleAt(bound[i].u1.Function);
            if (exporter == nullptr) {
                return dll + "!" + importName(base, *descriptor, i);
            }
            if (checked.count(exporter) == 0 && checkImportsOf(exporter)) {
                if (std::string inner = unresolvedIn(exporter, checkImportsOf, checked);
                    !inner.empty()) {
                    return dll + ", which imports " + inner;
                }
            }
        }
    }
    return {};
}

} // namespace

std::uint16_t machineOf(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    if (!in.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !in.seekg(dos.e_lfanew) ||
        !in.read(reinterpret_cast<char*>(&signature), sizeof signature) ||
        signature != IMAGE_NT_SIGNATURE ||
        !in.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return 0;
    }
    return header.Machine;
}

std::string machineName(std::uint16_t machine) {
    switch (machine) {
    case IMAGE_FILE_MACHINE_ARM64:
        return "ARM64";
    case IMAGE_FILE_MACHINE_ARMNT:
        return "ARM";
    case IMAGE_FILE_MACHINE_IA64:
        return "Itanium";
    default:
        break;
    }
    char code[8];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(machine));
    return std::string("machine ") + code;
}

bool isProgram(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    return (headersOf(base).FileHeader.Characteristics & IMAGE_FILE_DLL) == 0;
}

std::set<HMODULE> loadedModules() {
    std::vector<HMODULE> modules(256);
    for (;;) {
        DWORD needed = 0;
        const auto size = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (K32EnumProcessModules(GetCurrentProcess(), modules.data(), size, &needed) == 0) {
            return {};
        }
        if (needed <= size) {
            modules.resize(needed / sizeof(HMODULE));
            return {modules.begin(), modules.end()};
        }
        modules.resize(needed / sizeof(HMODULE));
    }
}

std::string unresolvedImport(HMODULE module, const std::function<bool(HMODULE)>& checkImportsOf) {
    std::set<HMODULE> checked;
    return unresolvedIn(module, checkImportsOf, checked);
}

} // namespace nmc::dynamic_library::pe
