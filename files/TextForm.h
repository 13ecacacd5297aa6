// How a file stores its text: a byte-order mark in front or not, 8-bit or UTF-16 bytes. Load sets both aside and the
// result gets both back, so that what is not re-timed comes back byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "files/Utf16.h"

/// The UTF-8 byte-order mark; a UTF-16 file's mark reads as these three bytes once decoded.
inline constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

/// How a loaded file stored its text.
struct TTextForm {
    TTextEncoding Encoding = TTextEncoding::EightBit;
    /// The file began with a mark, which was set aside before its text was read.
    bool Mark = false;
};

/// What goes in front of a result's bytes: the file's mark in its own encoding (EF BB BF, FF FE or FE FF), or
/// nothing when the file had none or the result is empty. The mark belongs to the file, never to a line.
std::string_view ResultMark(const TTextForm& form, bool emptyResult);

/// A whole result, written in the form of the file it came from: the mark in front, UTF-16 when the file was.
/// Fails as EncodeUtf16 does.
std::string ResultBytes(const TTextForm& form, std::string_view text);
