// Large, realistic subtitle files for the benchmarks: the same bytes for the same count on every machine.
#pragma once

#include <string>

/// A SubRip file of count subtitles: counter, timing line, one or two text lines with non-ASCII UTF-8 bytes and
/// tags, blank line; CR LF breaks. Every time code stays below 100 hours, the cues closer together in a longer file.
std::string GenerateSrt(int count);

/// A MicroDVD file of count subtitles, with "|" line breaks and "{y:i}" codes; CR LF breaks.
std::string GenerateSub(int count);
