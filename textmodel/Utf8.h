// Whether bytes are valid UTF-8.
#pragma once

#include <string_view>

/// True for well-formed UTF-8 by RFC 3629: no overlong form, no surrogate, nothing above U+10FFFF, no cut-off
/// sequence. "caf\xC3\xA9" -> true, "caf\xE9" -> false, "" -> true.
bool IsValidUtf8(std::string_view bytes) noexcept;

/// True when every byte is below 0x80.
bool IsAscii(std::string_view bytes) noexcept;
