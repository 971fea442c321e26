#pragma once

#include <string>
#include <string_view>
#include <utility>

// The platform's dynamic loader, behind a few functions so that the binding above them is the same
// everywhere. One source file per platform implements them; CMake picks it.
namespace nmc::dynamic_library {

// What an attempt to open a library or find an entry point gave: the address, or nullptr and the
// loader's own reason. For a library that could not be opened, searchedIn says where it was looked
// for when that was not the search that searchDescription() describes: a library given by its
// path is looked for there only. Empty otherwise.
struct Found {
    Found(void* address_, std::string reason_, std::string searchedIn_ = {})
        : address(address_), reason(std::move(reason_)), searchedIn(std::move(searchedIn_)) {}

    void* address;
    std::string reason;
    std::string searchedIn;
};

// Takes the working folder out of every search for a library that this process makes from now on,
// its own and those of the libraries that it loads. Called first thing in main(), before anything
// else is loaded; later calls change nothing. open() calls it too.
void restrictSearch();

// The file name under which the platform looks for a library named by a bare word:
// "nmclib" becomes "libnmclib.so" on Linux and "nmclib.dll" on Windows.
std::string fileName(std::string_view bareName);

// Opens a library. A name without a folder is found by the platform's search, which never includes
// the current working folder. A library once opened stays loaded until the process ends: a library
// may run threads of its own, which unloading it under them would crash.
Found open(const std::string& fileName);

// Looks an exported entry point up by its name.
Found lookUp(void* library, const char* name);

// Where open() looks for a name without a folder, in the platform's terms and in the order of the
// search, with the folders that this process would search now; for an operator who has to put the
// library in place.
std::string searchDescription();

// What an operator does to put a library of that file name where open() finds it, as one
// sentence in the platform's terms, for the report of a library that cannot be loaded.
std::string placementAdvice(const std::string& fileName);

} // namespace nmc::dynamic_library
