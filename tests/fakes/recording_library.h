#pragma once

#include "controller_library.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// An in-process stand-in for the controller library: it records each call as one line, in the
// same form as the recording test library on disk ("ServoStopMotor 1 5"), and returns the
// module type and position it is given. Naming entry points in `missing` makes their calls fail
// as the binding does for a library that lacks it (or, with `libraryMissing`, for a library that
// cannot be loaded at all), before anything is recorded.
class RecordingLibrary final : public nmc::ControllerLibrary {
public:
    std::vector<std::string> calls;
    std::uint8_t moduleType = 0;
    std::int32_t position = 0;
    std::set<std::string> missing;
    bool libraryMissing = false;
    // The calls that failed so, by the entry point's name, in their order.
    std::vector<std::string> refused;
    // Runs inside each call that is recorded, with the call's line, while the call is in
    // progress as for the binding: what a library does while it waits (it may also throw).
    std::function<void(const std::string&)> during;

    std::int32_t NmcInit(std::string_view portName, std::int32_t baudRate) override {
        add("NmcInit", std::string(portName), baudRate);
        return 0;
    }
    std::uint8_t NmcGetModType(std::uint8_t address) override {
        add("NmcGetModType", address);
        return moduleType;
    }
    void ServoSetGain(std::uint8_t address, std::int16_t gain1, std::int16_t gain2,
                      std::int16_t gain3, std::int16_t gain4, std::uint8_t gain5,
                      std::uint8_t gain6, std::int16_t gain7, std::uint8_t gain8,
                      std::uint8_t gain9) override {
        add("ServoSetGain", address, gain1, gain2, gain3, gain4, gain5, gain6, gain7, gain8, gain9);
    }
    void ServoStopMotor(std::uint8_t address, std::uint8_t stopControl) override {
        add("ServoStopMotor", address, stopControl);
    }
    void ServoSetPhase(std::uint8_t address, std::int16_t advance, std::int16_t phase) override {
        add("ServoSetPhase", address, advance, phase);
    }
    void ServoLoadTraj(std::uint8_t address, std::uint8_t control, std::int32_t position_,
                       std::int32_t velocity, std::int32_t acceleration,
                       std::uint8_t finalByte) override {
        add("ServoLoadTraj", address, control, position_, velocity, acceleration, finalByte);
    }
    void NmcReadStatus(std::uint8_t address, std::uint8_t selector) override {
        add("NmcReadStatus", address, selector);
    }
    std::int32_t ServoGetPos(std::uint8_t address) override {
        add("ServoGetPos", address);
        return position;
    }
    void NmcShutdown() override { add("NmcShutdown"); }

private:
    static std::string field(const std::string& text) { return text; }
    // Bytes print as numbers, not characters.
    static std::string field(std::uint8_t value) { return std::to_string(unsigned{value}); }
    static std::string field(std::int16_t value) { return std::to_string(value); }
    static std::string field(std::int32_t value) { return std::to_string(value); }

    template <typename... Args> void add(const char* name, const Args&... args) {
        if (missing.count(name) != 0) {
            refused.emplace_back(name);
            using Failure = nmc::BindError::Failure;
            throw nmc::BindError("libnmclib.so", name,
                                 libraryMissing ? Failure::NotFound : Failure::NoEntryPoint,
                                 "not there",
                                 libraryMissing
                                     ? nmc::dynamic_library::namedPlace("the test's imagination")
                                     : nmc::dynamic_library::Searched{});
        }
        std::string line = name;
        ((line += ' ', line += field(args)), ...);
        calls.push_back(line);
        if (during) {
            const nmc::LibraryCall inCall;
            during(line);
        }
    }
};

} // namespace testing_support
