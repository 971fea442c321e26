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
               fileName + ".1, is listed by that name only: keep it under that name and add a link " +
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

} // namespace library_report_platform
