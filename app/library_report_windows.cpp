/*
 * Turns what the library loader found, and why a controller library could not be used, into
 * English sentences for a report. One function words a single finding, adding the chain of imports
 * at fault when it is known; another picks the advice for a kind of failure, and a third tells
 * which folders were searched, in order. The functions keep no state and can be called in any
 * order. Each builds its text from its arguments, the pointer width of this build and, for advice,
 * the panel's own folders.
 */
#include "library_report_platform.h"

#include "product_names.h"

namespace library_report_platform {

using Failure = nmc::dynamic_library::Failure;
using nmc::dynamic_library::isolated;

namespace {

// The system's text for the loader's error, with its code.
std::string errorText(const nmc::dynamic_library::Finding& finding) {
    const std::string code = "error " + std::to_string(finding.errorCode);
    // With no system text the code stands alone: code 126 gives "error 126", otherwise "<text>
    // (error 126)".
    return finding.said.empty() ? code : finding.said + " (" + code + ")";
}

// The import at fault, as "it imports dep2.dll, which imports dep.dll!name, which is not
// exported".
std::string importWords(const nmc::dynamic_library::MissingImport& missing) {
    // Delay loading is told of the first import only; later links in the chain all read "which
    // imports".
    std::string text = missing.delayLoaded ? "it delay-loads " : "it imports ";
    for (std::size_t i = 0; i < missing.through.size(); ++i) {
        text += (i == 0 ? "" : ", which imports ") + missing.through[i];
    }
    // No function name means that the last library of the chain is itself absent: "it imports
    // a.dll, which imports b.dll, which is missing".
    if (missing.function.empty()) {
        return text + ", which is missing";
    }
    text += "!" + missing.function;
    if (missing.forwardedTo.empty()) {
        return text + ", which is not exported";
    }
    // The forwarding library is the last of the chain, so the chain must hold at least one name
    // here. A full result reads "it imports a.dll!Open, which a.dll forwards to b.dll!Start, and
    // b.dll is missing".
    text += ", which " + missing.through.back() + " forwards to " + missing.forwardedTo + "!" +
            missing.forwardedFunction;
    return text + (missing.targetMissing ? ", and " + missing.forwardedTo + " is missing"
                                         : ", which is not exported");
}

} // namespace

std::string findingText(const nmc::dynamic_library::Finding& finding) {
    using Kind = nmc::dynamic_library::Finding::Kind;
    using Detail = nmc::dynamic_library::Finding::Detail;
    // Settled before the loader's error is worded, so a program gets this plain sentence without a
    // code.
    if (finding.kind == Kind::Program) {
        return finding.file + " could not be loaded: it is a program, not a library";
    }
    // The remaining kinds give the error text alone, without the file's name; only a file that was
    // not loaded goes on to the details.
    if (finding.kind != Kind::NotLoaded) {
        return errorText(finding);
    }
    std::string text = finding.file + " could not be loaded: " + errorText(finding);
    switch (finding.detail) {
    case Detail::None:
        break;
    case Detail::ImportMissing:
        // Without a traced import the general sentence stands in, so the reader still learns which
        // sort of fault it was.
        text += finding.imports ? "; " + importWords(*finding.imports)
                                : "; a library that it imports is missing";
        break;
    case Detail::ImportLacksFunction:
        text += finding.imports ? "; " + importWords(*finding.imports)
                                : "; a library that it imports lacks a function that it uses";
        break;
    case Detail::OtherWidth:
        // The library's width is inferred as the opposite of this build's: with 8-byte pointers
        // the panel is 64-bit, so the library is called 32-bit.
        text += "; it is a " + std::string(sizeof(void*) == 8 ? "32" : "64") + "-bit library";
        break;
    case Detail::OtherProcessor:
        text += "; it is built for another processor (" + finding.processor +
                "), for which there is no panel";
        break;
    }
    return text;
}

std::string placementAdvice(const std::string& fileName) {
    return "To use a controller, put its library " + fileName + " into the program's folder (" +
           isolated(nmc::dynamic_library::ownFolder()) + ") or into a folder on PATH.";
}

std::string remedy(Failure failure, const std::string& fileName) {
    const std::string bits = sizeof(void*) == 8 ? "64" : "32";
    const std::string otherBits = sizeof(void*) == 8 ? "32" : "64";
    switch (failure) {
    case Failure::NeedsMissing:
        // The last sentence refers to details below, so the caller must print the loader's reason
        // after this text.
        return "Put the DLLs that " + fileName +
               " needs beside it, in its own folder, as the library's maker says: they are looked "
               "for there, in the program's folder and in the Windows system folder only, and a "
               "DLL of the same name that the panel has loaded already, such as one of its own, "
               "is used in their place. The details below give the loader's reason.";
    case Failure::OtherArchitecture: {
        // A portable copy is replaced by the other architecture's zip, an installed panel by
        // its installer.
        const bool portable = !nmc::dynamic_library::portableFolder().empty();
        // The name carries no extension; the sentence adds .zip or .exe to it.
        const std::string other(product_names::kOtherPackageFileName);
        return "This panel is the " + bits + "-bit one, and a " + otherBits + "-bit " + fileName +
               " loads only into the " + otherBits + "-bit panel: " +
               (portable ? "use that one (its zip is " + other + ".zip)"
                         : "install that one (its installer is " + other + ".exe)") +
               " in place of this one, or get the " + bits + "-bit " + fileName +
               " from the library's maker.";
    }
    // Kinds that this platform's loader does not give: the file's place is what to mend.
    case Failure::Unreadable:
    case Failure::BrokenLink:
    case Failure::NotListed:
    case Failure::None:
    case Failure::NotFound:
    case Failure::NotALibrary:
    case Failure::NoEntryPoint:
    case Failure::Refused:
    case Failure::Damaged:
        break;
    }
    // Reached by each failure that has no advice of its own above.
    return placementAdvice(fileName);
}

std::string searchDescription(const nmc::dynamic_library::Searched& searched) {
    using Kind = nmc::dynamic_library::SearchedPlace::Kind;
    using Reading = nmc::dynamic_library::SearchedPlace::Reading;
    // Collected first and joined at the end, so the program's and system folders come out in the
    // fixed order of the sentence, wherever they stand in the list. PATH entries keep their order
    // in the list.
    std::string programFolder;
    std::string systemFolder;
    std::string folders;
    for (const nmc::dynamic_library::SearchedPlace& place : searched.places) {
        switch (place.kind) {
        case Kind::ProgramFolder:
            programFolder = isolated(place.folder);
            break;
        case Kind::SystemFolder:
            systemFolder = isolated(place.folder);
            break;
        case Kind::PathEntry:
            // The separator goes before every entry but the first: two entries give "A; B".
            folders += folders.empty() ? "" : "; ";
            switch (place.reading) {
            case Reading::NotSearched:
                folders +=
                    "\"" + isolated(place.writtenAs) + "\" (not a full path, so not searched)";
                break;
            case Reading::AsOtherFolder:
                // The folder really searched comes first, then PATH's own spelling of it, so that
                // the operator can find the entry.
                folders += isolated(place.folder) + " (named as " + isolated(place.writtenAs) + ")";
                break;
            case Reading::AsWritten:
            case Reading::WorkingFolder:
            case Reading::InWorkingFolder:
                folders += isolated(place.writtenAs);
                break;
            }
            break;
        case Kind::Named:
        case Kind::ListedLibraries:
        case Kind::DefaultFolder:
            break;
        }
    }
    return "the program's own folder (" + programFolder + "), then the Windows system folder (" +
           systemFolder + "), then the folders on PATH (" +
           (folders.empty() ? std::string("none") : folders) +
           "); the first folder that holds it decides; never the working folder";
}

} // namespace library_report_platform
