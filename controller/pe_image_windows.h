#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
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

// The first function that a loaded module imports and that the loader bound to no loaded module,
// as "dep.dll!name", or, for one that a DLL which it imports needs, as "dep2.dll, which imports
// dep.dll!name"; empty if there is none. checkImportsOf says of each DLL that the module's imports
// were bound to whether its own imports are checked too.
std::string unresolvedImport(HMODULE module, const std::function<bool(HMODULE)>& checkImportsOf);

} // namespace nmc::dynamic_library::pe
