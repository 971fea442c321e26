#pragma once

#include "dynamic_library.h"

#include <string>

// The report's words that differ between platforms, where the platform's loader decides what the
// operator does. One source file per platform implements them; CMake picks it.
namespace library_report_platform {

// What an operator does to put a library of that file name where the platform's search finds it,
// as one sentence.
std::string placementAdvice(const std::string& fileName);

// What an operator does about a library of that file name that failed in a way whose remedy is
// the platform's own: a library that it needs is missing, it is of the other architecture, it may
// not be read, it is a link that leads nowhere, the loader's list does not name it.
std::string remedy(nmc::dynamic_library::Failure failure, const std::string& fileName);

// What was found, with the loader's own words, in the platform's terms: the end of the details
// sentence that names the library and the entry point.
std::string findingText(const nmc::dynamic_library::Finding& finding);

// The search for a library by its bare name, in the platform's terms.
std::string searchDescription(const nmc::dynamic_library::Searched& searched);

} // namespace library_report_platform
