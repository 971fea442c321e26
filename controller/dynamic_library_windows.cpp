#include "dynamic_library.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace nmc::dynamic_library {

namespace {

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::wstring fromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The system's own text for an error code, without its trailing line break; a "%1" in it stands
// for the file concerned.
std::string systemMessage(DWORD code, const std::string& file = {}) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "error " + std::to_string(code);
    }
    std::string message = toUtf8(text);
    if (const std::size_t insert = message.find("%1"); insert != std::string::npos) {
        message.replace(insert, 2, file);
    }
    return message + " (error " + std::to_string(code) + ")";
}

std::wstring environmentVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A folder named on PATH counts only when it is absolute: ".", an empty entry or any other
// relative one would mean the working folder, which is never searched.
bool isAbsoluteFolder(const std::wstring& folder) {
    const bool drive =
        folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool share = folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\';
    return drive || share;
}

std::vector<std::wstring> absolutePathFolders() {
    std::vector<std::wstring> folders;
    const std::wstring path = environmentVariable(L"PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        if (isAbsoluteFolder(folder)) {
            folders.push_back(folder);
        }
        start = end + 1;
    }
    return folders;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring inFolder(const std::wstring& folder, const std::wstring& name) {
    return folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + name;
}

std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return folderOf(path);
}

// The system folder that a search from this process really goes through: a 32-bit program on
// 64-bit Windows asks for System32 and is given SysWOW64 instead.
std::wstring systemFolder() {
    BOOL wow64 = FALSE;
    const bool underWow64 = IsWow64Process(GetCurrentProcess(), &wow64) != 0 && wow64 != FALSE;
    std::wstring folder(MAX_PATH, L'\0');
    const UINT length =
        underWow64 ? GetSystemWow64DirectoryW(folder.data(), static_cast<UINT>(folder.size()))
                   : GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    folder.resize(length);
    return folder;
}

std::wstring fullPath(const std::wstring& name) {
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return name;
    }
    std::wstring path(size, L'\0');
    path.resize(GetFullPathNameW(name.c_str(), size, path.data(), nullptr));
    return path;
}

// For a name without a folder, the file in the first folder of the search that holds it: the
// program's folder, the system folder, then the folders on PATH in their order; empty if none
// does. The search is made here, since a search through folders added with AddDllDirectory takes
// them in no stated order and before the system folder.
std::wstring firstInSearch(const std::wstring& name) {
    std::vector<std::wstring> folders{programFolder(), systemFolder()};
    const std::vector<std::wstring> path = absolutePathFolders();
    folders.insert(folders.end(), path.begin(), path.end());
    for (const std::wstring& folder : folders) {
        if (std::wstring file = inFolder(folder, name); isFile(file)) {
            return file;
        }
    }
    return {};
}

// Loads a library by its full path. The libraries that it imports are found in its own folder,
// then in the program's folder, the system folder and the folders on PATH (restrictSearch()),
// never in the working folder.
HMODULE loadFile(const std::wstring& path) {
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

} // namespace

std::string fileName(std::string_view bareName) {
    return std::string(bareName) + ".dll";
}

void restrictSearch() {
    // Measured under Wine: SetDllDirectoryW(L"") does not take the working folder out of a plain
    // LoadLibrary's search; the default folders set here do, for the library's own loads too.
    static const bool restricted = [] {
        SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        for (const std::wstring& folder : absolutePathFolders()) {
            AddDllDirectory(folder.c_str());
        }
        return true;
    }();
    static_cast<void>(restricted);
}

Found open(const std::string& fileName) {
    restrictSearch();
    const std::wstring name = fromUtf8(fileName);
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        // A library named by its place is opened there and nowhere else. Its folder joins the
        // search for the libraries that it loads in turn, as the folders of the search do.
        const std::wstring path = fullPath(name);
        const DLL_DIRECTORY_COOKIE ownFolder = AddDllDirectory(folderOf(path).c_str());
        if (HMODULE module = loadFile(path); module != nullptr) {
            return {reinterpret_cast<void*>(module), {}};
        }
        const DWORD error = GetLastError();
        if (ownFolder != nullptr) {
            RemoveDllDirectory(ownFolder);
        }
        return {nullptr, systemMessage(error, fileName),
                toUtf8(path) + " only, the place that the program names"};
    }
    // The first folder that holds the file decides. A file there that cannot be loaded, for want
    // of a library that it imports or for the wrong architecture, is reported as it is: trying the
    // next folder would put another library in its place.
    const std::wstring path = firstInSearch(name);
    if (path.empty()) {
        return {nullptr, systemMessage(ERROR_MOD_NOT_FOUND, fileName)};
    }
    if (HMODULE module = loadFile(path); module != nullptr) {
        return {reinterpret_cast<void*>(module), {}};
    }
    const DWORD error = GetLastError();
    std::string reason = toUtf8(path) + " could not be loaded: " + systemMessage(error, fileName);
    if (error == ERROR_MOD_NOT_FOUND) {
        reason += "; a library that it imports is missing";
    }
    return {nullptr, std::move(reason)};
}

Found lookUp(void* library, const char* name) {
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    if (address == nullptr) {
        return {nullptr, systemMessage(GetLastError())};
    }
    return {reinterpret_cast<void*>(address), {}};
}

std::string searchDescription() {
    std::string folders;
    for (const std::wstring& folder : absolutePathFolders()) {
        folders += (folders.empty() ? "" : "; ") + toUtf8(folder);
    }
    return "the program's own folder (" + toUtf8(programFolder()) +
           "), then the Windows system folder (" + toUtf8(systemFolder()) +
           "), then the folders on PATH (" + (folders.empty() ? std::string("none") : folders) +
           "); the first folder that holds it decides; never the working folder";
}

std::string placementAdvice(const std::string& fileName) {
    return "To use a controller, put its library " + fileName + " into the program's folder (" +
           toUtf8(programFolder()) + ") or into a folder on PATH.";
}

} // namespace nmc::dynamic_library
