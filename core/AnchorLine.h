// The subtitles a user picks by their lines as the rule's anchors, and how the window tells them.
#pragma once

#include <cstdint>
#include <string>

#include "core/Retime.h"
#include "core/SubList.h"

/// The record, counted from 0, whose start a line of the file stands for, or -1 for a line of no subtitle. MicroDVD:
/// the line itself unless it is a kept line. SubRip: a timing line with a start above 0; its counter line (the line
/// just before it); or any other line of its block (the lines between blank lines), which takes the nearest timing
/// line above it in the block. A blank line belongs to no block.
int SubtitleOfLine(const TSubList& subs, TFormat format, int line);

/// The number of the subtitle that a record is, counted from 1 among the records that take part in the range, or 0
/// for a record that takes no part: in a SubRip file the n-th timing line with a start above 0.
int SubtitleNumber(const TSubList& subs, TFormat format, int record);

/// A subtitle as the window names it, by its number and its line of the file: "#790 (line 3537)".
std::string SubtitleText(const TSubList& subs, TFormat format, int record);

/// The subtitle with the next start above the record's, the first of them in the file when several share it, or -1:
/// the one that takes the first anchor's place when the smallest start is a stray cue.
int NextByStart(const TSubList& subs, TFormat format, int record);

/// The subtitle with the next start below the record's, the first of them in the file when several share it, or -1.
int PreviousByStart(const TSubList& subs, TFormat format, int record);

/// One line of the anchor readout: which ("First" or "Last"), the subtitle, its start, and whether the user chose it
/// or it is the smallest or largest start: "First: #4 (line 14), 00:01:02,000",
/// "Last: #8 (line 30), 02:03:04,000 (largest start)".
std::string AnchorLineText(const char* which, const TSubList& subs, TFormat format, int record, bool chosen);
