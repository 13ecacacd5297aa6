// What --dry-run shows of a file: the range found with its lines, the anchors or the sync points, the factor and
// offset, the job as points to paste, the warnings.
#pragma once

#include <string>

#include "cli/BatchRetime.h"
#include "cli/Options.h"

/// Reads, checks and converts options.Input as the real run does, by the same conversion over pieces cut up as shape
/// says, writes nothing, and gives what it found, one fact a line:
///   film.srt: 812 subtitles, starts from 00:00:00,500 on line 2 to 02:10:00,000 on line 3410
///     first anchor 00:00:18,000 (line 6, from --first-at) -> 00:00:20,000
///     last anchor 02:03:04,000 (line 3405, from --last-at) -> 02:08:00,000
///     factor and offset ×1.039913, +1.282 s
///     points: --point 00:00:18,000=00:00:20,000 --point 02:03:04,000=02:08:00,000
///     warning: 2 new values are below zero, the first on line 5
/// With --point, each point takes the place of the anchors ("sync point 00:05:00,000 (line 90) -> 00:04:30,000"),
/// and each pair of them has its factor and offset ("between 00:05:00,000 and 00:05:30,000: factor and offset ...").
/// With --sync-to, the lines of the search that found the points (foundBy) follow the first line.
/// Fails as the re-timing of the file would.
std::string DryRunReport(const TOptions& options, const TBatchShape& shape = {}, const std::string& foundBy = {});
