// The extension of a file name and the format it stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Format.h"

/// From the last "." to the end, unless "\", "/" or ":" follows it: "C:\subs\film.sub" -> ".sub", "C:\subs.old\film" -> "".
std::string ExtractFileExt(std::string_view fileName);

/// ".sub" -> MicroDvd, ".srt" -> SubRip, in any ASCII case (".SUB", ".Srt"); anything else -> none.
std::optional<TFormat> FormatOfExt(std::string_view ext);

/// Whether the name ends with ext, ASCII case aside: "film.SRT" ends with ".srt"; every name ends with "".
bool EndsWithExt(std::string_view fileName, std::string_view ext);
