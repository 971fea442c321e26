// Every library of ours in the controller library's place exports each entry point of the list
// under its exact name and answers it: the simulated controller and the recording test library
// through the real binding, each entry point looked up on its own, and the in-process recording
// library that the procedures' and the window's tests use. The calls come from the list itself,
// so an entry point added to it is covered here without being named.

#include "controller_library.h"
#include "entry_point_calls.h"
#include "environment.h"
#include "recording_file.h"
#include "recording_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::entryPointCalls;
using testing_support::RecordingFile;
using testing_support::setEnvironment;

constexpr std::int32_t kModuleType = 7;
constexpr std::int32_t kPosition = -5;

// The result that an entry point may give, as a closed range.
struct Answer {
    std::int64_t lowest;
    std::int64_t highest;
};

struct LibraryCase {
    std::string name;
    // Null for the in-process recording library; else the file that the binding loads.
    const char* file;
    // The answers of the entry points that give one; every such entry point must be listed.
    std::map<std::string, Answer> answers;
    // Whether the library writes a line per call into NMCLIB_RECORD's file.
    bool records;
};

void PrintTo(const LibraryCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryPointsTest : public RecordingFile, public ::testing::WithParamInterface<LibraryCase> {
protected:
    void SetUp() override {
        RecordingFile::SetUp();
        setEnvironment("NMCLIB_MODULE_TYPE", std::to_string(kModuleType));
        setEnvironment("NMCLIB_POSITION", std::to_string(kPosition));
    }
};

TEST_P(EntryPointsTest, EachEntryPointIsExportedAndAnswered) {
    const LibraryCase& c = GetParam();
    testing_support::RecordingLibrary inProcess;
    inProcess.moduleType = kModuleType;
    inProcess.position = kPosition;
    std::optional<nmc::RuntimeLibrary> runtime;
    if (c.file != nullptr) {
        runtime.emplace(c.file);
    }
    nmc::ControllerLibrary& library =
        runtime ? static_cast<nmc::ControllerLibrary&>(*runtime) : inProcess;

    std::vector<std::string> lines;
    for (const auto& entry : entryPointCalls()) {
        SCOPED_TRACE(entry.name);
        const std::size_t before = runtime ? runtime->lookups() : 0;
        std::optional<std::int64_t> result;
        try {
            result = entry.call(library);
        } catch (const nmc::BindError& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        if (runtime) {
            EXPECT_EQ(runtime->lookups(), before + 1) << "not looked up by its own name";
        }
        const auto answer = c.answers.find(entry.name);
        if (result) {
            ASSERT_NE(answer, c.answers.end()) << "gives a result that the case does not expect";
            EXPECT_GE(*result, answer->second.lowest);
            EXPECT_LE(*result, answer->second.highest);
        } else {
            EXPECT_EQ(answer, c.answers.end()) << "was expected to give a result";
        }
        lines.push_back(entry.line);
    }
    if (c.records) {
        EXPECT_EQ(recorded(), lines);
    } else if (c.file == nullptr) {
        EXPECT_EQ(inProcess.calls, lines);
    }
}

const std::map<std::string, Answer> kRecordingAnswers{
    {"NmcInit", {0, 0}},
    {"NmcGetModType", {kModuleType, kModuleType}},
    {"ServoGetPos", {kPosition, kPosition}},
};

INSTANTIATE_TEST_SUITE_P(
    Libraries, EntryPointsTest,
    ::testing::Values(
        // One servo module at address 1, which the list's calls address; its position is where the
        // move that ServoLoadTraj began (from 0 towards 3) has got to.
        LibraryCase{"Simulated",
                    SIMULATED_LIBRARY,
                    {{"NmcInit", {1, 1}}, {"NmcGetModType", {0, 0}}, {"ServoGetPos", {0, 3}}},
                    false},
        LibraryCase{"Recording", RECORDING_LIBRARY, kRecordingAnswers, true},
        LibraryCase{"RecordingInProcess", nullptr, kRecordingAnswers, false}),
    [](const auto& row) { return row.param.name; });

} // namespace
