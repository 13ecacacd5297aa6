// Guessing the code page of a text's lines that are not UTF-8, with uchardet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// How many bytes of such lines the guess looks at: enough for any subtitle file, and quick.
inline constexpr std::size_t DetectionSample = 64 * 1024;

/// The code page of CodePages() that uchardet finds for the lines that are not valid UTF-8, or DefaultCodePage when
/// it is unsure (no such line, no answer, or an answer outside the list). ISO-8859-1 and ISO-8859-9 answers are
/// taken as windows-1252 and windows-1254, which show the same letters and store more, as web browsers do; any other
/// ISO-8859 answer gives way to the Windows code page of its script when the lines hold bytes 0x80 to 0x9F.
std::string DetectCodePage(std::string_view text);
