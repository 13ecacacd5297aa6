// The hint that a file which fails to load is probably of another kind.
#pragma once

#include <string>
#include <string_view>

#include "core/Retime.h"

/// Whose message the hint ends: the batch tool names its option, the window, which has none, does not.
enum class THintFor { BatchTool, Window };

/// The sentence that the message of a rejected line ends with when the file, read as format, looks like another kind,
/// or empty. head is the text at the start of the file. A ".sub" whose first lines are a counter and a SubRip timing
/// line gives "(the file looks like SubRip: try --format srt)" (the window's "(the file looks like SubRip)"); one that
/// starts with "[INFORMATION]" or "00:00:00.00,00:00:00.00", "(the file looks like SubViewer)"; a ".srt" that starts
/// with "WEBVTT", "(the file looks like WebVTT)".
std::string FormatHint(TFormat format, std::string_view head, THintFor hintFor);
