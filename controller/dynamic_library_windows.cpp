#include "dynamic_library_windows.h"
#include "dynamic_library.h"
#include "pe_image_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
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

// The system's own text for an error code, without its trailing line break, or empty if it has
// none; a "%1" in it stands for the file concerned.
std::string systemText(DWORD code, const std::string& file = {}) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    std::string message = toUtf8(text);
    if (const std::size_t insert = message.find("%1"); insert != std::string::npos) {
        message.replace(insert, 2, file);
    }
    return message;
}

// The loader's own words on an error: the system's text and its code.
Finding systemError(DWORD code, const std::string& file = {}) {
    Finding finding;
    finding.said = systemText(code, file);
    finding.errorCode = code;
    return finding;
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

// The entries on PATH that are not empty, in their order, without the quotes around one.
std::vector<std::wstring> pathEntries() {
    std::vector<std::wstring> entries;
    const std::wstring path = environmentVariable(L"PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        if (!folder.empty()) {
            entries.push_back(folder);
        }
        start = end + 1;
    }
    return entries;
}

std::vector<std::wstring> absolutePathFolders() {
    std::vector<std::wstring> folders = pathEntries();
    folders.erase(
        std::remove_if(folders.begin(), folders.end(),
                       [](const std::wstring& folder) { return !isAbsoluteFolder(folder); }),
        folders.end());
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

// The file of a loaded module, or of the program for nullptr.
std::wstring moduleFile(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring programFolder() {
    return folderOf(moduleFile(nullptr));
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
// does. The search is made here, since the process's own search holds no folder on PATH.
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

bool sameFolder(std::wstring a, std::wstring b) {
    for (std::wstring* folder : {&a, &b}) {
        std::replace(folder->begin(), folder->end(), L'/', L'\\');
        while (folder->size() > 3 && (folder->back() == L'\\' || folder->back() == L'/')) {
            folder->pop_back();
        }
    }
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The process's search: the program's folder and the system folder, nothing else. A folder on
// PATH would come before the system folder here, and a DLL there would then replace the system's
// for every later load, the toolkit's included.
constexpr DWORD kProcessSearch = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
// The same with the controller library's own folder, the one folder added, for what that library
// loads itself by name once it runs.
constexpr DWORD kWithLibraryFolder = kProcessSearch | LOAD_LIBRARY_SEARCH_USER_DIRS;
// The controller library itself, by its full path: what it imports is found in its own folder,
// then in the process's search.
constexpr DWORD kLibraryLoad = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

windows::SearchRequests g_requests;

void setProcessSearch(DWORD flags) {
    SetDefaultDllDirectories(flags);
    g_requests.processFlags = flags;
}

// Why a file cannot serve as the library.
struct Unusable {
    // The first import that the loader bound to no module; none if none.
    std::optional<MissingImport> unresolved;
    // The DLL that it needs and that cannot be found, imported or delay-loaded; none if none, or
    // not known.
    std::optional<MissingImport> missing;
    // The file is a program: Windows maps an .exe without loading what it imports or running it.
    bool program = false;
};

// An API set's name (api-ms-…, ext-ms-…), which Windows resolves to a DLL of its own.
bool isApiSet(const std::string& name) {
    return CompareStringOrdinal(fromUtf8(name.substr(0, 7)).c_str(), -1, L"api-ms-", -1, TRUE) ==
               CSTR_EQUAL ||
           CompareStringOrdinal(fromUtf8(name.substr(0, 7)).c_str(), -1, L"ext-ms-", -1, TRUE) ==
               CSTR_EQUAL;
}
// Whether a DLL that a library in the folder imports by that name can be loaded: an API set, a DLL
// of that name that the process holds, or a file in the library's search (its own folder, the
// program's, the system folder).
bool canBeFound(const std::wstring& libraryFolder, const std::string& name) {
    const std::wstring wide = fromUtf8(name);
    if (isApiSet(name) || GetModuleHandleW(wide.c_str()) != nullptr) {
        return true;
    }
    for (const std::wstring& folder : {libraryFolder, programFolder(), systemFolder()}) {
        if (isFile(inFolder(folder, wide))) {
            return true;
        }
    }
    return false;
}
// The file of such a DLL, to read its own imports, or nothing for one that is loaded already or is
// Windows' own.
std::wstring fileToLookInto(const std::wstring& libraryFolder, const std::string& name) {
    const std::wstring wide = fromUtf8(name);
    if (isApiSet(name) || GetModuleHandleW(wide.c_str()) != nullptr) {
        return {};
    }
    for (const std::wstring& folder : {libraryFolder, programFolder()}) {
        if (std::wstring file = inFolder(folder, wide); isFile(file)) {
            return file;
        }
    }
    return {};
}

// Loads the library by its full path, with its folder added to the process's search when that is
// not one of the process's folders already; the folder is taken out again if the load fails. A
// program counts as not loaded and is unloaded again, as nothing of it has run. A library that
// imports a function which is not there, or that delay-loads a DLL which cannot be found, counts as
// not loaded, with that function or DLL in unusable; it stays in the process, as its start-up code
// has run. For one that the loader refused for a missing DLL, unusable names that DLL.
HMODULE loadFile(const std::wstring& path, Unusable& unusable) {
    const std::wstring folder = folderOf(path);
    DLL_DIRECTORY_COOKIE added = nullptr;
    if (!sameFolder(folder, programFolder()) && !sameFolder(folder, systemFolder())) {
        added = AddDllDirectory(folder.c_str());
        if (added != nullptr) {
            g_requests.addedFolders.push_back(folder);
            setProcessSearch(kWithLibraryFolder);
        }
    }
    g_requests.loadFlags = kLibraryLoad;
    // What the program held before it first loaded a controller library, which was bound without
    // one; taken once, so that a library refused once is refused again at the next attempt.
    static const std::set<HMODULE> heldByProgram = pe::loadedModules();
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kLibraryLoad);
    if (module != nullptr && pe::isProgram(module)) {
        unusable.program = true;
        FreeLibrary(module);
        module = nullptr;
        SetLastError(ERROR_BAD_EXE_FORMAT);
    } else if (module != nullptr) {
        // Windows has refused a missing import already; Wine binds a stub in its place. The DLLs
        // that came with the library are checked too.
        if (pe::underWine()) {
            unusable.unresolved = pe::unresolvedImport(
                module, [](HMODULE bound) { return heldByProgram.count(bound) == 0; });
        }
        // A delay-loaded DLL is looked for at the first call of one of its functions, and where
        // it is missing the call raises an exception that ends the process: it is looked for now.
        if (!unusable.unresolved) {
            unusable.missing = pe::missingDelayLoad(
                module, [&folder](const std::string& dll) { return canBeFound(folder, dll); });
        }
        if (unusable.unresolved) {
            module = nullptr;
            SetLastError(ERROR_PROC_NOT_FOUND);
        } else if (unusable.missing) {
            module = nullptr;
            SetLastError(ERROR_MOD_NOT_FOUND);
        }
    } else if (GetLastError() == ERROR_MOD_NOT_FOUND) {
        const DWORD error = GetLastError();
        unusable.missing = pe::missingImport(
            path, [&folder](const std::string& dll) { return canBeFound(folder, dll); },
            [&folder](const std::string& dll) { return fileToLookInto(folder, dll); });
        SetLastError(error);
    }
    if (module == nullptr && added != nullptr) {
        const DWORD error = GetLastError();
        RemoveDllDirectory(added);
        g_requests.addedFolders.pop_back();
        setProcessSearch(kProcessSearch);
        SetLastError(error);
    }
    return module;
}

constexpr std::uint16_t kOwnMachine =
    sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
// The machine of the other panel, the one that the other installer puts in place.
constexpr std::uint16_t kOtherPanelMachine =
    sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;

// The kind of failure, from the loader's error code for a file that exists.
Failure failureOf(DWORD error, const std::wstring& path) {
    switch (error) {
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
        // A DLL that it imports is missing, or lacks a function that it imports.
        return Failure::NeedsMissing;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_BAD_FORMAT: {
        const std::uint16_t machine = pe::machineOf(path);
        if (machine == 0) {
            return Failure::NotALibrary;
        }
        // Only a library of the other panel's architecture has a panel that loads it.
        return machine == kOtherPanelMachine ? Failure::OtherArchitecture : Failure::Refused;
    }
    default:
        return Failure::Refused;
    }
}

} // namespace

std::string fileName(std::string_view bareName) {
    return std::string(bareName) + ".dll";
}

void restrictSearch() {
    // Measured under Wine: SetDllDirectoryW(L"") does not take the working folder out of a plain
    // LoadLibrary's search; the default folders set here do, for the library's own loads too.
    static const bool restricted = [] {
        setProcessSearch(kProcessSearch);
        return true;
    }();
    static_cast<void>(restricted);
}

const windows::SearchRequests& windows::searchRequests() {
    return g_requests;
}

Found open(const std::string& fileName) {
    restrictSearch();
    const std::wstring name = fromUtf8(fileName);
    const bool named = name.find_first_of(L"\\/:") != std::wstring::npos;
    // A library named by its place is opened there and nowhere else. For a bare name the first
    // folder that holds the file decides: a file there that cannot be loaded is reported as it
    // is, since trying the next folder would put another library in its place.
    // The path in full with backslashes only, as LoadLibraryExW and AddDllDirectory ask: a folder
    // on PATH may be written with forward slashes.
    std::wstring path = named ? name : firstInSearch(name);
    if (!path.empty()) {
        path = fullPath(path);
    }
    std::optional<Searched> searchedIn;
    if (named) {
        searchedIn = namedPlace(toUtf8(path));
    }
    if (path.empty() || !isFile(path)) {
        return {nullptr, Failure::NotFound, systemError(ERROR_MOD_NOT_FOUND, fileName),
                std::move(searchedIn)};
    }
    Unusable unusable;
    if (HMODULE module = loadFile(path, unusable); module != nullptr) {
        return {reinterpret_cast<void*>(module)};
    }
    if (unusable.program) {
        Finding finding;
        finding.kind = Finding::Kind::Program;
        finding.file = toUtf8(path);
        return {nullptr, Failure::NotALibrary, std::move(finding), std::move(searchedIn)};
    }
    const DWORD error = GetLastError();
    const Failure failure = failureOf(error, path);
    const std::uint16_t machine = pe::machineOf(path);
    Finding finding = systemError(error, fileName);
    finding.kind = Finding::Kind::NotLoaded;
    finding.file = toUtf8(path);
    if (error == ERROR_MOD_NOT_FOUND) {
        finding.detail = Finding::Detail::ImportMissing;
        finding.imports = unusable.missing;
    } else if (error == ERROR_PROC_NOT_FOUND) {
        finding.detail = Finding::Detail::ImportLacksFunction;
        finding.imports = unusable.unresolved;
    } else if (failure == Failure::OtherArchitecture) {
        finding.detail = Finding::Detail::OtherWidth;
    } else if (machine != 0 && machine != kOwnMachine) {
        finding.detail = Finding::Detail::OtherProcessor;
        finding.processor = pe::machineName(machine);
    }
    return {nullptr, failure, std::move(finding), std::move(searchedIn)};
}

Found lookUp(void* library, const char* name) {
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    if (address == nullptr) {
        return {nullptr, Failure::NoEntryPoint, systemError(GetLastError())};
    }
    return {reinterpret_cast<void*>(address)};
}

// The folders inside the system folder that the file-system redirector leaves alone for a 32-bit
// program, as Microsoft lists them; every other one it takes to the same place in SysWOW64.
constexpr const wchar_t* kNotRedirected[] = {L"catroot", L"catroot2", L"driverstore",
                                             L"drivers\\etc", L"logfiles", L"spool"};

// A folder inside System32 as a 32-bit program on 64-bit Windows is given it: the same place in
// SysWOW64, unless the redirector leaves it alone; empty for a folder outside System32 or one
// that it leaves alone.
std::wstring redirected(std::wstring folder, const std::wstring& asked, const std::wstring& given) {
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    while (folder.size() > 3 && folder.back() == L'\\') {
        folder.pop_back();
    }
    if (folder.size() < asked.size() || !sameFolder(folder.substr(0, asked.size()), asked) ||
        (folder.size() > asked.size() && folder[asked.size()] != L'\\')) {
        return {};
    }
    const std::wstring inside = folder.substr(asked.size());
    for (const wchar_t* exempt : kNotRedirected) {
        const std::wstring name = std::wstring(L"\\") + exempt;
        if (inside.size() >= name.size() && sameFolder(inside.substr(0, name.size()), name) &&
            (inside.size() == name.size() || inside[name.size()] == L'\\')) {
            return {};
        }
    }
    return given + inside;
}

Searched searchedPlaces() {
    using Kind = SearchedPlace::Kind;
    using Reading = SearchedPlace::Reading;
    // A 32-bit program on 64-bit Windows that names System32, or a folder inside it, is given
    // SysWOW64, on PATH too.
    const std::wstring asked = [] {
        std::wstring folder(MAX_PATH, L'\0');
        folder.resize(GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size())));
        return folder;
    }();
    const std::wstring given = systemFolder();
    Searched searched;
    const std::string program = toUtf8(programFolder());
    searched.places.push_back({Kind::ProgramFolder, program, program, Reading::AsWritten});
    searched.places.push_back(
        {Kind::SystemFolder, toUtf8(given), toUtf8(given), Reading::AsWritten});
    for (const std::wstring& folder : pathEntries()) {
        const std::wstring instead =
            sameFolder(asked, given) ? std::wstring() : redirected(folder, asked, given);
        if (!isAbsoluteFolder(folder)) {
            // A relative entry, or a variable that was never expanded (%SystemRoot%\System32).
            searched.places.push_back(
                {Kind::PathEntry, toUtf8(folder), toUtf8(folder), Reading::NotSearched});
        } else if (!instead.empty()) {
            searched.places.push_back(
                {Kind::PathEntry, toUtf8(instead), toUtf8(folder), Reading::AsOtherFolder});
        } else {
            searched.places.push_back(
                {Kind::PathEntry, toUtf8(folder), toUtf8(folder), Reading::AsWritten});
        }
    }
    return searched;
}

// The installer writes its uninstaller, Uninstall.exe, beside the program's folder bin\; the zip
// holds none, and a copy unpacked from it has none.
std::string portableFolder() {
    const std::wstring folder = programFolder();
    return isFile(inFolder(folderOf(folder), L"Uninstall.exe")) ? std::string() : toUtf8(folder);
}

std::string ownFolder() {
    return toUtf8(programFolder());
}

std::string processorName() {
    return pe::machineName(kOwnMachine);
}

} // namespace nmc::dynamic_library
