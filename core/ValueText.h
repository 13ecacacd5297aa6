// A value as the user types it and reads it: a frame number for MicroDVD, a time code for SubRip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Format.h"

/// A typed value: the integer text conversion for MicroDVD (" 100" -> 100), TimeToMs for SubRip, which reads
/// "0:00:20" by its structure where the fixed positions fail; fails as they do.
std::int32_t ValueFromText(TFormat format, std::string_view text);

/// A value as the user types it, which ValueFromText reads back: (MicroDvd, 250) -> "250",
/// (SubRip, 18000) -> "00:00:18,000", (SubRip, -1500) -> "-00:00:01,500". SubRip values of 100 hours or more in
/// magnitude have no such form: they are written with three-digit hours, which no time code may have.
std::string ValueText(TFormat format, std::int32_t value);
