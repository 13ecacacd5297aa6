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

/// Bytes in the code page as UTF-8; a byte the code page leaves undefined becomes U+FFFD:
/// "\x9A" in windows-1250 -> "š" ("\xC5\xA1").
std::string DecodeCodePage(std::string_view bytes, const std::string& codePage);

/// UTF-8 as bytes in the code page: "š" in windows-1250 -> "\x9A". A character the code page cannot store fails with
/// "Line %d holds \"%s\" (U+%04X), which %s cannot store", naming line, the character and the code page; the
/// failure carries line as its line.
std::string EncodeCodePage(std::string_view utf8, const std::string& codePage, int line);
