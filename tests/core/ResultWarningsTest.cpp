#include "core/ResultWarnings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Conversion.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "tests/core/CaseName.h"

namespace {

using TLines = std::vector<std::string>;

TSubList Load(TFormat format, const TLines& lines)
{
    TSubList subs;
    for (const std::string& line : lines) {
        if (format == TFormat::MicroDvd)
            ParseSubLine(line, subs);
        else
            ParseSrtLine(line, subs);
    }
    return subs;
}

struct TWarningRow {
    const char* Name;
    TFormat Format;
    TLines Lines;
    std::string First;
    std::string Last;
    TLines Texts;
};

class ResultWarningsTest : public testing::TestWithParam<TWarningRow> {};

TEST_P(ResultWarningsTest, CountsEachKindWithItsFirstLine)
{
    const TWarningRow& row = GetParam();
    const TSubList subs = Load(row.Format, row.Lines);
    TResultWarnings warnings(row.Format);
    ConvertSubs(subs, row.Format, ValueFromText(row.Format, row.First), ValueFromText(row.Format, row.Last), ".",
                [](std::string_view) {}, &warnings);
    EXPECT_EQ(warnings.Texts(), row.Texts);
    EXPECT_EQ(warnings.Empty(), row.Texts.empty());
}

const TLines TwoSubtitles{"1", "00:00:18,000 --> 00:00:20,000", "Hello", "", "2", "02:03:04,000 --> 02:03:06,500", "Bye"};

INSTANTIATE_TEST_SUITE_P(ResultWarnings, ResultWarningsTest,
    testing::ValuesIn(std::vector<TWarningRow>{
        {"SrtNothingToSay", TFormat::SubRip, TwoSubtitles, "00:00:20,000", "02:08:00,000", {}},
        {"SrtNegativeFirstTime", TFormat::SubRip,
         {"1", "00:00:01,000 --> 00:00:02,000", "a", "2", "00:00:03,000 --> 00:00:04,000", "b"}, "00:00:-5,000",
         "00:00:01,000", {"2 new values are below zero, the first on line 2"}},
        {"SrtEndJustBelowZero", TFormat::SubRip,
         {"00:00:02,000 --> 00:00:01,000", "00:00:03,000 --> 00:00:04,000"}, "00:00:00,000", "00:00:01,000",
         {"1 new value is below zero, on line 1"}},
        {"SrtHundredHours", TFormat::SubRip,
         {"00:00:01,000 --> 00:00:13,000", "a", "00:00:02,000 --> 00:00:03,000", "b"}, "00:00:00,000",
         "99:59:59,999",
         {"2 time codes have 100 hours or more and cannot be loaded again, the first on line 1"}},
        {"SrtJustBelowHundredHours", TFormat::SubRip,
         {"00:00:01,000 --> 00:00:02,000", "00:00:02,000 --> 00:00:03,000"}, "99:59:57,999", "99:59:58,999", {}},
        {"SrtKeptTimingLines", TFormat::SubRip,
         {"1", "00:00:00,000 --> 00:00:05,000", "x", "00:00:10,000 --> 00:00:12,000", "-1:00:00,000 --> 00:00:01,000",
          "00:00:20,000 --> 00:00:22,000"},
         "00:00:10,000", "00:00:20,000",
         {"2 timing lines with a start of 0 or less were kept unchanged, the first on line 2"}},
        {"SrtKeptTimingLineFirst", TFormat::SubRip,
         {"00:00:00,000 --> 00:00:05,000", "00:00:10,000 --> 00:00:12,000", "00:00:20,000 --> 00:00:22,000"},
         "00:00:10,000", "00:00:20,000",
         {"1 timing line with a start of 0 or less was kept unchanged, on line 1"}},
        {"SrtAllKinds", TFormat::SubRip,
         {"00:00:00,000 --> 00:00:01,000", "00:00:01,000 --> 00:00:02,000", "00:00:02,000 --> 00:00:30,000"},
         "-1:00:00,000", "99:00:00,000",
         {"1 new value is below zero, on line 2",
          "1 time code has 100 hours or more and cannot be loaded again, on line 3",
          "1 timing line with a start of 0 or less was kept unchanged, on line 1"}},
        {"SubNothingToSay", TFormat::MicroDvd, {"{100}{150}a", "{200}{250}b"}, "1000", "2000", {}},
        {"SubNegativeFrames", TFormat::MicroDvd, {"{100}{150}a", "{200}{250}b"}, "-10", "0",
         {"2 new values are below zero, the first on line 1"}},
        {"SubExponentForm", TFormat::MicroDvd, {"{0}{1000000}x", "{1}{1}y"}, "0", "2000000000",
         {"1 frame number lies outside 32 bits and cannot be loaded again, on line 1"}},
        {"SubLimitsOf32Bits", TFormat::MicroDvd, {"{0}{0}x", "{1}{1}y", "{2}{3}z"}, "-1", "2147483645",
         {"2 new values are below zero, the first on line 1",
          "1 frame number lies outside 32 bits and cannot be loaded again, on line 3"}},
    }),
    TCaseName());

TEST(ResultWarnings, PiecesMergedInOrderGiveTheWholeResult)
{
    const TLines lines{"{0}{-5}a", "{10}{20}b", "{20}{-30}c", "{30}{40}d"};
    const TSubList whole = Load(TFormat::MicroDvd, lines);
    TResultWarnings expected(TFormat::MicroDvd);
    ConvertSubs(whole, TFormat::MicroDvd, 0, 30, ".", [](std::string_view) {}, &expected);

    const TRange range = ReferenceRange(whole, TFormat::MicroDvd);
    const TSubList front = Load(TFormat::MicroDvd, {lines[0], lines[1]});
    const TSubList back = Load(TFormat::MicroDvd, {lines[2], lines[3]});
    TResultWarnings merged(TFormat::MicroDvd);
    TResultWarnings later(TFormat::MicroDvd, 3);
    // The later piece is converted first, as on another core.
    ConvertSubs(back, TFormat::MicroDvd, range, 0, 30, ".", [](std::string_view) {}, &later);
    ConvertSubs(front, TFormat::MicroDvd, range, 0, 30, ".", [](std::string_view) {}, &merged);
    merged.Merge(later);
    EXPECT_EQ(merged.Texts(), expected.Texts());
    EXPECT_EQ(merged.Texts(), TLines{"2 new values are below zero, the first on line 1"});

    TResultWarnings quietFront(TFormat::MicroDvd);
    quietFront.Merge(later);
    EXPECT_EQ(quietFront.Texts(), TLines{"1 new value is below zero, on line 3"});
}

} // namespace
