// The extension of a file name and the format it stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Retime.h"

/// From the last "." to the end, unless "\", "/" or ":" follows it: "C:\subs\film.sub" -> ".sub", "C:\subs.old\film" -> "".
std::string ExtractFileExt(std::string_view fileName);

/// ".sub" -> MicroDvd, ".srt" -> SubRip, byte for byte (".SUB" is neither); anything else -> none.
std::optional<TFormat> FormatOfExt(std::string_view ext);
