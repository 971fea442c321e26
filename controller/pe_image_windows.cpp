#include "pe_image_windows.h"

#include <psapi.h>

#include <algorithm>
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

// The forwarder string ("nmchelper.HelperValue") of a function that a loaded DLL exports by that
// name or ordinal ("#n") as a forwarder; empty if it exports it otherwise or not at all.
std::string forwarderOf(HMODULE dll, const std::string& function) {
    const auto* base = reinterpret_cast<const unsigned char*>(dll);
    const IMAGE_DATA_DIRECTORY& directory =
        headersOf(base).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) {
        return {};
    }
    const auto& exports =
        *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports.AddressOfFunctions);
    DWORD index = exports.NumberOfFunctions;
    if (function.front() == '#') {
        index = static_cast<DWORD>(std::stoul(function.substr(1))) - exports.Base;
    } else {
        const auto* names = reinterpret_cast<const DWORD*>(base + exports.AddressOfNames);
        const auto* ordinals = reinterpret_cast<const WORD*>(base + exports.AddressOfNameOrdinals);
        for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
            if (function == reinterpret_cast<const char*>(base + names[i])) {
                index = ordinals[i];
                break;
            }
        }
    }
    if (index >= exports.NumberOfFunctions) {
        return {};
    }
    const DWORD rva = functions[index];
    if (rva < directory.VirtualAddress || rva >= directory.VirtualAddress + directory.Size) {
        return {};
    }
    return reinterpret_cast<const char*>(base + rva);
}

// Why the DLL of that name cannot give the function (dep.dll!name): not exported, or forwarded to
// a DLL that is not loaded or that lacks it.
MissingImport whyMissing(const std::string& dll, HMODULE named, const std::string& function) {
    MissingImport missing;
    missing.through = {dll};
    missing.function = function;
    const std::string forwarder = named == nullptr ? std::string() : forwarderOf(named, function);
    const std::size_t dot = forwarder.rfind('.');
    if (dot != std::string::npos) {
        missing.forwardedTo = forwarder.substr(0, dot) + ".dll";
        missing.forwardedFunction = forwarder.substr(dot + 1);
        missing.targetMissing = GetModuleHandleA(missing.forwardedTo.c_str()) == nullptr;
    }
    return missing;
}

// Whether the DLL of that name, as loaded, exports the index-th function of a descriptor: asked
// of the loader by its name or ordinal, so that forwarders are followed.
bool exportedByName(HMODULE named, const unsigned char* base,
                    const IMAGE_IMPORT_DESCRIPTOR& descriptor, std::size_t index) {
    if (named == nullptr || descriptor.OriginalFirstThunk == 0) {
        return false;
    }
    const auto& lookup =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor.OriginalFirstThunk)[index];
    if (IMAGE_SNAP_BY_ORDINAL(lookup.u1.Ordinal)) {
        return GetProcAddress(named, MAKEINTRESOURCEA(IMAGE_ORDINAL(lookup.u1.Ordinal))) !=
               nullptr;
    }
    const auto* byName =
        reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup.u1.AddressOfData);
    return GetProcAddress(named, reinterpret_cast<const char*>(byName->Name)) != nullptr;
}

// Windows refuses a library that imports a function which is not exported, or that imports a DLL
// which does (ERROR_PROC_NOT_FOUND). Wine loads it instead, with a stub of its own in the
// function's place, in memory that belongs to no module, which ends the process at the first
// call; so the import address tables are read here. An address that lies in a module counts as
// bound, never a look-up by the DLL's name, which may find another module of that name (one
// loaded from another folder, or one that a manifest redirects): a module that Windows has bound
// is never refused here. An address in no module is a missing import only when the DLL of that
// name does not export the function either: a library may point its own slot at code of its own
// in allocated memory, as packers do.
std::optional<MissingImport> unresolvedIn(HMODULE module,
                                          const std::function<bool(HMODULE)>& checkImportsOf,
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
                const HMODULE named = GetModuleHandleA(dll.c_str());
                if (exportedByName(named, base, *descriptor, i)) {
                    continue;
                }
                return whyMissing(dll, named, importName(base, *descriptor, i));
            }
            if (checked.count(exporter) == 0 && checkImportsOf(exporter)) {
                if (std::optional<MissingImport> inner =
                        unresolvedIn(exporter, checkImportsOf, checked)) {
                    inner->through.insert(inner->through.begin(), dll);
                    return inner;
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

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<MissingImport> unresolvedImport(HMODULE module,
                                              const std::function<bool(HMODULE)>& checkImportsOf) {
    std::set<HMODULE> checked;
    return unresolvedIn(module, checkImportsOf, checked);
}

namespace {

// The name of a DLL at a relative address of a loaded image: printable, at most 255 characters,
// with an extension; empty if there is none such.
std::string dllNameAt(const unsigned char* base, DWORD size, DWORD rva) {
    std::string name;
    for (DWORD at = rva; at < size && name.size() < 256; ++at) {
        const auto c = static_cast<char>(base[at]);
        if (c == '\0') {
            return name.find('.') != std::string::npos ? name : std::string();
        }
        if (c < 0x20 || c > 0x7e) {
            return {};
        }
        name += c;
    }
    return {};
}

// The delay-load descriptors of an image that the linker did not enter in the delay-import
// directory, as binutils' import libraries for delay loading (dlltool --output-delaylib) make
// them: each one among the image's data, found by its form (relative addresses within the image,
// a DLL's name, the fields that are always 0 being 0).
std::vector<const IMAGE_DELAYLOAD_DESCRIPTOR*> unlistedDescriptors(const unsigned char* base) {
    const IMAGE_NT_HEADERS& headers = headersOf(base);
    const DWORD size = headers.OptionalHeader.SizeOfImage;
    const DWORD first = headers.OptionalHeader.SizeOfHeaders;
    const auto within = [&](DWORD rva) { return rva >= first && rva < size; };
    std::vector<const IMAGE_DELAYLOAD_DESCRIPTOR*> found;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(&headers);
    for (WORD i = 0; i < headers.FileHeader.NumberOfSections; ++i, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_DISCARDABLE) != 0 ||
            (section->Characteristics & (IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_CNT_CODE)) == 0) {
            continue;
        }
        const DWORD length = std::min(section->Misc.VirtualSize, section->SizeOfRawData);
        for (DWORD at = 0; at + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= length; at += 4) {
            const auto* d =
                reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(base + section->VirtualAddress + at);
            if (d->Attributes.AllAttributes != 1 || d->BoundImportAddressTableRVA != 0 ||
                d->UnloadInformationTableRVA != 0 || d->TimeDateStamp != 0 ||
                !within(d->DllNameRVA) || !within(d->ModuleHandleRVA) ||
                !within(d->ImportAddressTableRVA) || !within(d->ImportNameTableRVA) ||
                d->ModuleHandleRVA % sizeof(void*) != 0 ||
                d->ImportAddressTableRVA % sizeof(void*) != 0 ||
                d->ImportNameTableRVA % sizeof(void*) != 0 ||
                dllNameAt(base, size, d->DllNameRVA).empty()) {
                continue;
            }
            found.push_back(d);
        }
    }
    return found;
}

} // namespace

std::optional<MissingImport> missingDelayLoad(HMODULE module, const Finder& found) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const IMAGE_NT_HEADERS& headers = headersOf(base);
    const DWORD size = headers.OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& directory =
        headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
    std::vector<const IMAGE_DELAYLOAD_DESCRIPTOR*> descriptors;
    if (directory.VirtualAddress != 0) {
        // The directory as MSVC's linker (and LLVM's) writes it, ended by an empty descriptor.
        const auto* descriptor =
            reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(base + directory.VirtualAddress);
        for (std::size_t i = 0;
             i < directory.Size / sizeof *descriptor && descriptor[i].DllNameRVA != 0; ++i) {
            descriptors.push_back(descriptor + i);
        }
    } else {
        descriptors = unlistedDescriptors(base);
    }
    const auto start = reinterpret_cast<ULONG_PTR>(base);
    for (const IMAGE_DELAYLOAD_DESCRIPTOR* descriptor : descriptors) {
        // The name by its relative address, or, in the oldest layout, by its address at the
        // preferred base, which relocation may have moved to this one.
        ULONG_PTR rva = descriptor->DllNameRVA;
        if ((descriptor->Attributes.AllAttributes & 1) == 0) {
            rva = rva >= start && rva < start + size ? rva - start
                                                     : rva - headers.OptionalHeader.ImageBase;
        }
        if (rva >= size) {
            continue;
        }
        const std::string dll = dllNameAt(base, size, static_cast<DWORD>(rva));
        if (!dll.empty() && !found(dll)) {
            MissingImport missing;
            missing.delayLoaded = true;
            missing.through = {dll};
            return missing;
        }
    }
    return {};
}

namespace {

// The headers of a PE file and what is needed to read by relative addresses in it.
class PeFile {
public:
    explicit PeFile(const std::wstring& path)
        : in_(std::filesystem::path(path), std::ios::binary) {
        IMAGE_DOS_HEADER dos{};
        DWORD signature = 0;
        IMAGE_FILE_HEADER header{};
        if (!read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
            !read(dos.e_lfanew, signature) || signature != IMAGE_NT_SIGNATURE ||
            !read(dos.e_lfanew + 4, header)) {
            return;
        }
        const std::streamoff optional = dos.e_lfanew + 4 + static_cast<std::streamoff>(sizeof header);
        WORD magic = 0;
        if (!read(optional, magic)) {
            return;
        }
        IMAGE_DATA_DIRECTORY importDirectory{};
        if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            IMAGE_OPTIONAL_HEADER64 h{};
            if (!read(optional, h)) {
                return;
            }
            importDirectory = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        } else {
            IMAGE_OPTIONAL_HEADER32 h{};
            if (!read(optional, h)) {
                return;
            }
            importDirectory = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        }
        sections_.resize(header.NumberOfSections);
        const std::streamoff table = optional + header.SizeOfOptionalHeader;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (!read(table + static_cast<std::streamoff>(i * sizeof(IMAGE_SECTION_HEADER)),
                      sections_[i])) {
                return;
            }
        }
        imports_ = importDirectory.VirtualAddress;
        valid_ = true;
    }

    // The names of the DLLs that the file imports, in the order of its import directory.
    std::vector<std::string> importedDlls() {
        std::vector<std::string> dlls;
        if (!valid_ || imports_ == 0) {
            return dlls;
        }
        for (DWORD at = imports_;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            IMAGE_IMPORT_DESCRIPTOR descriptor{};
            if (!readAt(at, descriptor) || descriptor.Name == 0 || dlls.size() > 1024) {
                return dlls;
            }
            std::string name;
            char c = 0;
            for (DWORD i = descriptor.Name; readAt(i, c) && c != '\0' && name.size() < 260; ++i) {
                name += c;
            }
            dlls.push_back(name);
        }
    }

private:
    template <typename T> bool read(std::streamoff offset, T& value) {
        in_.clear();
        return static_cast<bool>(in_.seekg(offset)) &&
               static_cast<bool>(in_.read(reinterpret_cast<char*>(&value), sizeof value));
    }
    // A value at a relative address, through the section that holds it.
    template <typename T> bool readAt(DWORD rva, T& value) {
        for (const IMAGE_SECTION_HEADER& section : sections_) {
            const DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva + sizeof value <= section.VirtualAddress + size) {
                return read(section.PointerToRawData + (rva - section.VirtualAddress), value);
            }
        }
        return false;
    }

    std::ifstream in_;
    std::vector<IMAGE_SECTION_HEADER> sections_;
    DWORD imports_ = 0;
    bool valid_ = false;
};

std::optional<MissingImport>
missingImportIn(const std::wstring& path, const Finder& found,
                const std::function<std::wstring(const std::string&)>& fileOf,
                std::set<std::wstring>& visited) {
    visited.insert(path);
    for (const std::string& dll : PeFile(path).importedDlls()) {
        if (!found(dll)) {
            MissingImport missing;
            missing.through = {dll};
            return missing;
        }
        const std::wstring file = fileOf(dll);
        if (!file.empty() && visited.count(file) == 0) {
            if (std::optional<MissingImport> inner =
                    missingImportIn(file, found, fileOf, visited)) {
                inner->through.insert(inner->through.begin(), dll);
                return inner;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<MissingImport>
missingImport(const std::wstring& path, const Finder& found,
              const std::function<std::wstring(const std::string&)>& fileOf) {
    std::set<std::wstring> visited;
    return missingImportIn(path, found, fileOf, visited);
}

} // namespace nmc::dynamic_library::pe
