/*
 * Turns a failed binding of the controller library into text: a report in paragraphs for the
 * operator, or a shorter account for a log. Both are built from the same BindError, whose failure
 * picks the opening sentence and the remedy, while its finding and its record of the search go to
 * library_report_platform for wording that depends on the loader. No state is kept between calls,
 * so the functions can be used in any order. Each paragraph after the first brings its own blank
 * line in front, so one can be left out without leaving a gap.
 */
#include "library_report.h"

#include "dynamic_library.h"
#include "library_report_platform.h"
#include "product_names.h"

#include <filesystem>
#include <string_view>

namespace {

using Failure = nmc::dynamic_library::Failure;
using nmc::dynamic_library::isolated;

// The simulated panel as the operator finds it: its menu entry, the command behind it, and where
// the platform's desktop lists it.
using product_names::kSimulatedLauncher;
using product_names::kSimulatedMenu;
using product_names::kSimulatedMenuName;

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// NoEntryPoint leaves the switch for the last return, which therefore also answers a value that no
// case names. None shares the wording of NotFound, so an error without a recorded failure still
// opens with a full sentence.
std::string firstSentence(Failure failure) {
    switch (failure) {
    case Failure::NotFound:
    case Failure::None:
        return "The controller library is not installed, so the panel cannot reach the controller "
               "and will now close.";
    case Failure::NeedsMissing:
        return "The controller library is installed, but a library or function that it needs is "
               "missing, so the panel cannot load it and will now close.";
    case Failure::OtherArchitecture:
        return "The controller library that is installed is built for another architecture than "
               "this panel, so the panel cannot load it and will now close.";
    case Failure::NotALibrary:
        return "The file installed as the controller library is not a library, so the panel "
               "cannot load it and will now close.";
    case Failure::Refused:
        return "The controller library is installed, but the system refused to load it, so the "
               "panel will now close.";
    case Failure::Unreadable:
        return "The controller library is installed, but this user may not read it, so the panel "
               "cannot load it and will now close.";
    case Failure::BrokenLink:
        return "The file installed as the controller library is a symbolic link that cannot be "
               "followed, so the panel cannot load it and will now close.";
    case Failure::Damaged:
        return "The controller library that is installed is damaged, so the panel cannot load it "
               "and will now close.";
    case Failure::NotListed:
        return "The controller library is installed, but the system's loader has not listed it "
               "yet, so the panel cannot load it and will now close.";
    case Failure::NoEntryPoint:
        break;
    }
    return "The controller library that is installed lacks a function that the panel needs, so "
           "the panel will now close.";
}

// What the operator does about it: the same on every platform where only the library's maker can
// help; in the platform's terms where the platform's loader decides.
std::string remedyFor(Failure failure, const std::string& fileName) {
    namespace platform = library_report_platform;
    // The first four cases are worded here because their cure is the same everywhere: a proper
    // file from the library's maker. They point to the details below for the file or function, so
    // libraryReport() has to put the details after this text.
    switch (failure) {
    case Failure::NotALibrary:
        return "Replace the file named in the details below with the controller library " +
               fileName + " from the library's maker.";
    case Failure::NoEntryPoint:
        return "Install a version of " + fileName +
               " that provides the function named in the details below, as the library's maker "
               "supplies it.";
    case Failure::Refused:
        return "Check the file named in the details below, and install " + fileName +
               " again as the library's maker says.";
    case Failure::Damaged:
        return "Replace the damaged file named in the details below with a whole copy of the "
               "controller library " +
               fileName + " from the library's maker.";
    case Failure::None:
    case Failure::NotFound:
        return platform::placementAdvice(fileName);
    // For these the cure depends on how the platform's loader finds and opens files, so the
    // platform's own source supplies the sentence.
    case Failure::NeedsMissing:
    case Failure::OtherArchitecture:
    case Failure::Unreadable:
    case Failure::BrokenLink:
    case Failure::NotListed:
        return platform::remedy(failure, fileName);
    }
    // Every case above returns, so this serves only a value that none of them names.
    return platform::placementAdvice(fileName);
}

} // namespace

// The qualified name matters: a plain placementAdvice() here would find this function again and
// recurse without end.
std::string placementAdvice(const std::string& fileName) {
    return library_report_platform::placementAdvice(fileName);
}

// The check for an empty list must come first, since front() on an empty container is undefined.
std::string searchDescription(const nmc::dynamic_library::Searched& searched) {
    if (searched.places.empty()) {
        return {};
    }
    // The first place alone decides. If it is Named, the library was sought at one given place,
    // and the platform's text, which describes a search by bare name, would not apply.
    if (searched.places.front().kind == nmc::dynamic_library::SearchedPlace::Kind::Named) {
        return isolated(searched.places.front().folder) + " only, the place that the program names";
    }
    return library_report_platform::searchDescription(searched);
}

// Used by both bindFailure() and the details of libraryReport(), so the log and the report give
// the same reason in the same words.
std::string reasonOf(const nmc::BindError& error) {
    return library_report_platform::findingText(error.finding());
}

std::string bindFailure(const nmc::BindError& error) {
    std::string text = "The controller library \"" + error.library() +
                       "\" could not be used for \"" + error.entryPoint() +
                       "\": " + reasonOf(error);
    // With no places searchDescription() returns an empty string, and the sentence would end in
    // "looked for in ." with nothing named.
    if (!error.searched().places.empty()) {
        text += "\n\nIt was looked for in " + searchDescription(error.searched()) + ".";
    }
    return text;
}

std::string libraryReport(const nmc::BindError& error, bool simulatedPanel) {
    std::string text = firstSentence(error.failure());
    // The library by its file name alone: the program may have named it by a path.
    const std::string fileName = std::filesystem::path(error.library()).filename().string();
    // The simulated panel gets neither the remedy nor the hint about trying the simulated panel,
    // as it is that panel itself; only the first sentence and the details are shared with the
    // other branch.
    if (simulatedPanel) {
        // The simulated panel's library is its own, installed with it at the place it names.
        text += "\n\nThe simulated controller " + fileName +
                " is part of the panel's installation: install the panel again to restore it.";
    } else {
        // The remedy gets the bare name and the details keep the full one: for
        // "/opt/x/libnmclib.so" the advice speaks of libnmclib.so, while the last paragraph still
        // shows the whole path.
        text += "\n\n" + remedyFor(error.failure(), fileName);
        const std::string portable = nmc::dynamic_library::portableFolder();
        if (portable.empty()) {
            text += "\n\nTo try the panel without a controller, start " +
                    inQuotes(kSimulatedMenuName) + " from " + std::string(kSimulatedMenu) +
                    " (the program " + std::string(kSimulatedLauncher) + ").";
        } else {
            // A copy unpacked from the zip has no menu entries: its simulated panel lies beside it.
            text += "\n\nTo try the panel without a controller, start the simulated panel " +
                    isolated(portable + "\\" + std::string(kSimulatedLauncher)) +
                    " beside this one, which came with it.";
        }
    }
    // Only a library that could not be loaded gets the account of the search. When just the entry
    // point is lacking, the library itself was found, so where it was looked for explains nothing.
    if (error.libraryMissing()) {
        text += "\n\nDetails: " + inQuotes(isolated(error.library())) +
                " could not be loaded for " + inQuotes(error.entryPoint()) + ": " +
                reasonOf(error) + ". It was looked for in " + searchDescription(error.searched()) +
                ".";
    } else {
        text += "\n\nDetails: " + inQuotes(isolated(error.library())) + " has no entry point " +
                inQuotes(error.entryPoint()) + ": " + reasonOf(error) + ".";
    }
    return text;
}
