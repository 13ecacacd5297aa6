// The integer text conversion: the one rule by which any text becomes a 32-bit signed integer.
#pragma once

#include <cstdint>
#include <string_view>

/// Leading blanks, then decimal with sign or hexadecimal after "$", "x", "X", "0x", "0X"; " 100" -> 100, "$FFFFFFFF" -> -1.
/// Anything else fails with "'%s' is not a valid integer value" (the text up to its first NUL).
std::int32_t TextToInt(std::string_view text);
