#include "library_report_platform.h"

namespace library_report_platform {

using Failure = nmc::dynamic_library::Failure;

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

std::string searchDescription(const nmc::dynamic_library::Searched& searched) {
    using nmc::dynamic_library::isolated;
    using Kind = nmc::dynamic_library::SearchedPlace::Kind;
    using Reading = nmc::dynamic_library::SearchedPlace::Reading;
    std::string path;
    std::string defaults;
    bool listed = false;
    for (const nmc::dynamic_library::SearchedPlace& place : searched.places) {
        const std::string& entry = place.writtenAs;
        switch (place.kind) {
        case Kind::PathEntry:
            path += path.empty() ? "" : "; ";
            switch (place.reading) {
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
        case Kind::ListedLibraries:
            listed = true;
            break;
        case Kind::DefaultFolder:
            defaults += (defaults.empty() ? "" : ", ") + isolated(place.folder);
            break;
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
    if (searched.stopped && searched.places.back().kind == Kind::ListedLibraries) {
        return text + ", where the search stopped at the first of them that could not be used and "
                      "went no further";
    }
    return text + ", then the system's default library folders" +
           (defaults.empty() ? std::string() : " (" + defaults + ")") +
           ", as the system's loader searches them for every library of the program";
}

} // namespace library_report_platform
