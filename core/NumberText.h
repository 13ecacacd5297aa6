// The number text form in which a MicroDVD new value is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Plain decimal below 10^15 in magnitude, else 15 significant digits with exponent: 1234567890123456 -> "1.23456789012346E15".
std::string NumberToText(std::int64_t value, std::string_view decimalSeparator = ".");

/// NumberToText appended to text.
void AppendNumberText(std::string& text, std::int64_t value, std::string_view decimalSeparator = ".");

/// The decimal digits of value, with "-" when negative, appended to text with "0" in front until the whole is at
/// least width characters long: (-678, 1) -> "-678", (5, 3) -> "005", (-1, 3) -> "0-1".
void AppendDecimal(std::string& text, std::int64_t value, std::size_t width = 1);
