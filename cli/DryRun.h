// What --dry-run shows of a file: the range found with its lines, the anchors, the factor and offset, the warnings.
#pragma once

#include <string>

#include "cli/Options.h"

/// Reads, checks and converts options.Input as the window's Load and Convert do, writes nothing, and gives what it
/// found, one fact a line:
///   film.srt: 812 subtitles, starts from 00:00:00,500 on line 2 to 02:10:00,000 on line 3410
///     first anchor 00:00:18,000 (line 6, from --first-at) -> 00:00:20,000
///     last anchor 02:03:04,000 (line 3405, from --last-at) -> 02:08:00,000
///     factor and offset ×1.039913, +1.282 s
///     warning: 2 new values are below zero, the first on line 5
/// Fails as the re-timing of the file would.
std::string DryRunReport(const TOptions& options);
