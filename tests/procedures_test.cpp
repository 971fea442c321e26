// The procedures behind the buttons, against a recording library and a fake window.

#include "fake_panel.h"
#include "procedures.h"
#include "recording_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakePanel;
using testing_support::RecordingLibrary;
using Lines = std::vector<std::string>;

namespace message = nmc::message;

// The expected change log of one successful start-up, in the order the procedure must make the
// changes: vectors are compared element by element, so swapping two entries fails a test just as a
// missing one does.
const Lines kStartUpSucceeded{"disable InitControllersBtn", "enable SetMotorGainsBtn",
                              "enable ReadPositionBtn"};
// The log for a servo that was enabled, shared by the brush path, the accepted phase values and
// the press that follows a rejected one.
const Lines kServoEnabled{"disable EnableServoBtn", "enable Move2000Btn", "enable Move0Btn"};

// --- Start-up ------------------------------------------------------------------------------------

struct StartUpCase {
    // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char* name;
    // An index from 0, so 2 leads to "COM3:" in the expected call. With nullopt the whole group
    // stays unselected.
    std::optional<int> port;      // selected ComPortRB element
    std::optional<int> driveType; // selected DriveTypeRB element
    std::uint8_t moduleType;
    Lines calls;
    Lines messages;
    // The value can change even when start-up is refused: Com3NoDriveType expects -1, whereas the
    // rows without a port expect 7 because the procedure stops before it looks at the drive type.
    std::int16_t driveTypeAfter; // DriveType starts at 7, so "unchanged" shows
    Lines changes;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of StartUpCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const StartUpCase& c, std::ostream* out) {
    *out << c.name;
}

class StartUpTest : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUpTest, ChecksTheChoicesOpensTheNetworkAndAcceptsOnlyModuleTypeZero) {
    const StartUpCase& c = GetParam();
    FakePanel panel;
    RecordingLibrary library;
    library.moduleType = c.moduleType;
    if (c.port) {
        panel.comPorts.at(static_cast<std::size_t>(*c.port)) = true;
    }
    if (c.driveType) {
        panel.driveTypes.at(static_cast<std::size_t>(*c.driveType)) = true;
    }
    // 7 differs from all the values that the procedure stores in these rows (-1, 0 and 1), so a
    // stray write cannot pass unnoticed.
    std::int16_t driveType = 7;

    nmc::InitControllers(panel, library, driveType);

    // The comparison is exact, so the rows with an empty list also prove that the library is not
    // touched until both a port and a drive type are selected.
    EXPECT_EQ(library.calls, c.calls);
    EXPECT_EQ(panel.messages, c.messages);
    EXPECT_EQ(driveType, c.driveTypeAfter);
    EXPECT_EQ(panel.changes, c.changes);
}

const std::string kNotServo(message::kNotServoBoard);
// Selected element 1 gives "COM2:", and the module type is then asked of address 1. The rows that
// differ only in the module type returned share this list, because the refusal comes after both
// calls.
const Lines kCom2Calls{"NmcInit COM2: 19200", "NmcGetModType 1"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, StartUpTest, ::testing::Values(
    StartUpCase{"NoPortNoDriveType", std::nullopt, std::nullopt, 0, {}, {std::string(message::kSelectComPort)}, 7, {}},
    StartUpCase{"NoPortWithDriveType", std::nullopt, 1, 0, {}, {std::string(message::kSelectComPort)}, 7, {}},
    StartUpCase{"Com3NoDriveType", 2, std::nullopt, 0, {}, {std::string(message::kSelectDriveType)}, -1, {}},
    StartUpCase{"Com1Brush", 0, 0, 0, {"NmcInit COM1: 19200", "NmcGetModType 1"}, {}, 0, kStartUpSucceeded},
    StartUpCase{"Com2SsDrive", 1, 1, 0, kCom2Calls, {}, 1, kStartUpSucceeded},
    StartUpCase{"Com3Brush", 2, 0, 0, {"NmcInit COM3: 19200", "NmcGetModType 1"}, {}, 0, kStartUpSucceeded},
    StartUpCase{"Com4SsDrive", 3, 1, 0, {"NmcInit COM4: 19200", "NmcGetModType 1"}, {}, 1, kStartUpSucceeded},
    StartUpCase{"ModuleType1", 1, 1, 1, kCom2Calls, {kNotServo}, 1, {}},
    StartUpCase{"ModuleType2", 1, 0, 2, kCom2Calls, {kNotServo}, 0, {}},
    StartUpCase{"ModuleType255", 1, 1, 255, kCom2Calls, {kNotServo}, 1, {}}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST(StartUp, APressAfterAModuleFailureStartsAgainOnTheNewPortWithoutShutdown) {
    // The panel and the library live through both presses, so their logs accumulate and the checks
    // at the end cover the whole sequence.
    FakePanel panel;
    RecordingLibrary library;
    std::int16_t driveType = 0;
    panel.comPorts[0] = true;
    panel.driveTypes[1] = true;
    library.moduleType = 2;
    nmc::InitControllers(panel, library, driveType);

    // Replaces the whole group, which also clears COM1. Left selected, COM1 would win again, since
    // the lowest selected index counts.
    panel.comPorts = {false, false, true, false};
    library.moduleType = 0;
    nmc::InitControllers(panel, library, driveType);

    // The list must match in full, so a call of any other kind between the two attempts would fail
    // here.
    EXPECT_THAT(library.calls, ElementsAre("NmcInit COM1: 19200", "NmcGetModType 1",
                                           "NmcInit COM3: 19200", "NmcGetModType 1"));
    EXPECT_THAT(panel.messages, ElementsAre(message::kNotServoBoard));
    // Equal to the log of a single success, which shows that the failed press changed no button.
    EXPECT_EQ(panel.changes, kStartUpSucceeded);
}

TEST(StartUp, TheFirstSelectedElementOfEachGroupCounts) {
    // The window never selects two at once; the procedure still reads the groups in index order.
    FakePanel panel;
    RecordingLibrary library;
    std::int16_t driveType = 7;
    panel.comPorts = {false, true, true, true};
    panel.driveTypes = {true, true};
    nmc::InitControllers(panel, library, driveType);
    // Element 0 is off and 1 to 3 are on, so index 1 decides and COM2 is opened. Both drive types
    // are on, so index 0 gives drive type 0.
    EXPECT_EQ(library.calls.front(), "NmcInit COM2: 19200");
    EXPECT_EQ(driveType, 0);
}

// --- Motor set-up --------------------------------------------------------------------------------

TEST(SetMotorGains, SendsTheFixedGainsWithTheLastOneFollowingTheDriveType) {
    // Only the first pair spells out its type: the list's element type is deduced from it, and the
    // braced pair after it converts to that type.
    for (const auto& [driveType, line] :
         {std::pair<std::int16_t, const char*>{0, "ServoSetGain 1 100 1000 0 0 255 0 2000 1 0"},
          {1, "ServoSetGain 1 100 1000 0 0 255 0 2000 1 120"}}) {
        SCOPED_TRACE(driveType);
        // New fakes for each drive type, as the exact match on one call would fail if the previous
        // round's call were still recorded.
        FakePanel panel;
        RecordingLibrary library;
        nmc::SetMotorGains(panel, library, driveType);
        EXPECT_THAT(library.calls, ElementsAre(line));
        EXPECT_THAT(panel.changes,
                    ElementsAre("disable SetMotorGainsBtn", "enable EnableServoBtn"));
        EXPECT_THAT(panel.messages, IsEmpty());
    }
}

TEST(EnableServo, BrushTypeSendsBothStopBytesAndNeverReadsTheBoxes) {
    FakePanel panel;
    RecordingLibrary library;
    // With drive type 1 this Adv text is refused (see the row NotAByte300), so success here shows
    // that the brush path skips the check.
    panel.advText = "300";
    panel.phText = "abc";
    nmc::EnableServo(panel, library, 0);

    EXPECT_THAT(library.calls, ElementsAre("ServoStopMotor 1 1", "ServoStopMotor 1 5"));
    EXPECT_EQ(panel.changes, kServoEnabled);
    EXPECT_THAT(panel.messages, IsEmpty());
    EXPECT_THAT(panel.reads, IsEmpty());
}

// One pair of box texts and its outcome. A row sets either phaseCall or message, never both: the
// test branches on phaseCall and expects the message only where that is absent.
struct PhaseCase {
    const char* name;
    std::string adv;
    std::string ph;
    std::optional<std::string> phaseCall; // the ServoSetPhase line when accepted
    // A view does not own its characters, so rows must use text that outlives them, such as the
    // message constants.
    std::string_view message;             // empty when accepted
};

void PrintTo(const PhaseCase& c, std::ostream* out) {
    *out << c.name;
}

// Instantiated twice, with the prefixes Adv and Ph, which is why both tables can have rows named
// Empty or Zero.
class PhaseInputTest : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseInputTest, SsDriveChecksAdvThenPh) {
    const PhaseCase& c = GetParam();
    FakePanel panel;
    RecordingLibrary library;
    panel.advText = c.adv;
    panel.phText = c.ph;
    // Drive type 1 takes the path that reads the boxes; type 0 would ignore both texts.
    nmc::EnableServo(panel, library, 1);

    if (c.phaseCall) {
        // The order matters as much as the content: the phase call has to come between the two
        // stop bytes.
        EXPECT_THAT(library.calls,
                    ElementsAre("ServoStopMotor 1 1", *c.phaseCall, "ServoStopMotor 1 5"));
        EXPECT_EQ(panel.changes, kServoEnabled);
        EXPECT_THAT(panel.messages, IsEmpty());
    } else {
        // The first stop byte has gone; nothing after the check is sent and nothing changes.
        EXPECT_THAT(library.calls, ElementsAre("ServoStopMotor 1 1"));
        EXPECT_THAT(panel.changes, IsEmpty());
        EXPECT_THAT(panel.messages, ElementsAre(c.message));
        // The message names the box that holds the value to correct.
        EXPECT_THAT(panel.messagesAbout,
                    ElementsAre(c.message == message::kAdvOutOfRange ? nmc::TextBox::AdvTB
                                                                     : nmc::TextBox::PhTB));
    }
    // Adv is checked first and its failure ends the procedure. The row BothInvalid depends on
    // this: with Adv "0" and Ph empty, only the Adv message appears.
    if (c.message == message::kAdvOutOfRange) {
        EXPECT_EQ(panel.reads[nmc::TextBox::PhTB], 0) << "the Ph box was read";
    }
}

// The Adv rows accept 1 to 15 after rounding, with halves going to the even neighbour: 0.5 becomes
// 0 and is refused, 0.6 becomes 1, 14.5 becomes 14, and 15.5 becomes 16 and is refused. Ph stays
// at a valid 5 except in BothInvalid, so that Adv alone decides.
const auto kAdv = message::kAdvOutOfRange;
const auto kPh = message::kPhOutOfRange;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Adv, PhaseInputTest, ::testing::Values(
    PhaseCase{"Empty", "", "5", std::nullopt, kAdv},
    PhaseCase{"SpacesOnly", "   ", "5", std::nullopt, kAdv},
    PhaseCase{"Zero", "0", "5", std::nullopt, kAdv},
    PhaseCase{"HalfRoundsToZero", "0.5", "5", std::nullopt, kAdv},
    PhaseCase{"ZeroPointSix", "0.6", "5", "ServoSetPhase 1 1 5", {}},
    PhaseCase{"One", "1", "5", "ServoSetPhase 1 1 5", {}},
    PhaseCase{"FourteenPointFive", "14.5", "5", "ServoSetPhase 1 14 5", {}},
    PhaseCase{"Fifteen", "15", "5", "ServoSetPhase 1 15 5", {}},
    PhaseCase{"FifteenPointFive", "15.5", "5", std::nullopt, kAdv},
    PhaseCase{"Sixteen", "16", "5", std::nullopt, kAdv},
    PhaseCase{"TwoFiftyFive", "255", "5", std::nullopt, kAdv},
    PhaseCase{"Letters", "abc", "5", std::nullopt, kAdv},
    PhaseCase{"BlankBetweenDigits", "1 2", "5", "ServoSetPhase 1 12 5", {}},
    PhaseCase{"NotAByteMinusOne", "-1", "5", std::nullopt, kAdv},
    PhaseCase{"NotAByte256", "256", "5", std::nullopt, kAdv},
    PhaseCase{"NotAByte300", "300", "5", std::nullopt, kAdv},
    PhaseCase{"NotAByteHuge", "1e10", "5", std::nullopt, kAdv},
    PhaseCase{"NotAByteOverlong", std::string(500, '9'), "5", std::nullopt, kAdv},
    PhaseCase{"BothInvalid", "0", "", std::nullopt, kAdv}),
    [](const auto& row) { return std::string(row.param.name); });

// Adv stays at a valid 7 so that the check reaches Ph, which accepts 0 to 9. Halves round to even
// here too: 8.5 sends 8, while 9.5 becomes 10 and is refused. Letters and a lone tab count as 0,
// which is in range for Ph, but an empty or spaces-only box is refused.
INSTANTIATE_TEST_SUITE_P(Ph, PhaseInputTest, ::testing::Values(
    PhaseCase{"Empty", "7", "", std::nullopt, kPh},
    PhaseCase{"SpacesOnly", "7", "    ", std::nullopt, kPh},
    PhaseCase{"Zero", "7", "0", "ServoSetPhase 1 7 0", {}},
    PhaseCase{"EightPointFive", "7", "8.5", "ServoSetPhase 1 7 8", {}},
    PhaseCase{"Nine", "7", "9", "ServoSetPhase 1 7 9", {}},
    PhaseCase{"NinePointFive", "7", "9.5", std::nullopt, kPh},
    PhaseCase{"Ten", "7", "10", std::nullopt, kPh},
    PhaseCase{"Letters", "7", "abc", "ServoSetPhase 1 7 0", {}},
    PhaseCase{"TabIsNotEmpty", "7", "\t", "ServoSetPhase 1 7 0", {}},
    PhaseCase{"NotAByteMinusOne", "7", "-1", std::nullopt, kPh},
    PhaseCase{"NotAByte300", "7", "300", std::nullopt, kPh},
    PhaseCase{"NotAByteHuge", "7", "1e10", std::nullopt, kPh}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST(EnableServo, ARejectedPressThenACorrectedOneSendsTheFirstStopByteTwice) {
    FakePanel panel;
    RecordingLibrary library;
    panel.advText = "16";
    panel.phText = "9";
    nmc::EnableServo(panel, library, 1);
    // Only Adv is corrected. Ph keeps its 9, the highest value accepted, and 14.5 is sent as 14.
    panel.advText = "14.5";
    nmc::EnableServo(panel, library, 1);

    // The first stop byte goes out before the boxes are checked, so each press sends it; the
    // second follows only once the phase has been accepted.
    EXPECT_THAT(library.calls, ElementsAre("ServoStopMotor 1 1", "ServoStopMotor 1 1",
                                           "ServoSetPhase 1 14 9", "ServoStopMotor 1 5"));
    EXPECT_THAT(panel.messages, ElementsAre(message::kAdvOutOfRange));
    EXPECT_EQ(panel.changes, kServoEnabled);
}

// --- Motion and readout --------------------------------------------------------------------------

TEST(Move, EachPressSendsItsTrajectoryAtOnce) {
    // The procedures take no panel, only the library. The third press repeats the first target and
    // must still be sent, and the calls differ only in the target, 2000 or 0.
    RecordingLibrary library;
    nmc::Move2000(library);
    nmc::Move0(library);
    nmc::Move2000(library);
    EXPECT_THAT(library.calls, ElementsAre("ServoLoadTraj 1 151 2000 100000 100 0",
                                           "ServoLoadTraj 1 151 0 100000 100 0",
                                           "ServoLoadTraj 1 151 2000 100000 100 0"));
}

TEST(ReadPosition, RequestsTheStatusBeforeEachPositionAndShowsPlainDecimal) {
    // The extremes catch a conversion that narrows the value or negates it first: -2147483648 has
    // no positive counterpart in 32 bits.
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    for (const auto& [position, caption] : {std::pair<std::int32_t, const char*>{2000, "2000"},
                                            {-15, "-15"},
                                            {0, "0"},
                                            {lowest, "-2147483648"},
                                            {highest, "2147483647"}}) {
        FakePanel panel;
        RecordingLibrary library;
        library.position = position;
        // A caption that no position produces, so the check fails if the procedure leaves the old
        // text in place.
        panel.positionCaption = "old";
        // Two presses show that the status is requested afresh for each reading, and that the
        // caption is replaced, not appended to.
        nmc::ReadPosition(panel, library);
        nmc::ReadPosition(panel, library);

        EXPECT_EQ(panel.positionCaption, caption);
        EXPECT_THAT(library.calls, ElementsAre("NmcReadStatus 1 1", "ServoGetPos 1",
                                               "NmcReadStatus 1 1", "ServoGetPos 1"));
        // Reading the position may alter the caption but no button, so it can be repeated at will.
        EXPECT_THAT(panel.changes, IsEmpty());
        EXPECT_THAT(panel.messages, IsEmpty());
    }
}

} // namespace
