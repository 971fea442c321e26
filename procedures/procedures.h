#pragma once

#include "controller_library.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nmc {

// The option groups of the window, each read by element index.
enum class OptionGroup { ComPortRB, DriveTypeRB };

// The two text boxes of the phase inputs.
enum class TextBox { AdvTB, PhTB };

// The buttons whose enabled state the procedures change.
enum class Button {
    InitControllersBtn,
    SetMotorGainsBtn,
    EnableServoBtn,
    Move2000Btn,
    Move0Btn,
    ReadPositionBtn,
};

// What the procedures use of the window, and nothing more.
class Panel {
public:
    virtual ~Panel() = default;

    virtual bool isSelected(OptionGroup group, int index) const = 0;
    virtual std::string text(TextBox box) const = 0;
    virtual void setEnabled(Button button, bool enabled) = 0;
    virtual void setPositionCaption(const std::string& caption) = 0;
    // Shows the text in a modal message box and returns when the operator has closed it.
    virtual void showMessage(std::string_view text) = 0;
    // The same for a message about the value in one text box; once the message is closed, the
    // operator can type the corrected value into that box at once.
    virtual void showMessageAbout(TextBox box, std::string_view text) = 0;
};

namespace message {
inline constexpr std::string_view kSelectComPort = "Please select a Com port.";
inline constexpr std::string_view kSelectDriveType = "Please select a drive type.";
inline constexpr std::string_view kNotServoBoard =
    "Can not continue.  Module 1 is not a KESTRAVO board.";
inline constexpr std::string_view kAdvOutOfRange =
    "Can't enable the servo.  The \"Adv\" value is out of range (1 - 15).";
inline constexpr std::string_view kPhOutOfRange =
    "Can't enable the servo.  The \"Ph\" value is out of range (0 - 9).";
} // namespace message

// The procedures behind the window's buttons. Each runs to completion on the caller's thread
// and calls the library synchronously; a BindError from the library passes through unhandled.

// driveType is the window's record of the drive type found at start-up: -1 when a press found
// none selected, 0 for the brush-type motor, 1 for the SS-Drive motor. Only InitControllers
// writes it.

// Initialize Controllers: checks the port and drive-type choices, records the drive type, opens
// the network on the chosen port and accepts module 1 only when it reports module type 0.
void InitControllers(Panel& panel, ControllerLibrary& library, std::int16_t& driveType);

// Set Motor Gains: loads the fixed gain set; the last gain follows the drive type.
void SetMotorGains(Panel& panel, ControllerLibrary& library, std::int16_t driveType);

// Enable Servo: stop-control byte 1, for the SS-Drive type the checked Adv and Ph values, then
// stop-control byte 5.
void EnableServo(Panel& panel, ControllerLibrary& library, std::int16_t driveType);

// The two fixed moves.
void Move2000(ControllerLibrary& library);
void Move0(ControllerLibrary& library);

// Read Position: requests the status, then shows the position as plain decimal text.
void ReadPosition(Panel& panel, ControllerLibrary& library);

} // namespace nmc
