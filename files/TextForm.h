// How a file stores its text: a UTF-8 byte-order mark in front or not, 8-bit or UTF-16 bytes. Load sets both aside
// and the result gets both back, so that what is not re-timed comes back byte for byte.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "files/Utf16.h"

/// The UTF-8 byte-order mark; a UTF-16 file's mark reads as these three bytes once decoded.
inline constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

/// How a loaded file stored its text.
struct TTextForm {
    TTextEncoding Encoding = TTextEncoding::EightBit;
    /// The text began with the mark, which was set aside before the first line was read.
    bool Mark = false;
};

/// addLine, given the mark in front of the first line when mark is set: the mark goes back where it came from, and
/// a result without lines has none.
std::function<void(std::string_view)> MarkFirstLine(bool mark, std::function<void(std::string_view)> addLine);
