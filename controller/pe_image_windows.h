#pragma once

#include "dynamic_library.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

// What the headers of a Windows module (a PE image) say, for the Windows loader unit: the
// machine that a file is built for, whether a loaded module is a program, and whether the loader
// bound every function that a module imports.
namespace nmc::dynamic_library::pe {

// The machine that a PE file is built for, from its headers; 0 if the file is not one.
std::uint16_t machineOf(const std::wstring& path);

// The processor of a machine code in a PE header, as its maker names it.
std::string machineName(std::uint16_t machine);

// Whether a loaded module is a program (an .exe), which Windows maps without loading what it
// imports or running it.
bool isProgram(HMODULE module);

// The modules that are loaded in this process now.
std::set<HMODULE> loadedModules();

// Whether the process runs under Wine (its ntdll exports wine_get_version), which binds a stub in
// place of an import that Windows would refuse.
bool underWine();

// The first function that a loaded module imports, that the loader bound to no loaded module and
// that the DLL of that name does not export either (through: that DLL; or, for a function that the
// DLL forwards, which DLL it forwards to and why that failed), or one that a DLL which it imports
// needs (through: that DLL first); nothing if there is none. A slot that the module itself pointed
// elsewhere, at a function that is exported, is not counted. checkImportsOf says of each DLL that
// the module's imports were bound to whether its own imports are checked too.
std::optional<MissingImport> unresolvedImport(HMODULE module,
                                              const std::function<bool(HMODULE)>& checkImportsOf);

// Whether a DLL, by the name that a module imports it by, can be loaded: found(name).
using Finder = std::function<bool(const std::string&)>;

// The first DLL that a loaded module delay-loads (its delay-import directory, in the layout of
// either toolchain: by relative addresses, or by addresses of the preferred base) and that found
// does not find; nothing if there is none.
std::optional<MissingImport> missingDelayLoad(HMODULE module, const Finder& found);

// For a DLL file that could not be loaded: the first DLL that it imports and that found does not
// find, or one step further, through a DLL that is there (fileOf gives its file, or nothing for
// one that is loaded or of the system's); nothing if every one is found.
std::optional<MissingImport>
missingImport(const std::wstring& path, const Finder& found,
              const std::function<std::wstring(const std::string&)>& fileOf);

} // namespace nmc::dynamic_library::pe
