#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nmc {

// Reads text typed by the operator as a byte value:
//  - blanks, tabs and line feeds are ignored wherever they stand ("1 2" reads as 12);
//  - the longest leading run that forms a number is read: an optional sign, decimal digits with
//    at most one full stop, an optional exponent (E or e, optional sign, digits); "&H" or "&O"
//    (either case) begins a hexadecimal or octal number;
//  - reading stops at the first character that cannot continue the number, and a text that does
//    not begin with one reads as 0;
//  - the number is rounded to the nearest integer, halves to the even one (14.5 gives 14).
// Returns no value when the rounded number lies outside 0 to 255. The arithmetic is exact on the
// decimal digits as typed, so any length of digits or size of exponent is safe.
std::optional<std::uint8_t> readByteValue(std::string_view typedText);

} // namespace nmc
