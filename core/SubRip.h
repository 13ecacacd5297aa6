// SubRip lines and time codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/SubList.h"

/// "01:02:03,456" -> 3723456: fixed field positions, separators never looked at, fields by the integer text conversion.
std::int32_t TimeToMs(std::string_view text);

/// 3723456 -> "01:02:03,456"; hours have no upper limit and negative values give negative fields (-1 -> "00:00:00,0-1").
/// The whole 64-bit count is written, never reduced to 32 bits: 4319999988 -> "1199:59:59,988".
std::string MsToTime(std::int64_t ms);

/// MsToTime appended to text.
void AppendMsToTime(std::string& text, std::int64_t ms);

/// The start and the end of a timing line, in milliseconds.
struct TSrtTiming {
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
};

/// "00:00:01,000 --> 00:00:02,000" -> 1000, 2000: the start before the arrow less one character, the end from the second character after it.
/// A line without "-->" fails with "'%s' is not a valid SubRip timing line".
TSrtTiming SplitSrtTiming(std::string_view line);

/// The record of the line, its text a view of the line: a timing line when it contains "-->", else a plain line
/// (0, 0); fails on a bad time code. Text is the whole line, except for a timing line with a start above 0: what
/// follows its end time code, "00:00:01,000 --> 00:00:02,000 X1:100" -> 1000, 2000, " X1:100".
TSub SrtLineRecord(std::string_view line);

/// Appends one record for the line (SrtLineRecord); fails and appends nothing on a bad time code.
void ParseSrtLine(std::string_view line, TSubList& subs);

/// The output line of a record: Start > 0 gives MsToTime(newStart) + " --> " + MsToTime(newStop) + Text, any other record its Text.
std::string SrtOutputLine(const TSub& sub, std::int64_t newStart, std::int64_t newStop);

/// SrtOutputLine appended to text.
void AppendSrtOutputLine(std::string& text, const TSub& sub, std::int64_t newStart, std::int64_t newStop);
