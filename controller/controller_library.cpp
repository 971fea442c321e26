/*
 * Loads the controller library and resolves its entry points on demand, and builds the error
 * thrown when either step fails. The inline calls come to bind() only while their slot is empty;
 * it opens the library if there is no handle yet and stores the address found. A failed load
 * leaves the handle null and a failed lookup leaves the slot null, so the next such call tries
 * again.
 */
#include "controller_library.h"

#include "dynamic_library.h"

#include <utility>

namespace nmc {

namespace {

// The facts alone, for whoever catches the error without knowing it: the operator's words are the
// report's (libraryReport()).
std::string facts(const std::string& library, const std::string& entryPoint,
                  const std::string& reason) {
    return library + ": " + entryPoint + ": " + reason;
}

} // namespace

// The base class is initialised first, so facts() reads the strings before they are moved into the
// members.
BindError::BindError(std::string library, std::string entryPoint, Failure failure,
                     dynamic_library::Finding finding, dynamic_library::Searched searched)
    : std::runtime_error(facts(library, entryPoint, finding.said)), m_library(std::move(library)),
      m_entryPoint(std::move(entryPoint)), m_failure(failure), m_finding(std::move(finding)),
      m_searched(std::move(searched)) {}

BindError::BindError(std::string library, std::string entryPoint, Failure failure, std::string said,
                     dynamic_library::Searched searched)
    : BindError(std::move(library), std::move(entryPoint), failure,
                dynamic_library::loaderSaid(std::move(said)), std::move(searched)) {}

RuntimeLibrary::RuntimeLibrary(std::string fileName) : m_fileName(std::move(fileName)) {}

std::string RuntimeLibrary::defaultFileName() {
    return dynamic_library::fileName("nmclib");
}

void RuntimeLibrary::restrictSearch() {
    dynamic_library::restrictSearch();
}

void* RuntimeLibrary::bind(Entry which) {
    const char* name = kEntryPointNames[static_cast<std::size_t>(which)];
    if (m_handle == nullptr) {
        // Loading runs the library's own constructors.
        dynamic_library::Found library = [this] {
            // Lives only until the lambda returns, so no call counts as in progress when an error
            // is thrown below.
            const LibraryCall loading;
            return dynamic_library::open(m_fileName);
        }();
        if (library.address == nullptr) {
            throw BindError(m_fileName, name, library.failure, std::move(library.finding),
                            library.searched ? std::move(*library.searched)
                                             : dynamic_library::searchedPlaces());
        }
        m_handle = library.address;
    }
    dynamic_library::Found entryPoint = dynamic_library::lookUp(m_handle, name);
    if (entryPoint.address == nullptr) {
        // call() makes its Returned object only after bind() succeeds, so the throw below would
        // otherwise skip the hook.
        if (m_returnHook != nullptr) {
            m_returnHook();
        }
        throw BindError(m_fileName, name, entryPoint.failure, std::move(entryPoint.finding));
    }
    ++m_lookups;
    m_entries[static_cast<std::size_t>(which)] = entryPoint.address;
    return entryPoint.address;
}

} // namespace nmc
