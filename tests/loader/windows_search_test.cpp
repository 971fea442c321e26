// What the Windows loader unit asks of the system for the process's library search, read from its
// calls: Wine searches the folders added with AddDllDirectory after System32, where Windows
// documents them before it, so the order that Windows would use cannot be watched under Wine. The
// process's search is the program's folder and System32; the one folder added is that of the
// controller library that was chosen, and only once it is loaded.

#include "dynamic_library.h"
#include "dynamic_library_windows.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace loader = nmc::dynamic_library;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::wstring wide(const std::string& text) {
    return {text.begin(), text.end()};
}

constexpr std::uint32_t kProcessSearch =
    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// A folder as PATH may name it, with forward slashes, which LoadLibraryExW and AddDllDirectory
// do not take.
std::string withForwardSlashes(std::string folder) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

TEST(WindowsLibrarySearch, AddsNoFolderOnPathAndOnlyTheChosenLibrarysOwnFolder) {
    // The recording library is in the second folder on PATH, written with forward slashes; a
    // helper library in the third.
    const std::wstring path =
        wide(std::string(EMPTY_FOLDER) + ";" + withForwardSlashes(RECORDING_FOLDER) + ";" +
             HELPER_FOLDER + ";" + IMPORTING_FOLDER);
    ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", path.c_str()));
    loader::restrictSearch();
    const loader::windows::SearchRequests& requests = loader::windows::searchRequests();
    EXPECT_EQ(requests.processFlags, kProcessSearch);
    EXPECT_THAT(requests.addedFolders, IsEmpty());

    // A library that cannot be loaded leaves the process's search as it was.
    const loader::Found unloadable = loader::open(IMPORTING_LIBRARY);
    EXPECT_EQ(unloadable.address, nullptr);
    EXPECT_EQ(unloadable.failure, loader::Failure::NeedsMissing);
    EXPECT_EQ(requests.processFlags, kProcessSearch);
    EXPECT_THAT(requests.addedFolders, IsEmpty());

    // The library found on PATH is loaded by its full path, with what it imports looked for in
    // its own folder and then in the process's search; its folder, and no other, joins the
    // process's search for what it loads itself once it runs, in full with backslashes.
    const loader::Found library = loader::open("nmclib.dll");
    ASSERT_NE(library.address, nullptr) << library.finding.said;
    EXPECT_EQ(requests.loadFlags,
              std::uint32_t{LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS});
    EXPECT_THAT(requests.addedFolders, ElementsAre(wide(RECORDING_FOLDER)));
    EXPECT_EQ(requests.processFlags, kProcessSearch | LOAD_LIBRARY_SEARCH_USER_DIRS);
}

// A library whose own DLL imports a function that is not exported is refused at every attempt, not
// only at the first, when that DLL is loaded already.
TEST(WindowsLibrarySearch, RefusesALibraryWithAnUnboundImportAgainAtTheNextAttempt) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const loader::Found library = loader::open(INDIRECT_LIBRARY);
        EXPECT_EQ(library.address, nullptr);
        EXPECT_EQ(library.failure, loader::Failure::NeedsMissing);
        EXPECT_EQ(library.finding.detail, loader::Finding::Detail::ImportLacksFunction);
        ASSERT_TRUE(library.finding.imports.has_value());
        EXPECT_THAT(library.finding.imports->through, ElementsAre("dep2.dll", "dep.dll"));
        EXPECT_EQ(library.finding.imports->function, "nmclib_test_later_function");
    }
}

} // namespace
