/*
 * Turns button presses into calls on the controller library for module 1 and, once a step
 * succeeds, switches buttons so that the next step becomes available. The steps build on each
 * other: start-up, gains, servo enable, then the moves. The button states hold this order, because
 * the procedures themselves do not check it. Nothing is kept here between presses: InitControllers
 * writes the drive type into the caller's variable, and SetMotorGains and EnableServo get it as an
 * argument. A refused input shows a message and returns before any button changes.
 */
#include "procedures.h"

#include "byte_value.h"

#include <optional>

namespace nmc {

namespace {

constexpr std::uint8_t kModule = 1;
constexpr std::int32_t kBaudRate = 19200;
constexpr std::uint8_t kServoModuleType = 0;
constexpr int kComPortCount = 4;
constexpr int kDriveTypeCount = 2;
constexpr std::int16_t kNoDriveType = -1;
constexpr std::int16_t kSsDrive = 1;

constexpr std::uint8_t kStopControlFirst = 1;
constexpr std::uint8_t kStopControlEnable = 5;

constexpr std::uint8_t kAdvMin = 1;
constexpr std::uint8_t kAdvMax = 15;
constexpr std::uint8_t kPhMax = 9;
// The Ph value that stands for an empty Ph box; it fails the range test.
constexpr std::uint8_t kPhEmpty = 100;

constexpr std::uint8_t kTrajectoryControl = 0x97;
constexpr std::int32_t kMoveVelocity = 100000;
constexpr std::int32_t kMoveAcceleration = 100;
constexpr std::uint8_t kTrajectoryFinal = 0;

constexpr std::uint8_t kStatusSelector = 1;

// The index of the first selected element of a group, or -1.
int firstSelected(const Panel& panel, OptionGroup group, int count) {
    // The lowest index wins if several elements are selected.
    for (int index = 0; index < count; ++index) {
        if (panel.isSelected(group, index)) {
            return index;
        }
    }
    return -1;
}

// Only the blank counts here: a Ph text of tabs is not empty, and reads as 0.
bool isEmptyOfBlanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

void loadTrajectory(ControllerLibrary& library, std::int32_t position) {
    library.ServoLoadTraj(kModule, kTrajectoryControl, position, kMoveVelocity, kMoveAcceleration,
                          kTrajectoryFinal);
}

} // namespace

void InitControllers(Panel& panel, ControllerLibrary& library, std::int16_t& driveType) {
    const int port = firstSelected(panel, OptionGroup::ComPortRB, kComPortCount);
    if (port < 0) {
        panel.showMessage(message::kSelectComPort);
        return;
    }
    // The result is stored before it is tested, so a press with no drive type selected replaces an
    // earlier record with -1. A missing port returns above and leaves the record as it was.
    driveType =
        static_cast<std::int16_t>(firstSelected(panel, OptionGroup::DriveTypeRB, kDriveTypeCount));
    if (driveType == kNoDriveType) {
        panel.showMessage(message::kSelectDriveType);
        return;
    }
    const std::string portName = "COM" + std::to_string(port + 1) + ":";
    library.NmcInit(portName, kBaudRate);
    // The drive type is already recorded when a wrong module type ends the start-up here.
    if (library.NmcGetModType(kModule) != kServoModuleType) {
        panel.showMessage(message::kNotServoBoard);
        return;
    }
    panel.setEnabled(Button::InitControllersBtn, false);
    panel.setEnabled(Button::SetMotorGainsBtn, true);
    panel.setEnabled(Button::ReadPositionBtn, true);
}

void SetMotorGains(Panel& panel, ControllerLibrary& library, std::int16_t driveType) {
    const std::uint8_t lastGain = driveType == 0 ? 0 : 120;
    library.ServoSetGain(kModule, 100, 1000, 0, 0, 255, 0, 2000, 1, lastGain);
    panel.setEnabled(Button::SetMotorGainsBtn, false);
    panel.setEnabled(Button::EnableServoBtn, true);
}

void EnableServo(Panel& panel, ControllerLibrary& library, std::int16_t driveType) {
    // Sent before the inputs are checked, so a refused Adv or Ph leaves the module with byte 1 and
    // without byte 5.
    library.ServoStopMotor(kModule, kStopControlFirst);
    if (driveType == kSsDrive) {
        // A text whose number cannot be a byte at all is out of range as well.
        const std::optional<std::uint8_t> adv = readByteValue(panel.text(TextBox::AdvTB));
        // An empty Adv box reads as 0 and fails the lower bound. The test sees the rounded number:
        // 15.4 passes as 15, while 15.5 becomes 16 and is refused.
        if (!adv || *adv < kAdvMin || *adv > kAdvMax) {
            panel.showMessageAbout(TextBox::AdvTB, message::kAdvOutOfRange);
            return;
        }
        const std::string phText = panel.text(TextBox::PhTB);
        // 0 is a valid Ph but also what readByteValue makes of an empty text, so the empty box
        // needs a value of its own: 100 exceeds 9 and is refused.
        const std::optional<std::uint8_t> ph =
            isEmptyOfBlanks(phText) ? kPhEmpty : readByteValue(phText);
        if (!ph || *ph > kPhMax) {
            panel.showMessageAbout(TextBox::PhTB, message::kPhOutOfRange);
            return;
        }
        library.ServoSetPhase(kModule, *adv, *ph);
    }
    library.ServoStopMotor(kModule, kStopControlEnable);
    panel.setEnabled(Button::EnableServoBtn, false);
    panel.setEnabled(Button::Move2000Btn, true);
    panel.setEnabled(Button::Move0Btn, true);
}

void Move2000(ControllerLibrary& library) {
    loadTrajectory(library, 2000);
}

void Move0(ControllerLibrary& library) {
    loadTrajectory(library, 0);
}

void ReadPosition(Panel& panel, ControllerLibrary& library) {
    library.NmcReadStatus(kModule, kStatusSelector);
    panel.setPositionCaption(std::to_string(library.ServoGetPos(kModule)));
}

} // namespace nmc
