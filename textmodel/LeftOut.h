// Subtitles left out of a result: the lines of a subtitle in its file, and the list without them.
#pragma once

#include <span>
#include <utility>

#include "core/Format.h"
#include "core/SubList.h"

/// The lines of the subtitle of a re-timed record, as the first and the last record of them, counted from 0. MicroDVD:
/// its line. SubRip: its counter line (the line before its timing line, when that is neither blank nor a timing line),
/// its timing line, and every line after it up to the next subtitle's counter line or timing line, or to the end.
/// For "1", "00:00:01,000 --> ...", "a", "", "2", "00:00:05,000 --> ...": record 1 -> lines 0 to 3.
std::pair<int, int> SubtitleLines(const TSubList& subs, TFormat format, int record);

/// The list without the lines of the subtitles of records (re-timed records, in any order), every other line as it is:
/// the list that a result leaving those subtitles out is converted from. The time codes read by their structure are
/// counted as the whole list counted them, from the first such line that stays.
TSubList ListWithout(const TSubList& subs, TFormat format, std::span<const int> records);
