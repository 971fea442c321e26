// The operator's report of a library that cannot be bound, for each kind of failure, from real
// failures of this platform's loader: a library given by its place, as the simulated panel gives
// its simulator, or by a bare name, as the panel does. Each report says first, in one plain
// sentence, what happened, then the remedy for that case, which names the library by its file
// name only, then how to try the panel without a controller (not when the simulated panel
// reports), and last the details.

#include "controller_library.h"
#include "library_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Failure = nmc::dynamic_library::Failure;
using ::testing::HasSubstr;
using ::testing::Not;

// A runtime constant, not a preprocessor switch, so both platforms' expectations are compiled
// everywhere. Macros such as PROGRAM_FOLDER and DAMAGED_LIBRARY must therefore be defined as
// string literals on Windows and Linux alike, even where their value goes unused.
const bool kWindows = std::string(LIBRARY_SUFFIX) == ".dll";
// On Windows this test runs from the build folder, as from a copy unpacked from the portable zip
// (no uninstaller beside its folder), and once more from a copy laid out as the installer leaves
// it, told by KESTRAVO_INSTALLED_COPY.
const bool kInstalledCopy = std::getenv("KESTRAVO_INSTALLED_COPY") != nullptr;
// The width of this test program itself, which the reports call the panel's width: with 8-byte
// pointers kBits is "64" and kOtherBits "32", and a 32-bit build swaps them.
const std::string kBits = sizeof(void*) == 8 ? "64" : "32";
const std::string kOtherBits = sizeof(void*) == 8 ? "32" : "64";

// Splits a report at its blank lines. "a\n\nb" gives "a" and "b"; a text without a blank line,
// even an empty one, gives one part. A single line break stays inside its part, so the tests look
// for it separately.
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\n\n", start);
        // At the last part end is npos, and end - start is still larger than what is left, so
        // substr cuts it at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        // Steps over the two line breaks just found. They lie within the text, so start is at most
        // its length and the next substr cannot throw.
        start = end + 2;
    }
}

// Makes a real failure by trying to call NmcInit in the library, and hands the error back as a
// value for the tests to examine. The construction and the call both stand inside the try, so a
// BindError from either is caught.
nmc::BindError failureOf(const std::string& library) {
    try {
        nmc::RuntimeLibrary(library).NmcInit("COM1:", 19200);
    } catch (const nmc::BindError& error) {
        // Returns a copy, because the exception object itself is gone once the handler ends.
        return error;
    }
    // Reached when NmcInit returned normally. This is no BindError, so it leaves the test as an
    // unexpected exception and fails it, with the library's name in the message.
    throw std::runtime_error(library + " was bound");
}

// One row of the table: a library that fails to load in a known way, and what its report must say.
// The initialisers in cases() follow the order of these fields.
struct Case {
    const char* name;
    // The library as the program names it; empty for a kind of failure that this platform's
    // loader does not give.
    std::string library;
    // Compared with the kind that the error gives, apart from the wording, so a wrong
    // classification shows even where the sentences happen to agree.
    Failure failure;
    // The whole first paragraph, compared for equality; the remedies below are fragments that must
    // occur somewhere in the second paragraph.
    const char* firstSentence;
    // What the remedy says on Linux and on Windows.
    std::vector<std::string> linuxRemedy;
    // The order of the fragments is not checked, and an empty list checks nothing, as for the rows
    // whose library is empty on Windows.
    std::vector<std::string> windowsRemedy;
};

// Built once, at the first call, and shared by reference after that. A new kind of failure needs a
// row with both remedies, or an empty library on the platform that cannot produce it.
const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {"not found by its place",
         NOT_FOUND_LIBRARY,
         Failure::NotFound,
         "The controller library is not installed, so the panel cannot reach the controller and "
         "will now close.",
         {"into a system library folder such as /usr/local/lib", "sudo ldconfig",
          "after which \"ldconfig -p\" lists libnmclib.so", "add a link libnmclib.so to it",
          "LD_LIBRARY_PATH"},
         {"into the program's folder (" PROGRAM_FOLDER ")", "or into a folder on PATH"}},
        {"not found by its bare name",
         std::string("nmclib-not-here") + LIBRARY_SUFFIX,
         Failure::NotFound,
         "The controller library is not installed, so the panel cannot reach the controller and "
         "will now close.",
         {"/usr/local/lib", "sudo ldconfig", "LD_LIBRARY_PATH"},
         {"the program's folder (" PROGRAM_FOLDER ")", "a folder on PATH"}},
        {"a library that it needs is missing",
         NEEDS_LIBRARY_LIBRARY,
         Failure::NeedsMissing,
         "The controller library is installed, but a library or function that it needs is "
         "missing, so the panel cannot load it and will now close.",
         {"the details below name the library or function that is missing", "ldd -r"},
         {"beside it, in its own folder",
          "in the program's folder and in the Windows system folder only"}},
        {"a function that it needs is missing",
         NEEDS_FUNCTION_LIBRARY,
         Failure::NeedsMissing,
         "The controller library is installed, but a library or function that it needs is "
         "missing, so the panel cannot load it and will now close.",
         {"the details below name the library or function that is missing"},
         {"beside it, in its own folder",
          "a DLL of the same name that the panel has loaded already, such as one of its own, is "
          "used in their place"}},
        {"the other architecture",
         OTHER_ARCHITECTURE_LIBRARY,
         Failure::OtherArchitecture,
         "The controller library that is installed is built for another architecture than this "
         "panel, so the panel cannot load it and will now close.",
         {"This panel is a " + kBits + "-bit program", "install the " + kBits + "-bit version"},
         {"This panel is the " + kBits + "-bit one",
          "use that one (its zip is kestravo-example-" KESTRAVO_VERSION "-win" + kOtherBits +
              ".zip)",
          "or get the " + kBits + "-bit"}},
        {"not a library",
         NOT_A_LIBRARY,
         Failure::NotALibrary,
         "The file installed as the controller library is not a library, so the panel cannot "
         "load it and will now close.",
         {"Replace the file named in the details below"},
         {"Replace the file named in the details below"}},
        {"refused by the loader",
         REFUSED_LIBRARY,
         Failure::Refused,
         "The controller library is installed, but the system refused to load it, so the panel "
         "will now close.",
         {"Check the file named in the details below", "install libnmclib.so again"},
         {"Check the file named in the details below", "install nmclib.dll again"}},
        {"damaged",
         kWindows ? "" : DAMAGED_LIBRARY,
         Failure::Damaged,
         "The controller library that is installed is damaged, so the panel cannot load it and "
         "will now close.",
         {"Replace the damaged file named in the details below with a whole copy"},
         {}},
        {"a symbolic link that leads round in a loop",
         kWindows ? "" : LINK_LOOP_LIBRARY,
         Failure::BrokenLink,
         "The file installed as the controller library is a symbolic link that cannot be "
         "followed, so the panel cannot load it and will now close.",
         {"Replace the symbolic link named in the details below with the controller library "
          "libnmclib.so itself"},
         {}},
        {"an entry point is missing",
         NO_NMCINIT_LIBRARY,
         Failure::NoEntryPoint,
         "The controller library that is installed lacks a function that the panel needs, so the "
         "panel will now close.",
         {"that provides the function named in the details below"},
         {"that provides the function named in the details below"}},
    };
    return table;
}

// The failure as a log gives it: the library, the entry point, the loader's reason and the search.
TEST(BindFailure, NamesTheLibraryTheEntryPointTheReasonAndTheSearch) {
    const std::string name = std::string("nmclib-that-is-not-installed") + LIBRARY_SUFFIX;
    try {
        // Calls NmcShutdown first, where the other tests call NmcInit, so the entry point in the
        // text must come from the call that failed and cannot be a fixed word.
        nmc::RuntimeLibrary(name).NmcShutdown();
        FAIL() << "NmcShutdown did not fail";
    } catch (const nmc::BindError& error) {
        const std::string text = bindFailure(error);
        EXPECT_THAT(text, HasSubstr(name));
        EXPECT_THAT(text, HasSubstr("NmcShutdown"));
        // reasonOf gives the reason in the report's words and error.reason() below gives the
        // loader's; the log line must hold both, the first of them straight after a colon.
        EXPECT_THAT(text, HasSubstr(": " + reasonOf(error)));
        EXPECT_THAT(text, HasSubstr(error.reason()));
        // The expected words are made from the search that the error itself recorded, so this
        // holds whatever the search path is when the test runs.
        EXPECT_THAT(text, HasSubstr("looked for in " + searchDescription(error.searched())));
    }
}

// The operator's remedy names the library and the places that this platform's loader searches.
TEST(PlacementAdvice, NamesTheLibraryAndWhereThisPlatformsLoaderFindsIt) {
    if (kInstalledCopy) {
        GTEST_SKIP() << "the copy laid out as installed checks what differs only";
    }
    const std::string name = nmc::RuntimeLibrary::defaultFileName();
    const std::string advice = placementAdvice(name);
    // The spaces on both sides require the bare name as a word of its own: in
    // "/usr/local/lib/libnmclib.so" a slash stands before it, which would not match.
    EXPECT_THAT(advice, HasSubstr(" " + name + " "));
    // The folder is expected with its isolating marks here, since the advice is compared as it
    // comes; the table test below strips the marks first. The vector type is spelled out in both
    // branches because a braced list cannot be an operand of the conditional operator.
    const std::vector<std::string> places =
        kWindows
            ? std::vector<std::string>{"the program's folder (" +
                                           nmc::dynamic_library::isolated(PROGRAM_FOLDER) + ")",
                                       "a folder on PATH"}
            : std::vector<std::string>{"/usr/local/lib", "sudo ldconfig", "LD_LIBRARY_PATH"};
    for (const std::string& place : places) {
        EXPECT_THAT(advice, HasSubstr(place));
    }
    EXPECT_THAT(advice, ::testing::EndsWith("."));
    // The advice has to stay on one line, so that it can stand as a single paragraph: a blank line
    // in it would shift the paragraphs that these tests count.
    EXPECT_EQ(advice.find('\n'), std::string::npos);
}

// Takes each row through the whole path: a real bind failure, its kind, then the report cut into
// paragraphs. Part 0 is what happened, 1 the remedy, 2 how to try the panel without a controller,
// and 3 the details.
TEST(LibraryReport, SaysWhatHappenedThenItsOwnRemedyByTheLibrarysFileNameThenTheDetails) {
    if (kInstalledCopy) {
        GTEST_SKIP() << "the copy laid out as installed checks what differs only";
    }
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // An empty name marks a failure that this platform's loader does not give, such as the
        // damaged file and the link loop on Windows, so there is nothing to bind.
        if (c.library.empty()) {
            continue;
        }
        const nmc::BindError error = failureOf(c.library);
        // An expectation and not an assertion, so the texts of the row are still checked when the
        // kind is wrong; what() shows what the loader really met.
        EXPECT_EQ(error.failure(), c.failure) << error.what();
        const std::filesystem::path path(c.library);
        const std::string fileName = path.filename().string();

        const std::vector<std::string> parts = paragraphs(libraryReport(error));
        // Must be an assertion, since parts[3] is read below. It leaves the test at once, so the
        // rows after a failing one are not run.
        ASSERT_EQ(parts.size(), 4U);
        EXPECT_EQ(parts[0], c.firstSentence);
        // As it reads: the marks around a path (the program's folder on Windows) aside.
        const std::string remedy = nmc::dynamic_library::withoutIsolates(parts[1]);
        // The fragments are compared with the text without its marks, because the Windows ones
        // hold the program's folder as plain text.
        for (const std::string& part : kWindows ? c.windowsRemedy : c.linuxRemedy) {
            EXPECT_THAT(remedy, HasSubstr(part));
        }
        // The library by its file name, never by the place that the program gave.
        EXPECT_TRUE(remedy.find(" " + fileName + " ") != std::string::npos ||
                    remedy.find(" " + fileName + ".") != std::string::npos)
            << remedy;
        // A bare name has no parent path. Without this condition the search would be for an empty
        // string, which every text contains, and the row would always fail.
        if (path.has_parent_path()) {
            EXPECT_THAT(remedy, Not(HasSubstr(path.parent_path().string())));
        }
        EXPECT_EQ(remedy.find('\n'), std::string::npos);
        // A portable copy's simulated panel beside it on Windows, and the desktop entry elsewhere.
        EXPECT_EQ(parts[2],
                  kWindows ? "To try the panel without a controller, start the simulated panel " +
                                 nmc::dynamic_library::isolated(PROGRAM_FOLDER
                                                                "\\kestravo-example-simulated.exe") +
                                 " beside this one, which came with it."
                           : "To try the panel without a controller, start \"Kestravo Example "
                             "(simulated controller)\" from the applications menu (the program "
                             "kestravo-example-simulated).");
        // Unlike the remedy, the details quote the library just as the program gave it, with its
        // folder if it had one.
        EXPECT_THAT(parts[3], ::testing::StartsWith("Details: \"" +
                                                    nmc::dynamic_library::isolated(c.library) +
                                                    "\""));
        // The reason stands between a colon and a full stop, so reasonOf must not end in a full
        // stop of its own.
        EXPECT_THAT(parts[3], HasSubstr(": " + reasonOf(error) + "."));
        // The loader's own words, as it gave them.
        EXPECT_THAT(parts[3], HasSubstr(error.reason()));
    }
}

// The installed panel advises its Start-menu link and the other architecture's installer, as the
// installer names them; a portable copy (above) its own simulated panel and the other zip.
TEST(LibraryReport, OfAnInstalledWindowsPanelAdvisesItsStartMenuLinkAndTheOtherInstaller) {
    if (!kInstalledCopy) {
        GTEST_SKIP() << "runs in the copy laid out as the installer leaves it";
    }
    // Uses the failure whose remedy names a download for the other width, the place where the
    // installed and the portable copy differ.
    const std::vector<std::string> parts = paragraphs(libraryReport(failureOf(OTHER_ARCHITECTURE_LIBRARY)));
    ASSERT_EQ(parts.size(), 4U);
    // In a 64-bit build kOtherBits is "32", so the name expected here ends in "-win32.exe".
    EXPECT_THAT(parts[1], HasSubstr("install that one (its installer is kestravo-example-" KESTRAVO_VERSION
                                    "-win" + kOtherBits + ".exe)"));
    // The portable copy's remedy names a zip, so this fails if both wordings are given or the
    // wrong one is chosen.
    EXPECT_THAT(parts[1], Not(HasSubstr(".zip")));
    EXPECT_EQ(parts[2], "To try the panel without a controller, start \"Kestravo Example (" + kBits +
                            "-bit, simulated controller)\" from the Start menu (the program "
                            "kestravo-example-simulated.exe).");
}

// Two failures that the loader tests make where this test cannot: a library that this user may
// not read, as root's file of mode 0600 is for every other user (made as the user nobody), and one
// that lies in a configured folder that the loader's cache does not list yet (made in a private
// mount namespace); here their reports.
TEST(LibraryReport, OfAFileThatTheLoaderCouldNotSeeNamesItAndTheRemedy) {
    if (kWindows) {
        GTEST_SKIP() << "Windows has no failures of these kinds";
    }
    using nmc::dynamic_library::isolated;
    const std::string file = "/usr/local/lib/libnmclib.so";
    using Finding = nmc::dynamic_library::Finding;
    using FileState = nmc::dynamic_library::FileState;
    // A failure put together by hand: the facts that the loader code would have found, and the
    // report expected from them. reason is the complete wording in the details, while remedy holds
    // fragments.
    struct Made {
        Failure failure;
        Finding finding;
        std::string reason;
        const char* firstSentence;
        std::vector<std::string> remedy;
    };
    Finding unreadable;
    unreadable.kind = Finding::Kind::FoundAhead;
    unreadable.state.kind = FileState::Kind::NotReadable;
    unreadable.state.file = file;
    unreadable.state.owner = "root";
    unreadable.state.group = "root";
    // A whole file mode in octal: 0100000 marks a regular file and 0600 is its permissions. The
    // report must show the permissions alone, as "mode 0600".
    unreadable.state.mode = 0100600;
    unreadable.state.systemError = "Permission denied";
    Finding notListed;
    notListed.kind = Finding::Kind::NotListed;
    // The kind of the file's state is left at its default, since nothing is wrong with the file
    // itself; name is the one that ldconfig would have to list for the loader to find it.
    notListed.state.file = file;
    notListed.name = "libnmclib.so";
    const std::vector<Made> made{
        {Failure::Unreadable,
         unreadable,
         isolated(file) + " may not be read by this user: it belongs to root (group root) and has "
                          "mode 0600 (Permission denied)",
         "The controller library is installed, but this user may not read it, so the panel "
         "cannot load it and will now close.",
         {"Let every user of the panel read the file named in the details below",
          "\"sudo chmod a+r\""}},
        {Failure::NotListed,
         notListed,
         isolated(file) + " lies in a folder of /etc/ld.so.conf, but ldconfig has not listed it "
                          "as libnmclib.so",
         "The controller library is installed, but the system's loader has not listed it yet, so "
         "the panel cannot load it and will now close.",
         {"Run \"sudo ldconfig\", after which \"ldconfig -p\" lists libnmclib.so from the file "
          "named in the details below",
          "add a link libnmclib.so to it"}},
    };
    // The BindError is constructed directly instead of being caught, so no such file has to exist
    // and the result does not depend on this computer's libraries.
    for (const Made& m : made) {
        SCOPED_TRACE(m.firstSentence);
        // A search with LD_LIBRARY_PATH not set.
        const nmc::BindError error(
            "libnmclib.so", "NmcInit", m.failure, m.finding,
            {{{nmc::dynamic_library::SearchedPlace::Kind::ListedLibraries, {}, {}}}, false});
        const std::vector<std::string> parts = paragraphs(libraryReport(error));
        ASSERT_EQ(parts.size(), 4U);
        EXPECT_EQ(parts[0], m.firstSentence);
        for (const std::string& part : m.remedy) {
            EXPECT_THAT(parts[1], HasSubstr(part));
        }
        // The remedy refers to the file "named in the details below", so its folder must not be
        // repeated here.
        EXPECT_THAT(parts[1], Not(HasSubstr("/usr/local/lib")));
        // Fixes the join as well as the words: the reason ends with a full stop and the sentence
        // about the search follows it at once.
        EXPECT_THAT(parts[3], HasSubstr(": " + m.reason + ". It was looked for in "));
    }
}

// The details put what the loader found into words: each kind of file, the loader's own words
// quoted as they are, and the files that it passed over, from facts that the loaders on this
// computer cannot all be made to give.
TEST(LibraryReport, WordsWhatTheLoaderFound) {
    using Finding = nmc::dynamic_library::Finding;
    using FileState = nmc::dynamic_library::FileState;
    using nmc::dynamic_library::isolated;
    // Sets the two facts that the file states share; owner, mode, sizes and the like keep their
    // defaults until a case fills them in.
    const auto state = [](FileState::Kind kind, const std::string& file) {
        FileState made;
        made.kind = kind;
        made.file = file;
        return made;
    };
    // The loader's words are optional, for findings where it gave none, such as a file examined
    // before the loader was asked.
    const auto finding = [](Finding::Kind kind, FileState fileState, std::string said = {}) {
        Finding made;
        made.kind = kind;
        made.state = std::move(fileState);
        made.said = std::move(said);
        return made;
    };
    const std::string lib = "/opt/nmc/libnmclib.so";
    const std::string other = "/usr/lib/libnmclib.so";
    // text is the whole of what reasonOf must return, compared for equality, so a change to any
    // joining word or punctuation has to be made here too.
    struct Worded {
        const char* name;
        Finding finding;
        std::string text;
    };
    std::vector<Worded> table;
    if (kWindows) {
        // The base of the Windows cases. The others are copied from it, directly or through
        // another copy, so a field set here reaches each one that does not overwrite it.
        Finding otherWidth;
        otherWidth.kind = Finding::Kind::NotLoaded;
        otherWidth.file = "C:\\nmc\\nmclib.dll";
        // The %1 is the system's own placeholder and is expected unchanged in the report: the text
        // is quoted and not filled in.
        otherWidth.said = "Bad EXE format for %1.";
        otherWidth.errorCode = 193;
        otherWidth.detail = Finding::Detail::OtherWidth;
        // With no system text the number stands alone, as "error 126"; with one it follows in
        // brackets, as "(error 193)".
        Finding missing = otherWidth;
        missing.said.clear();
        missing.errorCode = 126;
        missing.detail = Finding::Detail::ImportMissing;
        Finding otherProcessor = otherWidth;
        otherProcessor.detail = Finding::Detail::OtherProcessor;
        otherProcessor.processor = "ARM64";
        Finding unresolved = otherWidth;
        unresolved.errorCode = 127;
        unresolved.said = "Procedure not found.";
        unresolved.detail = Finding::Detail::ImportLacksFunction;
        // imports holds nothing until it is assigned, so it gets an empty value before its members
        // are set through the arrow.
        unresolved.imports = nmc::dynamic_library::MissingImport{};
        // The chain runs outward from the library: it imports dep2.dll, which imports dep.dll, and
        // the function f is sought in the last one.
        unresolved.imports->through = {"dep2.dll", "dep.dll"};
        unresolved.imports->function = "f";
        // Copied from unresolved, so the function f and error 127 carry over; the shorter chain
        // makes dep.dll a direct import, which forwards f to g in helper.dll.
        Finding forwarded = unresolved;
        forwarded.imports->through = {"dep.dll"};
        forwarded.imports->forwardedTo = "helper.dll";
        forwarded.imports->forwardedFunction = "g";
        forwarded.imports->targetMissing = true;
        // Starts from missing, so it has error 126 and no system text. No function is set, and the
        // wording names the DLL alone.
        Finding delayLoaded = missing;
        delayLoaded.imports = nmc::dynamic_library::MissingImport{};
        delayLoaded.imports->delayLoaded = true;
        delayLoaded.imports->through = {"dep.dll"};
        table = {
            {"of the other width", otherWidth,
             "C:\\nmc\\nmclib.dll could not be loaded: Bad EXE format for %1. (error 193); it is "
             "a " +
                 kOtherBits + "-bit library"},
            {"an import missing, the system without a text for it", missing,
             "C:\\nmc\\nmclib.dll could not be loaded: error 126; a library that it imports is "
             "missing"},
            {"for another processor", otherProcessor,
             "C:\\nmc\\nmclib.dll could not be loaded: Bad EXE format for %1. (error 193); it is "
             "built for another processor (ARM64), for which there is no panel"},
            {"an import that is not exported", unresolved,
             "C:\\nmc\\nmclib.dll could not be loaded: Procedure not found. (error 127); it "
             "imports dep2.dll, which imports dep.dll!f, which is not exported"},
            {"an import forwarded to a DLL that is missing", forwarded,
             "C:\\nmc\\nmclib.dll could not be loaded: Procedure not found. (error 127); it "
             "imports dep.dll!f, which dep.dll forwards to helper.dll!g, and helper.dll is "
             "missing"},
            {"a delay-loaded DLL that is missing", delayLoaded,
             "C:\\nmc\\nmclib.dll could not be loaded: error 126; it delay-loads dep.dll, which "
             "is missing"},
        };
    } else {
        FileState folder = state(FileState::Kind::FolderNotEntered, "/opt/nmc");
        folder.owner = "root";
        folder.group = "staff";
        // 040000 marks a folder and 0700 is its permissions; as with a file, the report shows the
        // permissions alone.
        folder.mode = 040700;
        folder.systemError = "Permission denied";
        FileState dangling = state(FileState::Kind::DanglingLink, other);
        // A relative target is reported as the link holds it, not joined to the folder of the
        // link.
        dangling.linkTarget = "libnmclib.so.1";
        FileState narrow = state(FileState::Kind::OtherBuild, lib);
        // Class 1 in an ELF header means 32-bit, which is how the expected text comes to say "a
        // 32-bit library".
        narrow.elfClass = 1;
        narrow.processor = "x86 (i386)";
        FileState damaged = state(FileState::Kind::Damaged, lib);
        // The header describes more bytes than the file holds, 16384 against 4096, and both
        // numbers appear in the report.
        damaged.described = 16384;
        damaged.size = 4096;
        Finding passedOver =
            finding(Finding::Kind::TakenAndRefused, state(FileState::Kind::Usable, lib),
                    isolated(lib) + ": undefined symbol: f");
        // Reported in this order, separated by semicolons, after the file that the loader took.
        passedOver.passedOver = {folder, dangling};
        // The file of the state is the dependency that ended the loader, and neededBy is the
        // library that was asked for; swapping them would blame the wrong file.
        Finding ended = finding(Finding::Kind::ListingEnded, state(FileState::Kind::Usable, other));
        ended.signal = 7;
        ended.neededBy = lib;
        // Three facts in one finding: the file is not listed, is of the other width, and is listed
        // by another name. The report must give them in that order.
        Finding notListed = finding(Finding::Kind::NotListed, narrow);
        notListed.name = "libnmclib.so";
        notListed.listedAs = {"libnmclib.so.1"};
        // The loader's words do not name the file here, so the report has to put it in front,
        // taken from file because the state is empty.
        Finding named = finding(Finding::Kind::LoaderSaidOfNamed, {}, "no such thing");
        named.file = lib;
        // These words hold the path without marks and must stay so in the report, although the
        // same path gets marks where the report names it itself.
        Finding namedFound = finding(Finding::Kind::NamedFoundAs, damaged, lib + ": short");
        namedFound.file = lib;
        Finding atFault =
            finding(Finding::Kind::AtFault, narrow, isolated(lib) + ": wrong ELF class");
        table = {
            {"the loader took it and refused it, after two that it passed over", passedOver,
             "the system's loader took " + isolated(lib) + " and refused it: " + isolated(lib) +
                 ": undefined symbol: f; before it, the system's loader passed over " +
                 isolated("/opt/nmc") +
                 " is a folder that this user may not enter: it belongs to root (group staff) and "
                 "has mode 0700, so a file in it cannot be reached (Permission denied); " +
                 isolated(other) + " is a symbolic link to " + isolated("libnmclib.so.1") +
                 ", which does not exist"},
            {"a library that it needs ended the loader", ended,
             isolated(other) +
                 " ended the system's loader with signal 7 as it mapped it; it is a "
                 "library that " +
                 isolated(lib) + " needs, which the system's loader found for it"},
            {"damaged, found before the loader was asked",
             finding(Finding::Kind::FoundAhead, damaged),
             isolated(lib) + " is damaged: its header describes 16384 bytes, but the file holds "
                             "only 4096, as a copy that was cut off does"},
            {"not listed, of the other width, listed by another name", notListed,
             isolated(lib) + " lies in a folder of /etc/ld.so.conf, but ldconfig has not listed it "
                             "as libnmclib.so; it is a 32-bit library for x86 (i386); ldconfig "
                             "lists it as libnmclib.so.1, the name that the library gives itself, "
                             "which is not the name that the panel loads"},
            {"the loader's words that do not name the file", named,
             isolated(lib) + ": no such thing"},
            {"the named file is damaged", namedFound,
             isolated(lib) +
                 " is damaged: its header describes 16384 bytes, but the file holds "
                 "only 4096, as a copy that was cut off does (the system's loader: " +
                 lib + ": short)"},
            {"passed over by the loader", atFault,
             isolated(lib) +
                 " is a 32-bit library for x86 (i386), which the system's loader "
                 "passed over (the system's loader: " +
                 isolated(lib) + ": wrong ELF class)"},
        };
    }
    for (const Worded& w : table) {
        SCOPED_TRACE(w.name);
        // Every row passes Refused, whatever its finding describes, so the expected wording has to
        // come from the finding and not from the kind of failure.
        const nmc::BindError error("libnmclib.so", "NmcInit", Failure::Refused, w.finding);
        EXPECT_EQ(reasonOf(error), w.text);
    }
}

// The simulated panel opens its simulator by its place and says nothing of a search or of where a
// controller's library goes, nor does it advise starting itself.
TEST(LibraryReport, OfTheSimulatedPanelNamesTheOneFileAndDoesNotAdviseStartingItself) {
    const nmc::BindError error = failureOf(NOT_FOUND_LIBRARY);
    // The second argument asks for the simulated panel's own report; the other tests leave it out.
    const std::string report = libraryReport(error, true);
    const std::vector<std::string> parts = paragraphs(report);
    // The paragraph about trying the panel without a controller is left out, so the details are
    // parts[2] here and not parts[3].
    ASSERT_EQ(parts.size(), 3U) << report;
    EXPECT_EQ(parts[1], "The simulated controller " +
                            std::filesystem::path(NOT_FOUND_LIBRARY).filename().string() +
                            " is part of the panel's installation: install the panel again to "
                            "restore it.");
    EXPECT_THAT(report, Not(HasSubstr("To try the panel")));
    // The brackets matter: the remedy above does say "The simulated controller", while the
    // bracketed form belongs to the name of the menu entry.
    EXPECT_THAT(report, Not(HasSubstr("(simulated controller)")));
    EXPECT_THAT(parts[2], HasSubstr("It was looked for in " +
                                    nmc::dynamic_library::isolated(NOT_FOUND_LIBRARY) +
                                    " only, the place that the program names."));
    EXPECT_THAT(report, Not(HasSubstr("LD_LIBRARY_PATH")));
    // Searches the whole report, which also quotes the library's place, so NOT_FOUND_LIBRARY must
    // not itself contain "PATH" in capitals.
    EXPECT_THAT(report, Not(HasSubstr("PATH")));
}

} // namespace
