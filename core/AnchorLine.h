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

/// One line of the anchor readout: which ("First" or "Last"), the record's line from 1 and its start, and whether
/// the user chose it or it is the smallest or largest start:
/// "First: line 14, 00:01:02,000", "Last: line 30, 02:03:04,000 (largest start)".
std::string AnchorLineText(const char* which, int record, std::int32_t start, TFormat format, bool chosen);
