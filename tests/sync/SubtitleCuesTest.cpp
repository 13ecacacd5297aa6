/*
 * Writes small subtitle files to a temporary folder and checks the cues, line numbers and frame
 * rate read from them. Cues stay in their file's own unit, milliseconds or frames, until CuesInMs
 * converts them with a rate from the caller. They can come straight from a file or from a list
 * loaded before, and both ways must agree on the same bytes. The header's rate and the errors for
 * a broken line and a missing file have tests of their own.
 */
#include "sync/SubtitleCues.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "files/Loading.h"
#include "tests/files/TempFolder.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(SubtitleCues, SubRipKeepsTheTimingLinesWithTheirLines)
{
    TTempFolder folder;
    // The mark changes no line number; a timing line with a start of 0 is a plain line and no cue.
    const std::string name = folder.Write("ref.srt", "\xEF\xBB\xBF"
                                                     "1\r\n00:00:00,000 --> 00:00:01,000\r\nzero\r\n\r\n"
                                                     "2\n0:00:05,5 --> 00:00:07,250\nhello\n\n"
                                                     "3\n00:01:00,000 --> 00:01:02,000\nbye\n");
    const TSubtitleCues cues = ReadSubtitleCues(name, TFormat::SubRip);
    ASSERT_EQ(cues.Cues.size(), 2u);
    // The digits after the comma count milliseconds, not decimals of a second, so 5,5 gives 5000 +
    // 5.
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
    // The rate passed in is used, not the header's: at 24, frame 24 is 1000 ms, where 24000 / 1001
    // would give 1001.
    const std::vector<TCue> ms = CuesInMs(cues, 24);
    EXPECT_EQ(ms[0].Start, 1000);
    EXPECT_EQ(ms[0].End, 2000);
    // An end before its start is taken as the start.
    EXPECT_EQ(ms[1].End, ms[1].Start);
}

/// A text of ASCII as UTF-16 LE with its mark.
std::string Utf16Le(std::string_view ascii)
{
    std::string bytes = "\xFF\xFE";
    // The zero is appended as a char, since a string literal holding only a zero would add
    // nothing.
    for (const char c : ascii)
        (bytes += c) += '\0';
    return bytes;
}

TEST(SubtitleCues, AListGivesTheCuesOfItsFile)
{
    TTempFolder folder;
    // Real files' line breaks, marks, headers, a header with no rate, and a file whose header is not its first line.
    const std::pair<const char*, std::string> files[] = {
        {"film.srt", ReadFileBytes(KALVERO_TEST_DATA "/film.srt")},
        {"film.sub", ReadFileBytes(KALVERO_TEST_DATA "/film.sub")},
        {"rules.srt", ReadFileBytes(KALVERO_TEST_DATA "/cli-reading-rules.srt")},
        {"rules.sub", ReadFileBytes(KALVERO_TEST_DATA "/cli-reading-rules.sub")},
        {"lone-cr.sub", ReadFileBytes(KALVERO_TEST_DATA "/lone-cr-breaks.sub")},
        {"header.sub", "{1}{1}29,97\r\n{30}{60}a\r\n"},
        {"no-rate.sub", "{1}{1}\n{30}{60}a\n"},
        {"second.sub", "{30}{60}a\n{1}{1}25\n"},
        {"utf16.srt", Utf16Le("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\n00:00:03,000 --> 00:00:04,000\nb\n")},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string file = folder.Write(name, bytes);
        const TFormat format = std::string_view(name).ends_with(".sub") ? TFormat::MicroDvd : TFormat::SubRip;
        std::string text;
        TSubList subs;
        LoadSubtitles(file, format, text, subs);
        const TSubtitleCues read = ReadSubtitleCues(file, format), listed = CuesOfList(subs, format);
        EXPECT_EQ(listed.HeaderRate, read.HeaderRate);
        ASSERT_EQ(listed.Cues.size(), read.Cues.size());
        // Two empty lists would agree as well, so the file must have given at least one cue.
        ASSERT_FALSE(read.Cues.empty());
        for (std::size_t i = 0; i < read.Cues.size(); ++i) {
            EXPECT_EQ(listed.Cues[i].Start, read.Cues[i].Start) << i;
            EXPECT_EQ(listed.Cues[i].Stop, read.Cues[i].Stop) << i;
            EXPECT_EQ(listed.Cues[i].Line, read.Cues[i].Line) << i;
        }
    }
}

TEST(SubtitleCues, HeaderRates)
{
    // A comma or a point may separate the decimals. 29,97 and 23.9760 become exact fractions over
    // 1001, while 23.98 stays as written.
    const std::pair<const char*, double> rows[] = {
        {"{1}{1}25", 25},       {"{1}{1}29,97", 30000.0 / 1001}, {"{1}{1}23.9760", 24000.0 / 1001},
        {"{1}{1}23.98", 23.98}, {"{1}{1}59.94", 60000.0 / 1001}, {"{1}{1}12.5", 12.5}};
    for (const auto& [line, rate] : rows) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(HeaderFrameRate(line));
        EXPECT_DOUBLE_EQ(*HeaderFrameRate(line), rate);
    }
    // A rate of zero, text after the number, two different frames or a missing number leave the
    // line without a rate.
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
