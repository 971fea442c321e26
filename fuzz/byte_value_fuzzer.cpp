// Fuzzes the reader of the Adv and Ph boxes. Besides the sanitizers' own checks, it traps when one
// of these properties fails for the input text:
//  - blanks, tabs and line feeds inserted anywhere never change the result;
//  - a result that is a byte reads back as itself from its decimal text;
//  - a plain decimal number of at most 15 significant digits, with or without a short exponent,
//    rounds as the same number read as a double and rounded half to even.

#include "byte_value.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// The text with a blank, a tab or a line feed put before the characters that the input's own
// bytes pick, so the insertions vary with the input.
std::string withBlanks(std::string_view text) {
    static constexpr char kBlanks[] = {' ', '\t', '\n'};
    std::string spread;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte % 3 == 0) {
            spread.push_back(kBlanks[(byte + i) % 3]);
        }
        spread.push_back(text[i]);
    }
    spread.push_back(kBlanks[text.size() % 3]);
    return spread;
}

// [+-]digits[.digits][e[+-]digits] with at most 15 significant digits, or no value.
std::optional<double> plainDecimal(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t significant = 0;
    bool point = false;
    bool anyDigit = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            significant += (significant > 0 || c != '0') ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit || significant > 15) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t digits = exponent;
        while (exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') {
            ++exponent;
        }
        if (exponent == digits || exponent - digits > 3) {
            return std::nullopt;
        }
        at = exponent;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // from_chars takes no plus sign; the sign was checked above.
    const std::size_t from = text.front() == '+' ? 1 : 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::uint8_t> value = nmc::readByteValue(text);

    check(nmc::readByteValue(withBlanks(text)) == value);
    if (value) {
        check(nmc::readByteValue(std::to_string(*value)) == value);
    }
    if (const std::optional<double> number = plainDecimal(text)) {
        std::fesetround(FE_TONEAREST);
        const double rounded = std::nearbyint(*number);
        const bool isByte = rounded >= 0 && rounded <= 255;
        check(value.has_value() == isByte);
        check(!isByte || *value == static_cast<std::uint8_t>(rounded));
    }
    return 0;
}
