#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the Windows loader unit asks of the system for the process's library search, as it made
// the calls: a test reads it, since Wine does not search in the order that Windows documents.
namespace nmc::dynamic_library::windows {

struct SearchRequests {
    // The flags of the last SetDefaultDllDirectories call (0 before the first).
    std::uint32_t processFlags = 0;
    // The folders added with AddDllDirectory and not removed again, in their order.
    std::vector<std::wstring> addedFolders;
    // The flags of the last LoadLibraryExW call that open() made (0 before the first).
    std::uint32_t loadFlags = 0;
};

const SearchRequests& searchRequests();

} // namespace nmc::dynamic_library::windows
