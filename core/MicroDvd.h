// MicroDVD lines: "{start}{end}text" into a record and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/SubList.h"

/// The text after the second "}", a view of the line, and the timing head "start end".
struct TSubLineParts {
    std::string_view Text;
    std::string Head;
};

/// "{100}{200}Hello" -> text "Hello", head "100 200". A line without "}" between its first and last character
/// ("", "Hello", "{100}") fails with "'%s' is not a valid MicroDVD line".
TSubLineParts SplitSubLine(std::string_view line);

/// The record of the line, its text a view of the line: "{100}{200}Hello" -> 100, 200, "Hello". Fails as
/// SplitSubLine and the integer text conversion do, the start first.
TSub SubLineRecord(std::string_view line);

/// Appends one record for the line to subs (SubLineRecord), or fails and appends nothing.
void ParseSubLine(std::string_view line, TSubList& subs);

/// "{1}{1}25", "{1}{1}23.976" or "{1}{1}29,97": "{1}{1}", digits, optionally "." or "," and digits, and nothing else.
/// As the first line of a file it is the frame-rate header, no subtitle; "{1}{1}25 " and "{1}{1}25fps" are not.
bool IsFrameRateHeader(std::string_view line);

/// "{", new start, "}{", new end, "}", text: 150, 250, "Hello" -> "{150}{250}Hello".
std::string SubOutputLine(std::int64_t newStart, std::int64_t newStop, std::string_view text,
                          std::string_view decimalSeparator = ".");

/// SubOutputLine appended to line.
void AppendSubOutputLine(std::string& line, std::int64_t newStart, std::int64_t newStop, std::string_view text,
                         std::string_view decimalSeparator = ".");
