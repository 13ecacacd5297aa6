// The hint that a file which fails to load is probably of another kind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/Retime.h"

/// How many bytes at the start of a file the hint looks at.
inline constexpr std::size_t FormatHintHead = 4096;

/// The text FormatHint looks at: the first FormatHintHead bytes of a text given in pieces, as the reading rules see
/// it, so that both programs judge the same bytes however they cut the text.
std::string HeadOfText(const std::vector<std::string_view>& pieces);

/// Whose message the hint ends: the batch tool names its option, the window, which has none, does not.
enum class THintFor { BatchTool, Window };

/// The sentence that the message of a rejected line ends with when the file, read as format, looks like another kind,
/// or empty. head is the text at the start of the file, of which the first FormatHintHead bytes count. A ".sub" whose first lines are a counter and a SubRip timing
/// line gives "(the file looks like SubRip: try --format srt)" (the window's "(the file looks like SubRip)"); one that
/// starts with "[INFORMATION]" or "00:00:00.00,00:00:00.00", "(the file looks like SubViewer)"; a ".srt" that starts
/// with "WEBVTT", "(the file looks like WebVTT)".
std::string FormatHint(TFormat format, std::string_view head, THintFor hintFor);

/// The failure with the hint after its message, in the same line, when it names a rejected line of the file and
/// FormatHint has one: "'1' is not a valid MicroDVD line (the file looks like SubRip: try --format srt)". Any other
/// failure comes back as it is.
TError WithFormatHint(const TError& failure, TFormat format, std::string_view head, THintFor hintFor);
