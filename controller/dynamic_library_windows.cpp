#include "dynamic_library.h"

#include <windows.h>

#include <cstdlib>
#include <string>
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

// For a name without a folder, the file in the first folder on PATH that holds it; empty if none
// does. PATH is searched here, in its own order, since a search through folders added with
// AddDllDirectory takes them in no stated order and before the system folder. The first folder
// that holds the library decides, also when the library there cannot be loaded.
std::wstring firstOnPath(const std::wstring& name) {
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        return {};
    }
    for (const std::wstring& folder : absolutePathFolders()) {
        std::wstring path = folder + (folder.back() == L'\\' ? L"" : L"\\") + name;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return path;
        }
    }
    return {};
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
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring systemFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size())));
    return folder;
}

} // namespace

std::string fileName(std::string_view bareName) {
    return std::string(bareName) + ".dll";
}

Found open(const std::string& fileName) {
    // The LOAD_LIBRARY_SEARCH flags leave the working folder out of the search, which the classic
    // search order (and SetDllDirectory) does not reliably do.
    const std::wstring name = fromUtf8(fileName);
    HMODULE module = LoadLibraryExW(
        name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    DWORD error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_MOD_NOT_FOUND) {
        if (const std::wstring path = firstOnPath(name); !path.empty()) {
            // The library's own folder serves for the libraries that it needs in turn.
            module =
                LoadLibraryExW(path.c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
            error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
        }
    }
    if (module == nullptr) {
        return {nullptr, systemMessage(error, fileName)};
    }
    return {reinterpret_cast<void*>(module), {}};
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
           "); never the working folder";
}

} // namespace nmc::dynamic_library

namespace nmc::dynamic_library {

std::string placementAdvice(const std::string& fileName) {
    return "To use a controller, put its library " + fileName + " into the program's folder (" +
           toUtf8(programFolder()) + ") or into a folder on PATH.";
}

} // namespace nmc::dynamic_library
