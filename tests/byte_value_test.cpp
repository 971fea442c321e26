// Reading an operator's text as a byte value.

#include "byte_value.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace {

using nmc::readByteValue;

// One row of the tables below. The name becomes part of the test's name, so it must be unique
// within its table and hold only letters, digits and underscores.
struct ByteCase {
    const char* name;
    std::string text;
    std::optional<int> value; // no value: the rounded number is not a byte
};

// GoogleTest finds this overload by argument-dependent lookup; without it, a parameter would be
// printed as the raw bytes of the struct.
void PrintTo(const ByteCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<ByteCase>& info) {
    return info.param.name;
}

class ByteValueTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteValueTest, ReadsAsExpected) {
    const ByteCase& c = GetParam();
    const std::optional<std::uint8_t> read = readByteValue(c.text);
    if (c.value) {
        // This must stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(read.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(int{*read}, *c.value) << '"' << c.text << '"';
    } else {
        // The conversion to int makes the message show a number; a uint8_t would be streamed as a
        // character.
        EXPECT_FALSE(read.has_value()) << '"' << c.text << "\" read as " << int{read.value_or(0)};
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Decimal, ByteValueTest, ::testing::Values(
    ByteCase{"Empty", "", 0},
    ByteCase{"SpacesOnly", "   ", 0},
    ByteCase{"Zero", "0", 0},
    ByteCase{"One", "1", 1},
    ByteCase{"Fifteen", "15", 15},
    ByteCase{"Largest", "255", 255},
    ByteCase{"LeadingZeros", "000012", 12},
    ByteCase{"PlusSign", "+7", 7},
    ByteCase{"LettersOnly", "abc", 0},
    ByteCase{"DigitsThenLetters", "12abc", 12},
    ByteCase{"CommaIsNoDecimalPoint", "1,5", 1},
    ByteCase{"SecondPointEndsTheNumber", "1.2.3", 1},
    ByteCase{"LonePoint", ".", 0},
    ByteCase{"LoneSign", "-", 0},
    ByteCase{"NonAsciiText", "\xc3\xa9\xe2\x82\xac", 0},
    ByteCase{"DigitsThenNonAscii", "7\xc2\xb0", 7}), caseName);

// The second case loses its tabs, line feed and blanks, becomes 14.5 and rounds to the even 14. A
// carriage return is no such blank: it ends the number after the 1.
INSTANTIATE_TEST_SUITE_P(Blanks, ByteValueTest, ::testing::Values(
    ByteCase{"BlankBetweenDigits", "1 2", 12},
    ByteCase{"TabAndLineFeedAnywhere", "\t1\n4 .\t5 ", 14},
    ByteCase{"BlankInsideExponent", "1 e 2", 100},
    ByteCase{"CarriageReturnIsNotIgnored", "1\r2", 1}), caseName);

// The cases just above and below a half differ from 14.5 by less than a double can hold, so a
// reader that went through a double would give 14 for both. In 255.5 the even neighbour is 256,
// which is no byte, while -0.5 goes to 0 and stays in range.
INSTANTIATE_TEST_SUITE_P(RoundingHalvesToEven, ByteValueTest, ::testing::Values(
    ByteCase{"ZeroPointFive", "0.5", 0},
    ByteCase{"ZeroPointSix", "0.6", 1},
    ByteCase{"OnePointFive", "1.5", 2},
    ByteCase{"FourteenPointFive", "14.5", 14},
    ByteCase{"FifteenPointFive", "15.5", 16},
    ByteCase{"EightPointFive", "8.5", 8},
    ByteCase{"NinePointFive", "9.5", 10},
    ByteCase{"JustAboveHalf", "14.5000000000000000000000001", 15},
    ByteCase{"JustBelowHalf", "14.4999999999999999999999999", 14},
    ByteCase{"HalfWithATrailingZero", "14.50", 14},
    ByteCase{"ZeroPointFiveZero", "0.50", 0},
    ByteCase{"HalfWithTrailingZeros", "2.500", 2},
    ByteCase{"OnlyZerosInTheFirstPlace", "0.06", 0},
    ByteCase{"LeadingPointThenZero", ".09", 0},
    ByteCase{"ExponentMovesTheDigitPastTheFirstPlace", "6e-2", 0},
    ByteCase{"LeadingPoint", ".6", 1},
    ByteCase{"TrailingPoint", "9.", 9},
    ByteCase{"SmallNegativeRoundsToZero", "-0.4", 0},
    ByteCase{"NegativeHalfRoundsToZero", "-0.5", 0},
    ByteCase{"RoundsUpToLargest", "254.5000001", 255},
    ByteCase{"LargestHalfRoundsUpOutOfRange", "255.5", std::nullopt}), caseName);

// An exponent letter without digits after it is left out of the number, so "12e" reads as 12. The
// twenty-digit exponents do not fit in 64 bits: a zero mantissa must still give 0, and any other
// must end at 0 or out of range according to the sign.
INSTANTIATE_TEST_SUITE_P(Exponent, ByteValueTest, ::testing::Values(
    ByteCase{"Upper", "1E2", 100},
    ByteCase{"Lower", "2.55e2", 255},
    ByteCase{"Negative", "150e-1", 15},
    ByteCase{"PlusSign", "1e+1", 10},
    ByteCase{"NoDigitsAfterLetter", "12e", 12},
    ByteCase{"NoDigitsAfterSign", "12e-", 12},
    ByteCase{"OtherLetterEndsTheNumber", "12d1", 12},
    ByteCase{"HugeNegativeExponent", "5e-99999999999999999999", 0},
    ByteCase{"HugePositiveExponentOfZero", "0e99999999999999999999", 0},
    ByteCase{"HugePositiveExponent", "1e99999999999999999999", std::nullopt},
    ByteCase{"Overflow", "1e10", std::nullopt}), caseName);

// &H100 and &O400 are both 256, the first value past a byte. The long run of zeros has more digits
// than a 64-bit integer holds, yet its value is 15, so the range must be judged by value and not
// by length.
INSTANTIATE_TEST_SUITE_P(HexadecimalAndOctal, ByteValueTest, ::testing::Values(
    ByteCase{"Hex", "&HF", 15},
    ByteCase{"HexLowerCase", "&hff", 255},
    ByteCase{"HexStopsAtNonDigit", "&H1G", 1},
    ByteCase{"HexWithoutDigits", "&H", 0},
    ByteCase{"HexTooLarge", "&H100", std::nullopt},
    ByteCase{"HexLongLeadingZeros", "&H000000000000000000000000000F", 15},
    ByteCase{"Octal", "&O17", 15},
    ByteCase{"OctalStopsAtEight", "&O18", 1},
    ByteCase{"OctalTooLarge", "&O400", std::nullopt},
    ByteCase{"AmpersandAlone", "&", 0},
    ByteCase{"AmpersandOtherLetter", "&X1", 0}), caseName);

// -0.6 rounds to -1 and is refused, unlike -0.4 in the rounding table. The overlong texts show
// that length alone neither refuses a number nor spoils its value.
INSTANTIATE_TEST_SUITE_P(NotAByte, ByteValueTest, ::testing::Values(
    ByteCase{"MinusOne", "-1", std::nullopt},
    ByteCase{"NegativeRoundingAway", "-0.6", std::nullopt},
    ByteCase{"JustAbove", "256", std::nullopt},
    ByteCase{"ThreeHundred", "300", std::nullopt},
    ByteCase{"Thousand", "1000", std::nullopt},
    ByteCase{"OverlongNumber", std::string(100000, '9'), std::nullopt},
    ByteCase{"OverlongLeadingZeros", std::string(100000, '0') + "7", 7},
    ByteCase{"OverlongFraction", "3." + std::string(100000, '4'), 3}), caseName);
// clang-format on

// The reader against the classic rule on a sample of every shape that the fuzzer explores at
// length: a sign, digits with zeros and fives where rounding turns, a point, an exponent, and
// "&H" and "&O" numbers with digits of both kinds and others after them. A decimal number (at
// most 15 significant digits here) must round as the same number read as a double and rounded to
// the nearest integer, halves to the even one; an "&H" or "&O" number reads its leading run of
// digits of its base.

// Digits from a set weighted towards the ones that decide a rounding.
std::string someDigits(std::mt19937& random, int most, std::string_view from) {
    // The result may be empty, as the count starts at 0. A character repeated in the set is drawn
    // more often: "00012455569" gives 0 and 5 three chances in eleven each. The set itself must
    // not be empty, or its size minus one would wrap round.
    std::string digits;
    const int count = std::uniform_int_distribution<int>(0, most)(random);
    std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
    for (int i = 0; i < count; ++i) {
        digits.push_back(from[pick(random)]);
    }
    return digits;
}

template <std::size_t N>
const char* oneOf(std::mt19937& random, const char* const (&choices)[N]) {
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// The expected value for a decimal sample, worked out through a double. The text must not be
// empty, since its first character is read, and it must be a whole number in from_chars syntax
// apart from a leading plus sign.
std::optional<int> classicDecimal(std::string_view text) {
    // The exponent is cut off first so that its digits do not count as digits of the number. What
    // is left without any, such as "-.", reads as 0 and never reaches from_chars, which would
    // reject it.
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    if (mantissa.find_first_of("0123456789") == std::string_view::npos) {
        return 0; // no number at all
    }
    // from_chars takes no plus sign.
    const std::size_t from = text.front() == '+' ? 1 : 0;
    double number = 0;
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        ADD_FAILURE() << "the sample's text \"" << text << "\" is no number for from_chars";
        return std::nullopt;
    }
    // nearbyint follows the current rounding mode; this one takes halves to the even integer, so
    // 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(number);
    // -0.4 rounds to negative zero, which is not below 0, and so counts as 0.
    if (rounded < 0 || rounded > 255) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

std::optional<int> classicRadix(std::string_view digits, int base) {
    // Without a foreign character the search gives npos, and substr then keeps the whole text.
    // "18" in base 8 is cut to "1".
    const std::size_t run = digits.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "01234567");
    digits = digits.substr(0, run);
    // from_chars reports an error for an empty range, which would wrongly turn the expected 0 into
    // no value.
    if (digits.empty()) {
        return 0;
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || value > 255) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

TEST(ByteValueSample, EveryShapeReadsAsTheClassicRule) {
    static constexpr const char* kSigns[] = {"", "+", "-"};
    static constexpr const char* kPoints[] = {"", "."};
    static constexpr const char* kExponentLetters[] = {"e", "E"};
    static constexpr const char* kRadixPrefixes[] = {"&H", "&h", "&O", "&o"};
    std::mt19937 random(20240611); // the same sample in every run
    int decimals = 0;
    int radixNumbers = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        std::optional<int> expected;
        // One text in eight is a radix number, 25000 in all, which leaves room above the lower
        // bound checked at the end.
        if (i % 8 == 0) {
            const std::string prefix = oneOf(random, kRadixPrefixes);
            text = prefix + someDigits(random, 5, "0001789aFfG");
            // The two prefix characters are dropped, and the letter picks the base: "&h1FG0" is
            // expected to be 31.
            expected = classicRadix(std::string_view(text).substr(2),
                                    prefix[1] == 'H' || prefix[1] == 'h' ? 16 : 8);
            ++radixNumbers;
        } else {
            text = oneOf(random, kSigns);
            text += someDigits(random, 4, "00012455569");
            text += oneOf(random, kPoints);
            if (text.back() == '.') {
                text += someDigits(random, 6, "0000145559");
            }
            // An exponent is added only where a digit stands before it, and it has at least one
            // digit itself, so that from_chars can consume the whole text. It stays between -39
            // and 39, well inside the range of a double.
            if (random() % 3 == 0 && text.find_first_of("0123456789") != std::string::npos) {
                text += oneOf(random, kExponentLetters);
                text += oneOf(random, kSigns);
                text += someDigits(random, 1, "0123") + std::to_string(random() % 10);
            }
            // These have nothing for classicDecimal to read; the Empty and LoneSign cases cover
            // such texts.
            if (text.empty() || text == "+" || text == "-") {
                continue;
            }
            expected = classicDecimal(text);
            ++decimals;
        }
        const std::optional<std::uint8_t> read = readByteValue(text);
        const std::optional<int> got = read ? std::optional<int>(*read) : std::nullopt;
        ASSERT_EQ(got, expected) << '"' << text << '"';
    }
    // The sample holds plenty of both kinds.
    EXPECT_GT(decimals, 100000);
    // Guards against a change to the generator that skips most texts and lets the test pass while
    // comparing little.
    EXPECT_GT(radixNumbers, 20000);
}

} // namespace
