// The 8-bit code pages in which the panes show text that is not UTF-8, converted by iconv.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The code page taken when nothing better is known.
inline constexpr std::string_view DefaultCodePage = "windows-1252";

/// The code pages offered to the user, in the order they are listed: "windows-1250" to "windows-1257",
/// "ISO-8859-1" to "ISO-8859-16", "KOI8-R".
const std::vector<std::string>& CodePages();

/// The script of a code page of CodePages(): "windows-1250" -> "Central European", "KOI8-R" -> "Russian".
std::string CodePageScript(const std::string& codePage);

/// How the "Text encoding" drop-down names a code page: "windows-1250" -> "windows-1250 (Central European)".
std::string CodePageEntry(const std::string& codePage);

/// The character that stands for a byte the code page leaves undefined: U+EF00 plus the byte, in the private use
/// area, so that the byte comes back as it was when the text is stored again: 0x81 -> U+EF81.
inline constexpr unsigned UndefinedByteBase = 0xEF00;

/// Bytes in the code page as UTF-8; a byte the code page leaves undefined becomes its stand-in character
/// (UndefinedByteBase): "\x9A" in windows-1250 -> "š" ("\xC5\xA1"), "\x81" in windows-1252 -> U+EF81.
std::string DecodeCodePage(std::string_view bytes, const std::string& codePage);

/// UTF-8 as bytes in the code page: "š" in windows-1250 -> "\x9A"; the stand-in of a byte that the code page leaves
/// undefined -> that byte. Any other character the code page cannot store fails with
/// "Line %d holds \"%s\" (U+%04X), which %s cannot store", naming line, the character and the code page; the
/// failure carries line as its line.
std::string EncodeCodePage(std::string_view utf8, const std::string& codePage, int line);
