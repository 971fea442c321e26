#pragma once

#include "controller_library.h"

#include <string>

// The operator's report of a controller library that cannot be bound, in paragraphs: one plain
// sentence on what happened and that the panel closes, what to do about it on this platform, how
// to try the panel without a controller (left out when the simulated panel reports), and last the
// names and the loader's own words, for whoever supports the operator.
// simulatedPanel: the simulated panel reports, which opens the simulated controller by its place.
std::string libraryReport(const nmc::BindError& error, bool simulatedPanel = false);

// What an operator does to put a library of that file name where the platform's search finds it,
// as one sentence in the platform's terms: the remedy of a library that is not found.
std::string placementAdvice(const std::string& fileName);

// What was found and the loader's own words, as the details and bindFailure() give them after the
// library and the entry point.
std::string reasonOf(const nmc::BindError& error);

// The failure in a paragraph or two for a log: the library, the entry point, the loader's reason,
// and where a library that could not be loaded was looked for.
std::string bindFailure(const nmc::BindError& error);

// Where a library was looked for, in the platform's terms and in the order of the search, as the
// report says it after "It was looked for in"; empty where nothing was searched.
std::string searchDescription(const nmc::dynamic_library::Searched& searched);
