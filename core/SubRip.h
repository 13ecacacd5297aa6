// SubRip lines and time codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/SubList.h"

/// A time code as read: its value, the offset right after it in the text, and whether its structure was read.
struct TTimeCode {
    std::int32_t Ms = 0;
    std::size_t End = 0;
    bool ByStructure = false;
};

/// "01:02:03,456" -> 3723456 by the fixed field positions (separators never looked at, fields by the integer text
/// conversion), ending at offset 12. Where they fail, by the structure: blanks, an optional "-", H:M:S of 1 or 2 digits
/// each, optionally "," or "." and 1 to 3 digits, then the end or a blank: "0:55:40,920 x" -> 3340920, ending at 11.
/// When both fail, the message is the fixed reading's.
TTimeCode ReadTimeCode(std::string_view text);

/// The value of ReadTimeCode: "01:02:03,456" -> 3723456, "0:00:01" -> 1000.
std::int32_t TimeToMs(std::string_view text);

/// 3723456 -> "01:02:03,456"; hours have no upper limit and negative values give negative fields (-1 -> "00:00:00,0-1").
/// The whole 64-bit count is written, never reduced to 32 bits: 4319999988 -> "1199:59:59,988".
std::string MsToTime(std::int64_t ms);

/// MsToTime appended to text.
void AppendMsToTime(std::string& text, std::int64_t ms);

/// Whether MsToTime writes ms in the fixed form hh:mm:ss,mmm, 12 characters: 0 to 99:59:59,999.
bool IsPlainTime(std::int64_t ms) noexcept;

/// The start and the end of a timing line, in milliseconds.
struct TSrtTiming {
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
};

/// "00:00:01,000 --> 00:00:02,000" -> 1000, 2000. With a blank before the arrow the start is the text before it less
/// one character, else all of it ("00:00:01,234--> ..." -> 1234), or less one character when all of it cannot be read.
/// With a blank after the arrow, or where it reads by the fixed positions, the end is the text from the second
/// character after the arrow, else all of the text after it ("...-->00:00:02,000" -> 2000), or again from the second
/// character when that cannot be read. A line without "-->" fails with "'%s' is not a valid SubRip timing line".
TSrtTiming SplitSrtTiming(std::string_view line);

/// The record of the line, its text a view of the line: a timing line when it contains "-->", else a plain line
/// (0, 0); fails on a bad time code. Text is the whole line, except for a timing line with a start above 0: what
/// follows its end time code as it was read, "00:00:01,000 --> 00:00:02,000 X1:100" -> 1000, 2000, " X1:100",
/// "0:00:01,000 --> 0:00:02 X1:100" -> " X1:100". readByStructure, when given, gets how many of the line's time codes
/// were read by their structure; only a line with a start above 0, which is written anew, counts them. timing, when
/// given, gets whether the line holds "-->", so is a timing line, re-timed or kept as it is.
TSub SrtLineRecord(std::string_view line, int* readByStructure = nullptr, bool* timing = nullptr);

/// Appends one record for the line (SrtLineRecord); fails and appends nothing on a bad time code. A line whose time
/// codes were read by their structure notes how many in the list.
void ParseSrtLine(std::string_view line, TSubList& subs);

/// The output line of a record: Start > 0 gives MsToTime(newStart) + " --> " + MsToTime(newStop) + Text, any other record its Text.
std::string SrtOutputLine(const TSub& sub, std::int64_t newStart, std::int64_t newStop);

/// SrtOutputLine appended to text.
void AppendSrtOutputLine(std::string& text, const TSub& sub, std::int64_t newStart, std::int64_t newStop);
