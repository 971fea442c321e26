// The run-time binding, against test libraries built beside this test: one that records every
// call, one per entry point that lacks it, and none at all.

#include "controller_library.h"
#include "dynamic_library.h"
#include "entry_point_calls.h"
#include "environment.h"
#include "fake_panel.h"
#include "procedures.h"
#include "recording_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using nmc::BindError;
using nmc::RuntimeLibrary;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::RecordingFile;
using testing_support::setEnvironment;
using testing_support::unsetEnvironment;

const std::string kRecordingLibrary = RECORDING_LIBRARY;
const std::string kPartialLibraryPrefix = PARTIAL_LIBRARY_PREFIX;
const std::string kLibrarySuffix = LIBRARY_SUFFIX;
const std::string kGarbageLibrary = GARBAGE_LIBRARY;
const std::string kStaticStatePrefix = STATIC_STATE_PREFIX;

using BindingTest = RecordingFile;

TEST_F(BindingTest, PassesEveryArgumentWithItsFullWidthAndReturnsTheResults) {
    setEnvironment("NMCLIB_MODULE_TYPE", "255");
    setEnvironment("NMCLIB_POSITION", "-2147483648");
    RuntimeLibrary library(kRecordingLibrary);

    library.NmcInit("COM4:", 19200);
    EXPECT_EQ(library.NmcGetModType(1), 255);
    library.ServoSetGain(1, 100, 1000, -32768, 32767, 255, 0, 2000, 1, 120);
    library.ServoStopMotor(1, 5);
    library.ServoSetPhase(1, 15, 9);
    library.ServoLoadTraj(1, 151, std::numeric_limits<std::int32_t>::min(), 100000,
                          std::numeric_limits<std::int32_t>::max(), 0);
    library.NmcReadStatus(1, 1);
    EXPECT_EQ(library.ServoGetPos(1), std::numeric_limits<std::int32_t>::min());
    library.NmcShutdown();

    EXPECT_THAT(recorded(), ElementsAre("NmcInit COM4: 19200", "NmcGetModType 1",
                                        "ServoSetGain 1 100 1000 -32768 32767 255 0 2000 1 120",
                                        "ServoStopMotor 1 5", "ServoSetPhase 1 15 9",
                                        "ServoLoadTraj 1 151 -2147483648 100000 2147483647 0",
                                        "NmcReadStatus 1 1", "ServoGetPos 1", "NmcShutdown"));
}

TEST_F(BindingTest, GivesTheLibraryACopyOfThePortNameThatItMayOverwrite) {
    RuntimeLibrary library(kRecordingLibrary);
    const std::string port = "COM1:";
    library.NmcInit(port, 19200);
    library.NmcInit(port, 19200);

    EXPECT_EQ(port, "COM1:");
    EXPECT_THAT(recorded(), ElementsAre("NmcInit COM1: 19200", "NmcInit COM1: 19200"));
}

TEST_F(BindingTest, LoadsNothingUntilTheFirstCallAndLooksUpEachEntryPointOnce) {
    RuntimeLibrary library(kRecordingLibrary);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.lookups(), 0U);

    for (int i = 0; i < 3; ++i) {
        library.ServoGetPos(1);
    }
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.lookups(), 1U);

    library.NmcShutdown();
    library.ServoGetPos(1);
    EXPECT_EQ(library.lookups(), 2U);
}

TEST_F(BindingTest, FindsTheLibraryByItsBareNameThroughTheLoaderSearch) {
    // The test runs with the recording library's folder on the loader's search path. A process
    // that has already loaded a library of that name is handed that one again; the loader_*
    // cases check the search itself, each in a fresh process.
    RuntimeLibrary library;
    EXPECT_EQ(library.fileName(),
              std::string(kLibrarySuffix == ".dll" ? "" : "lib") + "nmclib" + kLibrarySuffix);
    library.NmcShutdown();
    EXPECT_THAT(recorded(), ElementsAre("NmcShutdown"));
}

TEST_F(BindingTest, AMissingLibraryFailsTheCallWithTheLibraryEntryPointReasonAndSearch) {
    const std::string name = "nmclib-that-is-not-installed" + kLibrarySuffix;
    RuntimeLibrary library(name);
    try {
        library.NmcShutdown();
        FAIL() << "NmcShutdown did not fail";
    } catch (const BindError& error) {
        EXPECT_EQ(error.library(), name);
        EXPECT_EQ(error.entryPoint(), "NmcShutdown");
        EXPECT_TRUE(error.libraryMissing());
        EXPECT_FALSE(error.reason().empty());
        EXPECT_THAT(error.reason(), ::testing::Not(::testing::EndsWith("\n")));
        EXPECT_THAT(error.what(), HasSubstr(name));
        EXPECT_THAT(error.what(), HasSubstr("NmcShutdown"));
        EXPECT_THAT(error.what(), HasSubstr(error.reason()));
    }
    EXPECT_FALSE(library.isLoaded());
}

TEST_F(BindingTest, ReadsOnlyTheBitsOfTheDeclaredResultWhateverTheLibraryLeavesAbove) {
    RuntimeLibrary library(kGarbageLibrary);
    EXPECT_EQ(library.NmcGetModType(1), 7);
    EXPECT_EQ(library.ServoGetPos(1), std::numeric_limits<std::int32_t>::min());
}

// A calling convention that differs between the binding and the library (say, stdcall on one side
// and cdecl on the other on 32-bit Windows) leaves the stack off by the arguments' size at every
// call. A long run of calls in one function turns that into wrong values or, drifting the other
// way, into more stack than a thread has (8 MB here against Windows' default of 1 MB).
TEST(BindingCallingConventionTest, ManyCallsInARowKeepTheCallersStateIntact) {
    constexpr std::int32_t kCalls = 100000;
    unsetEnvironment("NMCLIB_RECORD");
    setEnvironment("NMCLIB_POSITION", "-123456");
    RuntimeLibrary library(kRecordingLibrary);
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < kCalls; ++i) {
        library.ServoSetGain(1, 100, 1000, 0, 0, 255, 0, 2000, 1, 120);
        library.ServoLoadTraj(1, 151, i, 100000, 100, 0);
        sum += library.ServoGetPos(1) + i;
    }
    unsetEnvironment("NMCLIB_POSITION");
    EXPECT_EQ(sum, std::int64_t{kCalls} * -123456 + std::int64_t{kCalls - 1} * kCalls / 2);
}

class MissingEntryPointTest : public RecordingFile,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(MissingEntryPointTest, OnlyTheCallThatNeedsItFailsAndNothingIsSent) {
    const std::string& missing = GetParam();
    const std::string path = kPartialLibraryPrefix + missing + kLibrarySuffix;
    RuntimeLibrary library(path);

    std::vector<std::string> expected;
    for (const auto& entry : testing_support::entryPointCalls()) {
        if (entry.name == missing) {
            try {
                entry.call(library);
                ADD_FAILURE() << entry.name << " did not fail";
            } catch (const BindError& error) {
                EXPECT_EQ(error.entryPoint(), missing);
                EXPECT_EQ(error.library(), path);
                EXPECT_FALSE(error.libraryMissing());
                EXPECT_THAT(error.what(), HasSubstr(missing));
            }
        } else {
            entry.call(library);
            expected.push_back(entry.line);
        }
    }
    EXPECT_EQ(recorded(), expected);
}

INSTANTIATE_TEST_SUITE_P(EachEntryPoint, MissingEntryPointTest,
                         ::testing::ValuesIn(std::vector<std::string>(nmc::kEntryPointNames.begin(),
                                                                      nmc::kEntryPointNames.end())),
                         [](const auto& row) { return row.param; });

TEST_F(BindingTest, AFailedLookupIsTriedAgainAtTheNextCall) {
    RuntimeLibrary library(kPartialLibraryPrefix + "ServoGetPos" + kLibrarySuffix);
    EXPECT_THROW(library.ServoGetPos(1), BindError);
    EXPECT_THROW(library.ServoGetPos(1), BindError);
    EXPECT_EQ(library.lookups(), 0U);
    EXPECT_THAT(recorded(), IsEmpty());
}

// The return hook, which the program uses to register its exit handler after the library's
// static destructors: it runs after every call that has returned, so after the state of a C++
// library is built, at its load, in its first call or in a later one; it runs too when a loaded
// library lacks the entry point asked for, and never for a library that could not be loaded.
struct ReturnCase {
    std::string name;
    std::string library;
    std::vector<std::string> expected;
};

void PrintTo(const ReturnCase& c, std::ostream* out) {
    *out << c.name;
}

// Writes its line into the record that the test libraries write theirs into.
void recordReturn() {
    const char* path = std::getenv("NMCLIB_RECORD");
    std::ofstream(path, std::ios::app) << "returned\n";
}

class ReturnHookTest : public RecordingFile, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnHookTest, RunsAfterEveryCallOnceItHasReturned) {
    const ReturnCase& c = GetParam();
    RuntimeLibrary library(c.library + kLibrarySuffix);
    library.setReturnHook(recordReturn);
    for (int i = 0; i < 2; ++i) {
        try {
            library.NmcInit("COM2:", 19200);
        } catch (const BindError&) {
            // The library lacks NmcInit or could not be loaded; the record shows which.
        }
    }
    try {
        library.NmcGetModType(1);
        library.ServoSetGain(1, 100, 1000, 0, 0, 255, 0, 2000, 1, 0);
    } catch (const BindError&) {
        // As above.
    }
    EXPECT_EQ(recorded(), c.expected);
}

const std::string kInit = "NmcInit COM2: 19200";
const std::string kGains = "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0";

INSTANTIATE_TEST_SUITE_P(
    Libraries, ReturnHookTest,
    ::testing::Values(ReturnCase{"StateBuiltAtLoad",
                                 kStaticStatePrefix + "at_load",
                                 {"state built", kInit, "returned", kInit, "returned",
                                  "NmcGetModType 1", "returned", kGains, "returned"}},
                      ReturnCase{"StateBuiltByTheFirstCall",
                                 kStaticStatePrefix + "at_first_call",
                                 {kInit, "state built", "returned", kInit, "returned",
                                  "NmcGetModType 1", "returned", kGains, "returned"}},
                      ReturnCase{"StateBuiltByALaterCall",
                                 kStaticStatePrefix + "at_later_call",
                                 {kInit, "returned", kInit, "returned", "NmcGetModType 1",
                                  "returned", kGains, "state built", "returned"}},
                      ReturnCase{"FirstEntryPointMissing",
                                 kPartialLibraryPrefix + "NmcInit",
                                 {"returned", "returned", "NmcGetModType 1", "returned", kGains,
                                  "returned"}},
                      ReturnCase{"LibraryMissing", "nmclib-that-is-not-installed", {}}),
    [](const auto& row) { return row.param.name; });

class UnexpectedModuleTypeTest : public RecordingFile,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(UnexpectedModuleTypeTest, StartUpReportsTheModuleAndChangesNothing) {
    setEnvironment("NMCLIB_MODULE_TYPE", GetParam());
    RuntimeLibrary library(kRecordingLibrary);
    testing_support::FakePanel panel;
    panel.comPorts[0] = true;
    panel.driveTypes[0] = true;
    std::int16_t driveType = 0;

    nmc::InitControllers(panel, library, driveType);

    EXPECT_THAT(panel.messages, ElementsAre(nmc::message::kNotServoBoard));
    EXPECT_THAT(panel.changes, IsEmpty());
    EXPECT_THAT(recorded(), ElementsAre("NmcInit COM1: 19200", "NmcGetModType 1"));
}

INSTANTIATE_TEST_SUITE_P(Codes, UnexpectedModuleTypeTest, ::testing::Values("1", "2", "255"));

} // namespace
