#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The platform's dynamic loader, behind a few functions so that the binding above them is the same
// everywhere. One source file per platform implements them; CMake picks it.
namespace nmc::dynamic_library {

// Why a library or an entry point could not be had, as far as the operator's remedy differs.
enum class Failure {
    None,
    // No file of that name where the library was looked for.
    NotFound,
    // The file was found, but a library or a function that it needs is missing.
    NeedsMissing,
    // The file was found, but it is built for another architecture than this program.
    OtherArchitecture,
    // The file was found, but it is not a library at all.
    NotALibrary,
    // The file was found, but the loader refused it for another reason (see its own words).
    Refused,
    // The file was found, but this user may not read it.
    Unreadable,
    // The file found is a symbolic link that leads nowhere or round in a loop.
    BrokenLink,
    // The file was found, but it holds less than its header says: a copy that was cut off.
    Damaged,
    // The file lies where the loader's configuration sends it, but the loader's list of the
    // libraries there (its cache) does not name it: the list was not made again since.
    NotListed,
    // The library was loaded, but it does not export the entry point.
    NoEntryPoint,
};

// One place where a library was looked for, as the loader searched it.
struct SearchedPlace {
    enum class Kind {
        // The path that the program names, the one place where the library is looked for.
        Named,
        // The program's own folder (Windows).
        ProgramFolder,
        // The Windows system folder, as this process is given it.
        SystemFolder,
        // An entry of the search path: LD_LIBRARY_PATH, or PATH on Windows (not named
        // SearchPath, which windows.h defines as a macro).
        PathEntry,
        // The libraries that ldconfig has listed from the folders of /etc/ld.so.conf (Linux).
        ListedLibraries,
        // One of the loader's default library folders (Linux).
        DefaultFolder,
    };
    // How the loader reads an entry of the search path.
    enum class Reading {
        // As the folder that it names.
        AsWritten,
        // As the working folder: an empty entry, or ".".
        WorkingFolder,
        // As a folder inside the working folder, since it is relative.
        InWorkingFolder,
        // As another folder: folder says which (its tokens expanded, or redirected on Windows).
        AsOtherFolder,
        // Not at all: it is not a full path (Windows).
        NotSearched,
    };

    Kind kind;
    // The folder as the loader reads it; the file itself for Named; empty for ListedLibraries.
    std::string folder;
    // The search path's entry as it is written.
    std::string writtenAs;
    Reading reading = Reading::AsWritten;
};

// Where a library was looked for: the places in the order of the search, and whether the search
// stopped at the last of them, at a file of that name that could not be used.
struct Searched {
    std::vector<SearchedPlace> places;
    bool stopped = false;
};

// What the panel found of one file where a library was looked for, as facts; the report's unit
// puts them into words.
struct FileState {
    enum class Kind {
        // Nothing wrong with it that the panel can see: a file that the loader takes.
        Usable,
        // A folder on the way to it that this user may not enter; file names that folder.
        FolderNotEntered,
        // A folder on its way may not be entered, and which one cannot be seen.
        Unreachable,
        // A symbolic link that leads round in a loop.
        LinkLoop,
        // A symbolic link to linkTarget, which does not exist.
        DanglingLink,
        // A file that this user may not read.
        NotReadable,
        // A file that cannot be opened for another reason.
        NotOpened,
        // Not a plain file (a socket, say), or one whose kind cannot be read.
        NotPlainFile,
        NamedPipe,
        Device,
        Folder,
        Empty,
        // No ELF header.
        NoElfHeader,
        // Its ELF header is cut off.
        HeaderCutOff,
        // A library of another width or processor (elfClass, processor).
        OtherBuild,
        // It holds fewer bytes (size) than its header describes (described).
        Damaged,
    };
    Kind kind = Kind::Usable;
    std::string file;
    // Its owner and group by name, or by number where they have none; its permission bits.
    std::string owner;
    std::string group;
    unsigned int mode = 0;
    // The system's own text for the error of opening it; empty where there was none.
    std::string systemError;
    // Where a symbolic link leads.
    std::string linkTarget;
    // The ELF class (1 for 32-bit, 2 for 64-bit, or another value) and the processor that its
    // machine number stands for, by its usual name (processorName()).
    unsigned int elfClass = 0;
    std::string processor;
    std::uint64_t described = 0;
    std::uint64_t size = 0;
};

// The import at fault in what a Windows library imports, as the walk through its imports found it:
// the library imports (or delay-loads) through[0], which imports through[1], and so on. The last
// of them is missing when function is empty; otherwise it lacks function, which it does not
// export, or forwards to forwardedTo!forwardedFunction, where forwardedTo is missing
// (targetMissing) or does not export it.
struct MissingImport {
    bool delayLoaded = false;
    std::vector<std::string> through;
    std::string function;
    std::string forwardedTo;
    std::string forwardedFunction;
    bool targetMissing = false;
};

// Why a library or an entry point could not be had, as facts: what the panel found of the file at
// fault and of the files that the loader passed over, and the loader's own words, which the report
// quotes as they are. The report's unit puts them into words.
struct Finding {
    enum class Kind {
        // The loader's own words alone.
        LoaderSaid,
        // The loader's words on the library that the program names by its path (file), words
        // that do not name it.
        LoaderSaidOfNamed,
        // What state says of the file that the loader would stop at, found before it was asked.
        FoundAhead,
        // The library named by its path (file) is what state says; the loader said its words.
        NamedFoundAs,
        // The loader's listing ended with signal as it mapped the file that state names (which
        // is Damaged, or Usable as far as can be seen); neededBy is the library that needs it,
        // empty when it is the library itself.
        ListingEnded,
        // The loader took the file (state, Usable) and refused it with its words.
        TakenAndRefused,
        // The file that state names is at fault; the loader stopped there, or passed it over.
        AtFault,
        // The file that state names lies in a folder of /etc/ld.so.conf, but ldconfig has not
        // listed it as name; listedAs are the names that it lists it as.
        NotListed,
        // Windows: the file is a program, not a library.
        Program,
        // Windows: the loader refused the file with a system error; see Detail.
        NotLoaded,
    };
    // What a Windows loader's refusal adds to its error.
    enum class Detail {
        None,
        // A DLL that it imports is missing: imports says which, when it is known.
        ImportMissing,
        // A DLL that it imports lacks a function that it uses: imports says which, when it is
        // known.
        ImportLacksFunction,
        // It is a library of the other width.
        OtherWidth,
        // It is built for another processor (processor), for which there is no panel.
        OtherProcessor,
    };

    Kind kind = Kind::LoaderSaid;
    // The loader's own words, with the file that they name at their start isolated where the
    // report quotes them so; on Windows the system's text for errorCode.
    std::string said;
    // The file that the finding is about, where state does not name it.
    std::string file;
    FileState state;
    bool stopped = false;
    int signal = 0;
    std::string neededBy;
    std::string name;
    std::vector<std::string> listedAs;
    // The files that the loader passed over before it, in its order.
    std::vector<FileState> passedOver;
    // Windows: the system's error code (with said its text, empty if it has none), what the
    // refusal adds, the processor that the file is built for by its usual name, and the import
    // at fault, where the walk through the file's imports found it.
    unsigned long errorCode = 0;
    Detail detail = Detail::None;
    std::string processor;
    std::optional<MissingImport> imports;
};

// The loader's own words, all that is known of a failure.
inline Finding loaderSaid(std::string said) {
    Finding finding;
    finding.said = std::move(said);
    return finding;
}

// What an attempt to open a library or find an entry point gave: the address, or nullptr with the
// kind of failure and what was found, which names the file at fault once one was found.
// For a library that could not be opened, searched says where it was looked for when that was
// not the whole search that searchedPlaces() gives: a library given by its path is looked for there
// only, and a search that stopped at a file that could not be used went no further. Empty
// otherwise.
struct Found {
    Found(void* address_, Failure failure_ = Failure::None, Finding finding_ = {},
          std::optional<Searched> searched_ = {})
        : address(address_), failure(failure_), finding(std::move(finding_)),
          searched(std::move(searched_)) {}

    void* address;
    Failure failure;
    Finding finding;
    std::optional<Searched> searched;
};

// The one place searched for a library that the program names by its path.
inline Searched namedPlace(const std::string& path) {
    return {{{SearchedPlace::Kind::Named, path, {}, SearchedPlace::Reading::AsWritten}}, false};
}

// A path or a name in a sentence, isolated as left-to-right text: between U+2066 and U+2069, and
// with a left-to-right mark (U+200E) after each folder separator. A folder named in Hebrew or
// Arabic would otherwise be shown with its parts in reverse order: the isolate keeps the path
// apart from the sentence, and the marks keep a separator between two right-to-left names from
// joining them into one right-to-left run.
inline std::string isolated(std::string_view path) {
    std::string text = "\u2066";
    for (const char c : path) {
        text += c;
        if (c == '/' || c == '\\') {
            text += "\u200E";
        }
    }
    return text + "\u2069";
}

// The text without the marks that isolated() puts in, as it is copied for use elsewhere: a path
// pasted into a shell must be the path as it is.
inline std::string withoutIsolates(std::string_view text) {
    const std::string_view start = "\u2066";
    const std::string_view end = "\u2069";
    const std::string_view mark = "\u200E";
    std::string plain;
    bool inside = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, start.size()) == start || rest.substr(0, end.size()) == end) {
            inside = rest.substr(0, start.size()) == start;
            i += start.size();
        } else if (inside && rest.substr(0, mark.size()) == mark && !plain.empty() &&
                   (plain.back() == '/' || plain.back() == '\\')) {
            i += mark.size();
        } else {
            plain += text[i++];
        }
    }
    return plain;
}

// Sets up the process's library search once, before anything else is loaded: on Windows it takes
// the working folder out of every search that the process makes from now on, its own and those of
// the libraries that it loads; on Linux the system's loader searches as it always does. Called
// first thing in main(); later calls change nothing. open() calls it too.
void restrictSearch();

// The file name under which the platform looks for a library named by a bare word:
// "nmclib" becomes "libnmclib.so" on Linux and "nmclib.dll" on Windows.
std::string fileName(std::string_view bareName);

// Opens a library. A name without a folder is found by the platform's search (searchedPlaces());
// a path is opened there and nowhere else. A library once opened stays loaded until the process
// ends: a library may run threads of its own, which unloading it under them would crash.
Found open(const std::string& fileName);

// Looks an exported entry point up by its name.
Found lookUp(void* library, const char* name);

// Where open() looks for a name without a folder, in the order of the search, with the folders
// that this process would search now.
Searched searchedPlaces();

// The program's own folder when it runs from a copy unpacked from the portable archive, which
// has no menu entries and no installer of its own; empty when the platform's installer put it in
// place (or where there is no portable archive). Told by what the installer leaves.
std::string portableFolder();

// The program's own folder, where the Windows loader looks first (the loader's $ORIGIN on Linux);
// empty if it cannot be read.
std::string ownFolder();

// The processor that this program is built for, by its usual name ("x86-64").
std::string processorName();

} // namespace nmc::dynamic_library
