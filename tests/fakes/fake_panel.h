#pragma once

#include "procedures.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// The window as the procedures see it: selections and texts set by the test, every change of
// enabled state and every message kept in order.
class FakePanel final : public nmc::Panel {
public:
    std::array<bool, 4> comPorts{};
    std::array<bool, 2> driveTypes{};
    std::string advText;
    std::string phText;
    std::string positionCaption;

    std::vector<std::string> changes;          // "disable SetMotorGainsBtn", in order
    std::vector<std::string> messages;         // texts shown, in order
    std::vector<nmc::TextBox> messagesAbout;   // the box that each message about a box named
    mutable std::map<nmc::TextBox, int> reads; // how often each box was read

    bool isSelected(nmc::OptionGroup group, int index) const override {
        const auto i = static_cast<std::size_t>(index);
        return group == nmc::OptionGroup::ComPortRB ? comPorts.at(i) : driveTypes.at(i);
    }
    std::string text(nmc::TextBox box) const override {
        ++reads[box];
        return box == nmc::TextBox::AdvTB ? advText : phText;
    }
    void setEnabled(nmc::Button button, bool enabled) override {
        changes.push_back((enabled ? "enable " : "disable ") + name(button));
    }
    void setPositionCaption(const std::string& caption) override { positionCaption = caption; }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void showMessageAbout(nmc::TextBox box, std::string_view text) override {
        messagesAbout.push_back(box);
        showMessage(text);
    }

    static std::string name(nmc::Button button) {
        switch (button) {
        case nmc::Button::InitControllersBtn:
            return "InitControllersBtn";
        case nmc::Button::SetMotorGainsBtn:
            return "SetMotorGainsBtn";
        case nmc::Button::EnableServoBtn:
            return "EnableServoBtn";
        case nmc::Button::Move2000Btn:
            return "Move2000Btn";
        case nmc::Button::Move0Btn:
            return "Move0Btn";
        case nmc::Button::ReadPositionBtn:
            return "ReadPositionBtn";
        }
        return "?";
    }
};

} // namespace testing_support
