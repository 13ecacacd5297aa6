/*
 * Checks the hint that tells a user which other subtitle format a file seems to hold when it is
 * read as the wrong one. A table runs FormatHint over the first bytes of a file for the batch
 * tool, and a separate test covers the window's wording. The last test passes errors through
 * WithFormatHint, which builds on the same recognition and adds the hint only to an error that
 * carries a line number.
 */
#include "files/FormatHint.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"

namespace {

// Format is the one the file is being read as, not the one Head holds; an empty Hint means that
// nothing is to be suggested.
struct THintRow {
    const char* Name;
    TFormat Format;
    std::string Head;
    const char* Hint;
};

const char* const SubRipHint = "(the file looks like SubRip: try --format srt)";

// SubRip needs both a counter and a readable timing on the next line: "1" followed by "Hello"
// gives no hint, nor does a timing whose hours have three digits. A byte order mark, blank lines
// and spaces around the counter are passed over, and the milliseconds may be missing. A SubViewer
// timing must have all its 23 characters, and "WEBVTT" must stand as a whole word.
const THintRow hintRows[] = {
    {"SubRipInSub", TFormat::MicroDvd, "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n", SubRipHint},
    {"SubRipInSubLfBreaks", TFormat::MicroDvd, "1\n00:00:01,000 --> 00:00:02,000\n", SubRipHint},
    {"SubRipInSubLoneCrBreaks", TFormat::MicroDvd, "1\r00:00:01,000 --> 00:00:02,000\r", SubRipHint},
    {"SubRipInSubAfterMarkAndBlankLines", TFormat::MicroDvd, "\xEF\xBB\xBF\r\n \t\r\n 12 \r\n0:00:01 --> 0:00:02",
     SubRipHint},
    {"SubRipInSubHeadEndsAfterTiming", TFormat::MicroDvd, "1\r\n00:00:01,000 --> 00:00:02,000", SubRipHint},
    {"CounterWithoutTiming", TFormat::MicroDvd, "1\r\nHello\r\n", ""},
    {"CounterThenUnreadableTiming", TFormat::MicroDvd, "1\r\n100:00:01,000 --> 00:00:02,000\r\n", ""},
    {"CounterOnly", TFormat::MicroDvd, "1", ""},
    {"MicroDvd", TFormat::MicroDvd, "{1}{1}25\r\n{10}{20}Hello\r\n", ""},
    {"SubViewerInformation", TFormat::MicroDvd, "[INFORMATION]\r\n[TITLE]Film\r\n", "(the file looks like SubViewer)"},
    {"SubViewerTiming", TFormat::MicroDvd, "00:00:01.00,00:00:04.00\r\nHello\r\n", "(the file looks like SubViewer)"},
    {"SubViewerTimingTooShort", TFormat::MicroDvd, "00:00:01.00,00:00:04.0", ""},
    {"WebVttInSrt", TFormat::SubRip, "WEBVTT\n\n00:01.000 --> 00:04.000\n", "(the file looks like WebVTT)"},
    {"WebVttWithTitleAfterMark", TFormat::SubRip, "\xEF\xBB\xBFWEBVTT - Film\r\n", "(the file looks like WebVTT)"},
    {"WebVttAlone", TFormat::SubRip, "WEBVTT", "(the file looks like WebVTT)"},
    {"WebVttWordLonger", TFormat::SubRip, "WEBVTTX\n", ""},
    {"SubRipInSrt", TFormat::SubRip, "1\n00:00:01,000 --> 00:00:02,000\n", ""},
    {"EmptyHead", TFormat::MicroDvd, "", ""},
};

void PrintTo(const THintRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " " << RowText(row.Head);
}

class FormatHintTest : public testing::TestWithParam<THintRow> {};

TEST_P(FormatHintTest, NamesTheKindTheFileLooksLike)
{
    EXPECT_EQ(FormatHint(GetParam().Format, GetParam().Head, THintFor::BatchTool), GetParam().Hint);
}

INSTANTIATE_TEST_SUITE_P(FormatHint, FormatHintTest, testing::ValuesIn(hintRows), TCaseName());

TEST(FormatHint, WindowNamesNoOption)
{
    // The same head gives the batch tool the advice to try an option, which a window user could
    // not follow.
    EXPECT_EQ(FormatHint(TFormat::MicroDvd, "1\r\n00:00:01,000 --> 00:00:02,000\r\n", THintFor::Window),
              "(the file looks like SubRip)");
    EXPECT_EQ(FormatHint(TFormat::MicroDvd, "[INFORMATION]", THintFor::Window), "(the file looks like SubViewer)");
}

TEST(FormatHint, FollowsTheMessageOfARejectedLineOnly)
{
    const std::string head = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";
    TError rejected("'1' is not a valid MicroDVD line");
    // The line number marks the error as one about a line; the error below without one stays as it
    // is, although the head is the same.
    rejected.SetLine(1);
    const TError hinted = WithFormatHint(rejected, TFormat::MicroDvd, head, THintFor::BatchTool);
    EXPECT_STREQ(hinted.what(), "'1' is not a valid MicroDVD line (the file looks like SubRip: try --format srt)");
    EXPECT_EQ(hinted.Line(), std::optional<std::uint64_t>(1));
    // A failure of the file as a whole, or a file of its own kind, keeps its message.
    EXPECT_STREQ(WithFormatHint(TError("Cannot open file"), TFormat::MicroDvd, head, THintFor::BatchTool).what(),
                 "Cannot open file");
    // This head begins with a MicroDVD line, so the hint is empty and not even a space is
    // appended. Since the same error object is used again, the earlier call must have left its
    // message alone.
    EXPECT_STREQ(WithFormatHint(rejected, TFormat::MicroDvd, "{1}{2}a\r\n1\r\n", THintFor::Window).what(),
                 "'1' is not a valid MicroDVD line");
}

} // namespace
