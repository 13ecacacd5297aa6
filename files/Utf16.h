// UTF-16 text: told from 8-bit text by its first bytes, decoded to UTF-8 and encoded back with utf8cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"

/// How a file's bytes stand for its text: 8-bit characters taken as they are, or UTF-16 in one byte order.
enum class TTextEncoding { EightBit, Utf16Le, Utf16Be };

/// The encoding that a file's first four bytes show (all of them when the file is shorter): FF FE is UTF-16 LE and
/// FE FF is UTF-16 BE; without those marks [b,00,c,00] is UTF-16 LE and [00,b,00,c] UTF-16 BE, with b and c not 00;
/// anything else is 8-bit text. FF FE 00 00 and 00 00 FE FF fail with "UTF-32 text is not supported".
TTextEncoding DetectEncoding(std::string_view firstBytes);

/// The UTF-8 of a piece of UTF-16 text appended to out, up to its first fault, which is given back: "Invalid UTF-16
/// text: unpaired surrogate at byte offset N", N counted from 0 in the file, whose bytes the piece begins at offset;
/// or, at the end of the text (last), "Invalid UTF-16 text: odd number of bytes" for a byte left over. A piece that is
/// not the last ends where a character ends. "A\0" -> "A"; "\x3D\xD8" "A\0" at offset 2 -> fault at byte offset 2.
std::optional<TError> AppendUtf8OfUtf16(std::string_view piece, TTextEncoding encoding, std::uint64_t offset, bool last,
                                        std::string& out);

/// The UTF-16 of UTF-8 text appended to out: "\xC3\xA9" -> "\xE9\0" (LE). Bytes that are no UTF-8 fail with "Cannot
/// write the text as UTF-16: invalid UTF-8 at byte offset N", N counted from 0 in text.
void AppendUtf16OfUtf8(std::string_view text, TTextEncoding encoding, std::string& out);

/// How many UTF-16 units the UTF-8 text becomes: one for each character, two for one beyond U+FFFF. "A\xC3\xA9" -> 2.
std::size_t Utf16UnitsOf(std::string_view text) noexcept;

/// A whole UTF-16 text as UTF-8: "\xFF\xFE" "A\0" -> "\xEF\xBB\xBF" "A". Fails at its first fault.
std::string DecodeUtf16(std::string_view bytes, TTextEncoding encoding);

/// A whole UTF-8 text as UTF-16: "\xEF\xBB\xBF" "A" -> "\xFF\xFE" "A\0" (LE). Fails as AppendUtf16OfUtf8 does.
std::string EncodeUtf16(std::string_view text, TTextEncoding encoding);
