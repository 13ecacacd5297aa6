#include "sync/SubtitleCues.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/files/TempFolder.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(SubtitleCues, SubRipKeepsTheTimingLinesWithTheirLines)
{
    TTempFolder folder;
    // The mark changes no line number; a timing line with a start of 0 is a plain line and no cue.
    const std::string name = folder.Write("ref.srt", "\xEF\xBB\xBF" "1\r\n00:00:00,000 --> 00:00:01,000\r\nzero\r\n\r\n"
                                                     "2\n0:00:05,5 --> 00:00:07,250\nhello\n\n"
                                                     "3\n00:01:00,000 --> 00:01:02,000\nbye\n");
    const TSubtitleCues cues = ReadSubtitleCues(name, TFormat::SubRip);
    ASSERT_EQ(cues.Cues.size(), 2u);
    EXPECT_EQ(cues.Cues[0].Start, 5005);
    EXPECT_EQ(cues.Cues[0].Stop, 7250);
    EXPECT_EQ(cues.Cues[0].Line, 6u);
    EXPECT_EQ(cues.Cues[1].Line, 10u);
    EXPECT_FALSE(cues.HeaderRate);
    const std::vector<TCue> ms = CuesInMs(cues, 25);
    EXPECT_EQ(ms[1].Start, 60000);
}

TEST(SubtitleCues, MicroDvdHeaderGivesTheRate)
{
    TTempFolder folder;
    const std::string name = folder.Write("ref.sub", "{1}{1}23.976\r\n\r\n{24}{48}one\r\n{100}{90}backwards\r\n");
    const TSubtitleCues cues = ReadSubtitleCues(name, TFormat::MicroDvd);
    ASSERT_EQ(cues.Cues.size(), 2u);
    EXPECT_EQ(cues.Cues[0].Line, 3u);
    ASSERT_TRUE(cues.HeaderRate);
    EXPECT_DOUBLE_EQ(*cues.HeaderRate, 24000.0 / 1001);
    const std::vector<TCue> ms = CuesInMs(cues, 24);
    EXPECT_EQ(ms[0].Start, 1000);
    EXPECT_EQ(ms[0].End, 2000);
    // An end before its start is taken as the start.
    EXPECT_EQ(ms[1].End, ms[1].Start);
}

TEST(SubtitleCues, HeaderRates)
{
    const std::pair<const char*, double> rows[] = {
        {"{1}{1}25", 25}, {"{1}{1}29,97", 30000.0 / 1001}, {"{1}{1}23.9760", 24000.0 / 1001}, {"{1}{1}23.98", 23.98},
        {"{1}{1}59.94", 60000.0 / 1001}, {"{1}{1}12.5", 12.5}};
    for (const auto& [line, rate] : rows) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(HeaderFrameRate(line));
        EXPECT_DOUBLE_EQ(*HeaderFrameRate(line), rate);
    }
    for (const char* none : {"{1}{1}0", "{1}{1}25fps", "{1}{2}25", "{1}{1}"})
        EXPECT_FALSE(HeaderFrameRate(none)) << none;
}

TEST(SubtitleCues, AFailingLineIsNamed)
{
    TTempFolder folder;
    const std::string sub = folder.Write("bad.sub", "{1}{2}fine\n{x}{5}broken\n");
    try {
        ReadSubtitleCues(sub, TFormat::MicroDvd);
        FAIL() << "no failure";
    } catch (const TError& e) {
        EXPECT_EQ(e.Line(), 2u);
    }
    EXPECT_THAT([&] { ReadSubtitleCues(folder / "missing.srt", TFormat::SubRip); },
                ThrowsMessage<TError>(StrEq("File not found")));
}

} // namespace
