// Reading an operator's text as a byte value.

#include "byte_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using nmc::readByteValue;

struct ByteCase {
    const char* name;
    std::string text;
    std::optional<int> value; // no value: the rounded number is not a byte
};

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
        ASSERT_TRUE(read.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(int{*read}, *c.value) << '"' << c.text << '"';
    } else {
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

INSTANTIATE_TEST_SUITE_P(Blanks, ByteValueTest, ::testing::Values(
    ByteCase{"BlankBetweenDigits", "1 2", 12},
    ByteCase{"TabAndLineFeedAnywhere", "\t1\n4 .\t5 ", 14},
    ByteCase{"BlankInsideExponent", "1 e 2", 100},
    ByteCase{"CarriageReturnIsNotIgnored", "1\r2", 1}), caseName);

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
    ByteCase{"LeadingPoint", ".6", 1},
    ByteCase{"TrailingPoint", "9.", 9},
    ByteCase{"SmallNegativeRoundsToZero", "-0.4", 0},
    ByteCase{"NegativeHalfRoundsToZero", "-0.5", 0},
    ByteCase{"RoundsUpToLargest", "254.5000001", 255},
    ByteCase{"LargestHalfRoundsUpOutOfRange", "255.5", std::nullopt}), caseName);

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

} // namespace
