#include "byte_value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nmc {

namespace {

constexpr unsigned kByteMax = 255;
// An exponent beyond this moves every digit far past the byte range or far below one half, so
// larger ones need not be told apart and the sum below cannot overflow.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

bool isIgnoredBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string withoutBlanks(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](char c) { return !isIgnoredBlank(c); });
    return kept;
}

int digitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "&H" and "&O" numbers: unsigned, any number of digits, none at all reading as 0.
std::optional<std::uint8_t> readRadixNumber(std::string_view digits, int radix) {
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = digitValue(c);
        if (digit < 0 || digit >= radix) {
            break;
        }
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
        if (value > kByteMax) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint8_t>(value);
}

// A decimal number, given as its significant digits and the position of the decimal point
// within them (negative: that many zeros stand between the point and the first digit).
std::optional<std::uint8_t> roundToByte(bool negative, std::string_view digits,
                                        std::int64_t pointAt) {
    const auto firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) {
        return std::uint8_t{0};
    }
    digits.remove_prefix(firstNonZero);
    pointAt -= static_cast<std::int64_t>(firstNonZero);
    digits = digits.substr(0, digits.find_last_not_of('0') + 1);

    // Four or more digits before the point: at least 1000 either way.
    if (pointAt > 3) {
        return std::nullopt;
    }
    const auto intDigits = static_cast<std::size_t>(std::max<std::int64_t>(pointAt, 0));
    unsigned whole = 0;
    for (std::size_t i = 0; i < intDigits; ++i) {
        whole = whole * 10 + static_cast<unsigned>(i < digits.size() ? digits[i] - '0' : 0);
    }
    // The first fraction digit decides against one half; trailing zeros are gone, so any digit
    // after it makes the fraction larger than that digit alone.
    bool roundUp = false;
    if (pointAt >= 0 && intDigits < digits.size()) {
        const char first = digits[intDigits];
        const bool more = intDigits + 1 < digits.size();
        roundUp = first > '5' || (first == '5' && (more || whole % 2 == 1));
    }
    const unsigned rounded = whole + (roundUp ? 1U : 0U);
    if (rounded == 0) {
        return std::uint8_t{0};
    }
    if (negative || rounded > kByteMax) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(rounded);
}

} // namespace

std::optional<std::uint8_t> readByteValue(std::string_view typedText) {
    const std::string text = withoutBlanks(typedText);
    const std::string_view rest(text);

    if (rest.size() >= 2 && rest[0] == '&') {
        const char kind = rest[1];
        if (kind == 'H' || kind == 'h') {
            return readRadixNumber(rest.substr(2), 16);
        }
        if (kind == 'O' || kind == 'o') {
            return readRadixNumber(rest.substr(2), 8);
        }
        return std::uint8_t{0};
    }

    std::size_t at = 0;
    bool negative = false;
    if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) {
        negative = rest[at] == '-';
        ++at;
    }
    std::string digits;
    std::int64_t pointAt = -1;
    for (; at < rest.size(); ++at) {
        const char c = rest[at];
        if (isDigit(c)) {
            digits.push_back(c);
        } else if (c == '.' && pointAt < 0) {
            pointAt = static_cast<std::int64_t>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) {
        return std::uint8_t{0};
    }
    if (pointAt < 0) {
        pointAt = static_cast<std::int64_t>(digits.size());
    }

    // An exponent counts only when at least one digit follows the letter and its sign.
    if (at < rest.size() && (rest[at] == 'E' || rest[at] == 'e')) {
        std::size_t exp = at + 1;
        bool expNegative = false;
        if (exp < rest.size() && (rest[exp] == '+' || rest[exp] == '-')) {
            expNegative = rest[exp] == '-';
            ++exp;
        }
        std::int64_t exponent = 0;
        bool anyDigit = false;
        for (; exp < rest.size() && isDigit(rest[exp]); ++exp) {
            anyDigit = true;
            exponent = std::min(exponent * 10 + (rest[exp] - '0'), kExponentLimit);
        }
        if (anyDigit) {
            pointAt += expNegative ? -exponent : exponent;
        }
    }
    return roundToByte(negative, digits, pointAt);
}

} // namespace nmc
