#pragma once

#include "controller_library.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testing_support {

// The entry points of the list, each recording its call. ServoLoadTraj's parameter `position`
// hides the member of that name, which it does not use; the tests set the member by that name, so
// that warning is off for this class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#define RECORDING_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
#define RECORDING_CALL(result, name, parameters, arguments)                                        \
    result name parameters override {                                                              \
        add(#name RECORDING_ARGUMENTS arguments);                                                  \
        return answer<result>(#name);                                                              \
    }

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

    // Each entry point records its line and gives the result that it is set to give (0 for
    // NmcInit).
    NMCLIB_ENTRY_POINTS(RECORDING_CALL, std::string_view)

private:
    template <typename Result> Result answer(std::string_view name) const {
        if constexpr (!std::is_void_v<Result>) {
            if (name == "NmcGetModType") {
                return static_cast<Result>(moduleType);
            }
            if (name == "ServoGetPos") {
                return static_cast<Result>(position);
            }
            return Result{};
        }
    }

    static std::string field(std::string_view text) { return std::string(text); }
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

#undef RECORDING_CALL
#undef RECORDING_ARGUMENTS
#pragma GCC diagnostic pop

} // namespace testing_support
