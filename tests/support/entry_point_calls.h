#pragma once

// One call of each entry point of the list, with the line that the recording libraries write for
// it, made from nmclib_entry_points.h: a test that walks them covers an entry point added to the
// list without being told.

#include "controller_library.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace testing_support {

struct EntryPointCall {
    std::string name;
    // Makes the call; gives its result, if the entry point has one.
    std::function<std::optional<std::int64_t>(nmc::ControllerLibrary&)> call;
    // What the recording libraries write for it, e.g. "ServoStopMotor 1 2".
    std::string line;
};

namespace entry_point_calls_detail {

// The argument at a position: the port name "COM2:" for text, and for a number its position in
// the argument list counted from 1, so that the module address is 1 and a recorded line shows
// each argument in its place.
template <typename Parameter> Parameter argument(std::size_t position) {
    if constexpr (std::is_same_v<Parameter, std::string_view>) {
        return "COM2:";
    } else {
        return static_cast<Parameter>(position + 1);
    }
}

template <typename Parameter> std::string field(Parameter value) {
    if constexpr (std::is_same_v<Parameter, std::string_view>) {
        return std::string(value);
    } else {
        return std::to_string(+value);
    }
}

template <typename Result, typename... Parameters, std::size_t... Position>
EntryPointCall make(const char* name, Result (nmc::ControllerLibrary::*entry)(Parameters...),
                    std::index_sequence<Position...> /*positions*/) {
    std::string line = name;
    ((line += ' ', line += field(argument<Parameters>(Position))), ...);
    auto call = [entry](nmc::ControllerLibrary& library) -> std::optional<std::int64_t> {
        if constexpr (std::is_void_v<Result>) {
            (library.*entry)(argument<Parameters>(Position)...);
            return std::nullopt;
        } else {
            return (library.*entry)(argument<Parameters>(Position)...);
        }
    };
    return {name, call, line};
}

template <typename Result, typename... Parameters>
EntryPointCall make(const char* name, Result (nmc::ControllerLibrary::*entry)(Parameters...)) {
    return make(name, entry, std::index_sequence_for<Parameters...>{});
}

} // namespace entry_point_calls_detail

inline const std::vector<EntryPointCall>& entryPointCalls() {
#define ENTRY_POINT_CALL(result, name, parameters, arguments)                                      \
    entry_point_calls_detail::make(#name, &nmc::ControllerLibrary::name),
    static const std::vector<EntryPointCall> calls{
        NMCLIB_ENTRY_POINTS(ENTRY_POINT_CALL, std::string_view)};
#undef ENTRY_POINT_CALL
    return calls;
}

} // namespace testing_support
