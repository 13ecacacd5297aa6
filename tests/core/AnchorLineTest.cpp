// The subtitle a line of the file stands for, and the anchor readout's lines.
#include <gtest/gtest.h>

#include "core/AnchorLine.h"

namespace {

TEST(AnchorLine, SubRipLineTakesTheTimingLineOfItsBlock)
{
    TSubList subs;
    subs.Add(0, 0, "1");
    subs.Add(1000, 2000, "");
    subs.Add(0, 0, "Hello");
    subs.Add(0, 0, "");
    subs.Add(0, 0, "2");
    subs.Add(3000, 4000, " X1:10");
    subs.Add(0, 0, "first line");
    subs.Add(0, 0, "second line");
    subs.Add(0, 0, " \t");
    // A timing line with a start of 0 takes no part in the rule, and its block has no subtitle.
    subs.Add(0, 0, "00:00:00,000 --> 00:00:01,000");
    subs.Add(0, 0, "ad");
    subs.Add(0, 0, "");
    // Blocks without a blank line between them: a counter line goes with the timing line after it.
    subs.Add(5000, 6000, "");
    subs.Add(0, 0, "c");
    subs.Add(0, 0, "4");
    subs.Add(7000, 8000, "");
    const int expected[] = {1, 1, 1, -1, 5, 5, 5, 5, -1, -1, -1, -1, 12, 12, 15, 15};
    ASSERT_EQ(subs.Count(), int(std::size(expected)));
    for (int line = 0; line < subs.Count(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(SubtitleOfLine(subs, TFormat::SubRip, line), expected[line]);
    }
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::SubRip, -1), -1);
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::SubRip, subs.Count()), -1);
}

TEST(AnchorLine, MicroDvdLineIsItsOwnSubtitleButKeptLines)
{
    TSubList subs;
    subs.AddKept("{1}{1}25");
    subs.Add(10, 20, "a");
    subs.AddKept("");
    subs.Add(0, 5, "b");
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::MicroDvd, 0), -1);
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::MicroDvd, 1), 1);
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::MicroDvd, 2), -1);
    // A start of 0 is a subtitle in MicroDVD.
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::MicroDvd, 3), 3);
    EXPECT_EQ(SubtitleOfLine(subs, TFormat::MicroDvd, 4), -1);
}

TEST(AnchorLine, ReadoutNamesSubtitleLineValueAndWhereItCameFrom)
{
    TSubList srt;
    for (const auto& [start, text] :
         {std::pair{0, "1"}, {62000, ""}, {0, "a"}, {0, ""}, {0, "00:00:00,000 --> x"}, {0, ""}, {7384000, ""}})
        srt.Add(start, start + 1000, text);
    EXPECT_EQ(AnchorLineText("First", srt, TFormat::SubRip, 1, true), "First: #1 (line 2), 00:01:02,000");
    // A timing line with a start of 0 is no subtitle of the rule, so it takes no number.
    EXPECT_EQ(AnchorLineText("Last", srt, TFormat::SubRip, 6, false),
              "Last: #2 (line 7), 02:03:04,000 (largest start)");
    EXPECT_EQ(SubtitleNumber(srt, TFormat::SubRip, 4), 0);
    TSubList sub;
    sub.AddKept("{1}{1}25");
    sub.Add(-5, 0, "a");
    EXPECT_EQ(AnchorLineText("First", sub, TFormat::MicroDvd, 1, false), "First: #1 (line 2), -5 (smallest start)");
}

TEST(AnchorLine, NextSubtitleByStartSkipsEqualStartsAndOtherLines)
{
    // Starts by line: header, 500 (a stray cue), 18000, 3000 twice, a blank line, 500 again, 90000.
    TSubList subs;
    subs.AddKept("{1}{1}25");
    for (const int start : {500, 18000, 3000, 3000})
        subs.Add(start, start + 1, "x");
    subs.AddKept("");
    subs.Add(500, 501, "x");
    subs.Add(90000, 90001, "x");
    EXPECT_EQ(NextByStart(subs, TFormat::MicroDvd, 6), 3);
    EXPECT_EQ(NextByStart(subs, TFormat::MicroDvd, 3), 2);
    EXPECT_EQ(NextByStart(subs, TFormat::MicroDvd, 7), -1);
    EXPECT_EQ(PreviousByStart(subs, TFormat::MicroDvd, 7), 2);
    EXPECT_EQ(PreviousByStart(subs, TFormat::MicroDvd, 3), 1);
    EXPECT_EQ(PreviousByStart(subs, TFormat::MicroDvd, 1), -1);
    EXPECT_EQ(NextByStart(subs, TFormat::MicroDvd, -1), -1);
}

} // namespace
