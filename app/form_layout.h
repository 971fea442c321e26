#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The controls of the main window in tab order, with their containers, captions and geometry in
// twips relative to the container's top-left corner.
namespace form_layout {

enum class Kind { Frame, OptionButton, PushButton, Label, BorderedLabel, TextBox };

struct Control {
    std::string_view name;
    Kind kind;
    std::string_view container; // empty: the window's client area
    int index;                  // element of an indexed group, or -1
    std::string_view caption;
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int kClientWidth = 6285;
inline constexpr int kClientHeight = 4320;

// clang-format off
inline constexpr auto kControls = std::to_array<Control>({
    {"ComSelectFrame",     Kind::Frame,         "",               -1, "",                 120,  120, 1860, 1335},
    {"ComPortRB",          Kind::OptionButton,  "ComSelectFrame",  0, "Com 1",            120,  240, 1425,  210},
    {"ComPortRB",          Kind::OptionButton,  "ComSelectFrame",  1, "Com 2",            120,  480, 1425,  210},
    {"ComPortRB",          Kind::OptionButton,  "ComSelectFrame",  2, "Com 3",            120,  720, 1425,  210},
    {"ComPortRB",          Kind::OptionButton,  "ComSelectFrame",  3, "Com 4",            120,  960, 1545,  210},
    {"Frame1",             Kind::Frame,         "",               -1, "",                 120, 1440, 1860, 1575},
    {"DriveTypeRB",        Kind::OptionButton,  "Frame1",          0, "Brush-type motor", 120,  240, 1575,  255},
    {"DriveTypeRB",        Kind::OptionButton,  "Frame1",          1, "SS-Drive motor",   120,  570, 1455,  255},
    {"InitControllersBtn", Kind::PushButton,    "",               -1, "Initialize Controllers", 2280, 240, 3855, 375},
    {"SetMotorGainsBtn",   Kind::PushButton,    "",               -1, "Set Motor Gains",  2280,  840, 3855,  375},
    {"EnableServoBtn",     Kind::PushButton,    "",               -1, "Enable Servo",     2280, 1440, 3855,  375},
    {"Move2000Btn",        Kind::PushButton,    "",               -1, "Move:  Pos=2000, Vel=100,000, Acc=100", 2280, 2040, 3855, 375},
    {"Move0Btn",           Kind::PushButton,    "",               -1, "Move:  Pos=0, Vel=100,000, Acc=100",    2280, 2640, 3855, 375},
    {"Frame2",             Kind::Frame,         "",               -1, "",                 120, 3015, 1860, 1095},
    {"Label1",             Kind::Label,         "Frame2",         -1, "Pos:",             120,  240,  855,  255},
    {"PositionLbl",        Kind::BorderedLabel, "Frame2",         -1, "",                 600,  240,  975,  255},
    {"ReadPositionBtn",    Kind::PushButton,    "Frame2",         -1, "Read Position",    195,  630, 1455,  315},
    {"ExitBtn",            Kind::PushButton,    "",               -1, "Exit",             2280, 3240, 3855,  855},
    {"AdvLbl",             Kind::Label,         "Frame1",         -1, "Adv:",             480,  855,  495,  255},
    {"AdvTB",              Kind::TextBox,       "Frame1",         -1, "",                 960,  825,  495,  285},
    {"PhLbl",              Kind::Label,         "Frame1",         -1, "Ph:",              480, 1170,  495,  255},
    {"PhTB",               Kind::TextBox,       "Frame1",         -1, "",                 960, 1140,  495,  285},
});
// clang-format on

// The place of a control in the table (and so in the tab order), by name and, for an element of an
// indexed group, index; the table's size when the table has no such control.
constexpr std::size_t indexOf(std::string_view name, int index = -1) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name && kControls[i].index == index) {
            return i;
        }
    }
    return kControls.size();
}

} // namespace form_layout
