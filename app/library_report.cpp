#include "library_report.h"

#include "dynamic_library.h"

#include <filesystem>
#include <string_view>

namespace {

// The simulated panel as the operator finds it: its menu entry, and the command behind it.
constexpr std::string_view kSimulatedMenuName = KESTRAVO_SIMULATED_MENU_NAME;
constexpr std::string_view kSimulatedLauncher = KESTRAVO_SIMULATED_LAUNCHER;

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace

std::string libraryReport(const nmc::BindError& error) {
    std::string text;
    if (error.libraryMissing()) {
        text = "The controller library is not installed, so the panel cannot reach the "
               "controller and will now close.";
    } else {
        text = "The controller library that is installed lacks a function that the panel needs, "
               "so the panel will now close.";
    }
    // Where the library goes, by its file name alone: the program may have named it by a path.
    const std::string fileName = std::filesystem::path(error.library()).filename().string();
    text += "\n\n" + nmc::dynamic_library::placementAdvice(fileName);
    text += "\n\nTo try the panel without a controller, start " + inQuotes(kSimulatedMenuName) +
            " from the applications menu (the program " + std::string(kSimulatedLauncher) + ").";
    if (error.libraryMissing()) {
        text += "\n\nDetails: " + inQuotes(error.library()) + " could not be loaded for " +
                inQuotes(error.entryPoint()) + ": " + error.reason() + ". It was looked for in " +
                error.searchedIn() + ".";
    } else {
        text += "\n\nDetails: " + inQuotes(error.library()) + " has no entry point " +
                inQuotes(error.entryPoint()) + ": " + error.reason() + ".";
    }
    return text;
}
