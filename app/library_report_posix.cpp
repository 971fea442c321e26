/*
 * Words the failures of the controller library for systems whose loader works with ELF files,
 * ldconfig and LD_LIBRARY_PATH. It opens no file itself: the findings, file states and searched
 * places arrive as finished records and are only turned into text. The file descriptions come from
 * one helper that yields a sentence without its subject, and the callers put a path or "it" in
 * front. Remedies are whole sentences with their full stop, whereas findings and search
 * descriptions end without one, because the report goes on after them or closes the sentence
 * itself.
 */
#include "library_report_platform.h"

#include <cstdio>

namespace library_report_platform {

using Failure = nmc::dynamic_library::Failure;
using nmc::dynamic_library::FileState;
using nmc::dynamic_library::Finding;
using nmc::dynamic_library::isolated;

namespace {

// Brings its own leading space, so callers append it directly to the last word.
std::string inParentheses(const std::string& systemError) {
    return " (" + systemError + ")";
}

// Gives a clause without a full stop, so that the reader can see from owner, group and mode why
// access was denied.
std::string ownerAndMode(const FileState& state) {
    char mode[8];
    // The mask keeps the nine permission bits and the set-user-ID, set-group-ID and sticky bits,
    // and drops the file type: 0100640 becomes "0640". At most four octal digits remain, which fit
    // the buffer with their terminating zero.
    std::snprintf(mode, sizeof mode, "%04o", state.mode & 07777U);
    return "it belongs to " + state.owner + " (group " + state.group + ") and has mode " + mode;
}

// What the file is, as the end of a sentence that begins with its path.
std::string what(const FileState& state) {
    using Kind = FileState::Kind;
    // Usable has nothing to report and leaves the switch for the empty string at the end. A caller
    // that may hold a usable file has to test for it before writing words that lead up to this
    // text, as the NotListed case of findingText() does.
    switch (state.kind) {
    case Kind::Usable:
        break;
    // Here the path is the closed folder itself, so its owner and mode can be shown. In the next
    // case the obstacle is some folder on the way, which is not named, and only the system's error
    // is added.
    case Kind::FolderNotEntered:
        return "is a folder that this user may not enter: " + ownerAndMode(state) +
               ", so a file in it cannot be reached" + inParentheses(state.systemError);
    case Kind::Unreachable:
        return "cannot be reached: a folder on its way may not be entered by this user" +
               inParentheses(state.systemError);
    case Kind::LinkLoop:
        return "is a symbolic link that leads round in a loop" + inParentheses(state.systemError);
    case Kind::DanglingLink:
        return "is a symbolic link to " + isolated(state.linkTarget) + ", which does not exist";
    case Kind::NotReadable:
        return "may not be read by this user: " + ownerAndMode(state) +
               inParentheses(state.systemError);
    case Kind::NotOpened:
        return "cannot be opened" + inParentheses(state.systemError);
    case Kind::NotPlainFile:
        return "is not a plain file";
    case Kind::NamedPipe:
        return "is a named pipe, not a library file";
    case Kind::Device:
        return "is a device, not a library file";
    case Kind::Folder:
        return "is a folder, not a file";
    case Kind::Empty:
        return "is empty, not a library";
    case Kind::NoElfHeader:
        return "is not a library (no ELF header)";
    case Kind::HeaderCutOff:
        return "is not a library (its header is cut off)";
    case Kind::OtherBuild: {
        // 1 and 2 are the ELF header's class values for 32-bit and 64-bit files. Class 1 with the
        // processor "ARM" reads "is a 32-bit library for ARM"; another class still yields a
        // sentence.
        const std::string width = state.elfClass == 1   ? "32-bit"
                                  : state.elfClass == 2 ? "64-bit"
                                                        : "unknown-width";
        return "is a " + width + " library for " + state.processor;
    }
    // With described at 5000 and size at 3000 this reads "its header describes 5000 bytes, but the
    // file holds only 3000".
    case Kind::Damaged:
        return "is damaged: its header describes " + std::to_string(state.described) +
               " bytes, but the file holds only " + std::to_string(state.size) +
               ", as a copy that was cut off does";
    }
    return {};
}

std::string fileAndWhat(const FileState& state) {
    return isolated(state.file) + " " + what(state);
}

} // namespace

// Offers two ways in one sentence: a system folder with ldconfig, which takes administrator
// rights, or LD_LIBRARY_PATH, which does not. For libnmclib.so the name in the parenthesis becomes
// libnmclib.so.1.
std::string placementAdvice(const std::string& fileName) {
    // ldconfig lists a library by the name written inside it (its SONAME): one that calls itself
    // libnmclib.so.1 is not found by the name libnmclib.so without a link of that name to it,
    // unless it is in one of the loader's default folders.
    return "To use a controller, install its library " + fileName +
           " into a system library folder such as /usr/local/lib and run \"sudo ldconfig\", "
           "after which \"ldconfig -p\" lists " +
           fileName + " (a library that names itself otherwise, such as " + fileName +
           ".1, is listed by that name only: keep it under that name and add a link " + fileName +
           " to it), or start the program with the library's folder on LD_LIBRARY_PATH.";
}

std::string remedy(Failure failure, const std::string& fileName) {
    // Taken from this build's own pointer size, 8 bytes giving "64". A process loads only
    // libraries of its own width, so the same figure describes both the panel and the library to
    // install.
    const std::string bits = sizeof(void*) == 8 ? "64" : "32";
    const std::string processor = nmc::dynamic_library::processorName();
    switch (failure) {
    case Failure::NeedsMissing:
        return "Install what " + fileName +
               " needs, as the library's maker says: the details below name the library or "
               "function that is missing (\"ldd -r\" on the library lists them all).";
    case Failure::OtherArchitecture:
        return "This panel is a " + bits + "-bit program for " + processor +
               ", and a library loads only into a program built for the same processor and "
               "width: in place of the file named in the details below, install the " +
               bits + "-bit version of " + fileName + " for " + processor + ".";
    // The file needs only the read bit, but a folder must also have the execute bit to be passed
    // through, hence a+rx for folders.
    case Failure::Unreadable:
        return "Let every user of the panel read the file named in the details below, as every "
               "library must be readable, for example with \"sudo chmod a+r\" on it (and "
               "\"sudo chmod a+rx\" on a folder on its way that they may not enter).";
    case Failure::BrokenLink:
        return "Replace the symbolic link named in the details below with the controller library " +
               fileName + " itself, or make it lead to that library.";
    case Failure::NotListed:
        return R"(Run "sudo ldconfig", after which "ldconfig -p" lists )" + fileName +
               " from the file named in the details below (a library that names itself "
               "otherwise, such as " +
               fileName +
               ".1, is listed by that name only: keep it under that name and add a link " +
               fileName + " to it).";
    // remedyFor() in library_report.cpp answers these itself and does not pass them on. Should one
    // arrive here all the same, it gets the general advice on placing the library.
    case Failure::None:
    case Failure::NotFound:
    case Failure::NotALibrary:
    case Failure::NoEntryPoint:
    case Failure::Refused:
    case Failure::Damaged:
        break;
    }
    return placementAdvice(fileName);
}

// Cases that return inside the switch are complete as they stand. Those that break,
// TakenAndRefused, AtFault and NotListed, go on to the loop at the end, which adds the files that
// the loader passed over. A new kind has to choose between the two.
std::string findingText(const Finding& finding) {
    using Kind = Finding::Kind;
    std::string text;
    switch (finding.kind) {
    case Kind::LoaderSaid:
    case Kind::Program:
    case Kind::NotLoaded:
        return finding.said;
    case Kind::LoaderSaidOfNamed:
        return isolated(finding.file) + ": " + finding.said;
    case Kind::FoundAhead:
        return fileAndWhat(finding.state);
    case Kind::NamedFoundAs:
        return isolated(finding.file) + " " + what(finding.state) +
               " (the system's loader: " + finding.said + ")";
    // A damaged file explains the loader's end by itself, so its description replaces the signal.
    // Otherwise the signal is all there is to tell: 7 gives "ended the system's loader with signal
    // 7 as it mapped it".
    case Kind::ListingEnded:
        text = isolated(finding.state.file) + " " +
               (finding.state.kind == FileState::Kind::Damaged
                    ? what(finding.state)
                    : "ended the system's loader with signal " + std::to_string(finding.signal) +
                          " as it mapped it");
        // The file may be a dependency that the operator never installed knowingly, so the library
        // that needs it is named as well.
        if (!finding.neededBy.empty()) {
            text += "; it is a library that " + isolated(finding.neededBy) +
                    " needs, which the system's loader found for it";
        }
        return text;
    case Kind::TakenAndRefused:
        text = "the system's loader took " + isolated(finding.state.file) +
               " and refused it: " + finding.said;
        break;
    case Kind::AtFault:
        text = fileAndWhat(finding.state) +
               (finding.stopped ? ", at which the system's loader stopped"
                                : ", which the system's loader passed over") +
               " (the system's loader: " + finding.said + ")";
        break;
    // The file's own condition is added only if it is not Usable; for a usable file what() is
    // empty and "; it " would be left hanging.
    case Kind::NotListed:
        text = isolated(finding.state.file) +
               " lies in a folder of /etc/ld.so.conf, but ldconfig has not listed it as " +
               finding.name +
               (finding.state.kind == FileState::Kind::Usable ? "" : "; it " + what(finding.state));
        for (const std::string& name : finding.listedAs) {
            text += "; ldconfig lists it as " + name +
                    ", the name that the library gives itself, which is not the name that the "
                    "panel loads";
        }
        break;
    }
    // Only the first file gets the introduction, and the rest follow after semicolons: "; before
    // it, the system's loader passed over /a/x.so is empty, not a library; /b/x.so is a folder,
    // not a file".
    for (std::size_t i = 0; i < finding.passedOver.size(); ++i) {
        text += (i == 0 ? "; before it, the system's loader passed over " : "; ") +
                fileAndWhat(finding.passedOver[i]);
    }
    return text;
}

// Sorts the places into three collections in one pass, then writes them in a fixed order:
// LD_LIBRARY_PATH, the libraries that ldconfig lists, the default folders. How far the text goes
// depends on which kinds of place were recorded.
std::string searchDescription(const nmc::dynamic_library::Searched& searched) {
    using Kind = nmc::dynamic_library::SearchedPlace::Kind;
    using Reading = nmc::dynamic_library::SearchedPlace::Reading;
    std::string path;
    std::string defaults;
    bool listed = false;
    for (const nmc::dynamic_library::SearchedPlace& place : searched.places) {
        const std::string& entry = place.writtenAs;
        switch (place.kind) {
        case Kind::PathEntry:
            // Entries are parted by semicolons because their explanations contain commas; the
            // plain default folders further down make do with commas.
            path += path.empty() ? "" : "; ";
            switch (place.reading) {
            // An empty entry gets words of its own, since quoting it would show only a pair of
            // quotation marks. The words also keep the path text from being empty, which would
            // read as "not set" below.
            case Reading::WorkingFolder:
                path +=
                    entry.empty()
                        ? "an empty entry, which the system's loader reads as the working folder"
                        : "\"" + isolated(entry) +
                              "\", which the system's loader reads as the working folder";
                break;
            case Reading::InWorkingFolder:
                path += "\"" + isolated(entry) +
                        "\", which the system's loader reads in the working folder";
                break;
            case Reading::AsOtherFolder:
                path += "\"" + isolated(entry) + "\", which the system's loader reads as " +
                        isolated(place.folder);
                break;
            case Reading::AsWritten:
            case Reading::NotSearched:
                path += isolated(entry);
                break;
            }
            break;
        // Only the fact that the list was consulted counts here; the flag decides below whether
        // the search got beyond LD_LIBRARY_PATH.
        case Kind::ListedLibraries:
            listed = true;
            break;
        case Kind::DefaultFolder:
            defaults += (defaults.empty() ? "" : ", ") + isolated(place.folder);
            break;
        // These add nothing to this text. A search that begins with a Named place has already been
        // answered by the caller in library_report.cpp.
        case Kind::Named:
        case Kind::ProgramFolder:
        case Kind::SystemFolder:
            break;
        }
    }
    std::string text =
        "the folders on LD_LIBRARY_PATH (" + (path.empty() ? std::string("not set") : path) + ")";
    if (!listed) {
        // The search stopped on LD_LIBRARY_PATH.
        return text + ", where the search stopped at the first file of that name that could not be "
                      "used and went no further";
    }
    text += ", then the libraries that ldconfig has listed from the folders of /etc/ld.so.conf";
    // back() is valid here, because the flag is set only when at least one place was seen. The
    // search ended at ldconfig's list if it stopped and that list is the last place recorded;
    // otherwise the default folders are described too.
    if (searched.stopped && searched.places.back().kind == Kind::ListedLibraries) {
        return text + ", where the search stopped at the first of them that could not be used and "
                      "went no further";
    }
    // The folders are put in parentheses only if some were recorded: /lib and /usr/lib give "
    // (/lib, /usr/lib)".
    return text + ", then the system's default library folders" +
           (defaults.empty() ? std::string() : " (" + defaults + ")") +
           ", as the system's loader searches them for every library of the program";
}

} // namespace library_report_platform
