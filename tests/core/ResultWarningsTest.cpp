/*
 * Checks the sentences a TResultWarnings collects while ConvertSubs retimes a list; the converted
 * lines go to an empty callback, so the warnings are what is compared. The table tests parse a
 * small file, convert it as a whole, with or without anchors, and compare Texts() in order. The
 * later tests cut a file into pieces that share one TSyncRetimer made from the range of the whole,
 * then join their warnings with Merge. For that, each piece needs the line number at which it
 * starts, and the pieces are merged in file order.
 */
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

// One file with the two new values for its smallest and largest start. The values are kept as text
// in the notation of the format, so a row can hold "00:00:-5,000" for SubRip and "-10" for
// MicroDVD.
struct TWarningRow {
    const char* Name;
    TFormat Format;
    TLines Lines;
    std::string First;
    std::string Last;
    // The order counts, since the vectors are compared element by element: SrtAllKinds expects
    // values below zero, then 100 hours or more, then kept lines. An empty list means the
    // conversion must stay silent.
    TLines Texts;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the row of a
// failed test.
void PrintTo(const TWarningRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " " << RowLines(row.Lines) << " to " << row.First << ", " << row.Last;
}

class ResultWarningsTest : public testing::TestWithParam<TWarningRow> {};

// The expected sentences cover the count, the first line concerned and the singular or plural
// wording, so a change to the wording of a warning has to be made in the tables as well.
TEST_P(ResultWarningsTest, CountsEachKindWithItsFirstLine)
{
    const TWarningRow& row = GetParam();
    const TSubList subs = Load(row.Format, row.Lines);
    TResultWarnings warnings(row.Format);
    // This overload gets the two new values and works out the range from the list itself. The
    // warnings object is passed by pointer and filled during the call, so it can be read only
    // afterwards.
    ConvertSubs(
        subs, row.Format, ValueFromText(row.Format, row.First), ValueFromText(row.Format, row.Last), ".",
        [](std::string_view) {}, &warnings);
    EXPECT_EQ(warnings.Texts(), row.Texts);
    // Empty() has to agree with Texts() in each row, so a caller may ask it first without building
    // the sentences.
    EXPECT_EQ(warnings.Empty(), row.Texts.empty());
}

// With 18 seconds sent to 20 seconds and 02:03:04 to 02:08:00, the last end comes out near
// 02:08:02,600. Nothing falls below zero or reaches 100 hours, and the smallest start comes first,
// so there is nothing to report.
const TLines TwoSubtitles{"1", "00:00:18,000 --> 00:00:20,000", "Hello", "",
                          "2", "02:03:04,000 --> 02:03:06,500", "Bye"};

// The smallest start goes to the first value, the largest to the last, and the rest follow on that
// line. In SubNegativeFrames 100 becomes -10 and 200 becomes 0, so 150 becomes -5: two values
// below zero. In SubLimitsOf32Bits one frame becomes 1073741823, which puts 2 at 2147483645, still
// loadable, and 3 at 3221225468, outside 32 bits. Counts are of values, not lines, so both ends of
// one timing line can count. SubRip lines with a start of 0 or less are kept and take no part in
// the range.
INSTANTIATE_TEST_SUITE_P(
    ResultWarnings, ResultWarningsTest,
    testing::ValuesIn(std::vector<TWarningRow>{
        {"SrtNothingToSay", TFormat::SubRip, TwoSubtitles, "00:00:20,000", "02:08:00,000", {}},
        {"SrtNegativeFirstTime",
         TFormat::SubRip,
         {"1", "00:00:01,000 --> 00:00:02,000", "a", "2", "00:00:03,000 --> 00:00:04,000", "b"},
         "00:00:-5,000",
         "00:00:01,000",
         {"2 new values are below zero, the first on line 2"}},
        {"SrtEndJustBelowZero",
         TFormat::SubRip,
         {"00:00:02,000 --> 00:00:01,000", "00:00:03,000 --> 00:00:04,000"},
         "00:00:00,000",
         "00:00:01,000",
         {"1 new value is below zero, on line 1"}},
        {"SrtHundredHours",
         TFormat::SubRip,
         {"00:00:01,000 --> 00:00:13,000", "a", "00:00:02,000 --> 00:00:03,000", "b"},
         "00:00:00,000",
         "99:59:59,999",
         {"2 time codes have 100 hours or more and cannot be loaded again, the first on line 1"}},
        {"SrtJustBelowHundredHours",
         TFormat::SubRip,
         {"00:00:01,000 --> 00:00:02,000", "00:00:02,000 --> 00:00:03,000"},
         "99:59:57,999",
         "99:59:58,999",
         {}},
        {"SrtKeptTimingLines",
         TFormat::SubRip,
         {"1", "00:00:00,000 --> 00:00:05,000", "x", "00:00:10,000 --> 00:00:12,000", "-1:00:00,000 --> 00:00:01,000",
          "00:00:20,000 --> 00:00:22,000"},
         "00:00:10,000",
         "00:00:20,000",
         {"the smallest start, on line 4, lies in the second half of the file: the first value went to it, which may "
          "be a stray cue such as an advertisement",
          "2 timing lines with a start of 0 or less were kept unchanged, the first on line 2"}},
        {"SrtKeptTimingLineFirst",
         TFormat::SubRip,
         {"00:00:00,000 --> 00:00:05,000", "00:00:10,000 --> 00:00:12,000", "00:00:20,000 --> 00:00:22,000"},
         "00:00:10,000",
         "00:00:20,000",
         {"1 timing line with a start of 0 or less was kept unchanged, on line 1"}},
        {"SrtAllKinds",
         TFormat::SubRip,
         {"00:00:00,000 --> 00:00:01,000", "00:00:01,000 --> 00:00:02,000", "00:00:02,000 --> 00:00:30,000"},
         "-1:00:00,000",
         "99:00:00,000",
         {"1 new value is below zero, on line 2",
          "1 time code has 100 hours or more and cannot be loaded again, on line 3",
          "1 timing line with a start of 0 or less was kept unchanged, on line 1"}},
        {"SrtOnlyShortArrows",
         TFormat::SubRip,
         {"1", "00:00:01,000 -> 00:00:02,000", "a"},
         "00:00:01,000",
         "00:00:02,000",
         {"nothing was re-timed: the file holds no timing line with a start above zero"}},
        {"SrtOnlyCueAtZero",
         TFormat::SubRip,
         {"1", "00:00:00,000 --> 00:00:05,000", "a"},
         "00:00:01,000",
         "00:00:02,000",
         {"nothing was re-timed: the file holds no timing line with a start above zero",
          "1 timing line with a start of 0 or less was kept unchanged, on line 2"}},
        {"SrtAdCueAtEnd",
         TFormat::SubRip,
         {"1", "00:00:18,000 --> 00:00:20,000", "Hello", "", "2", "00:01:00,000 --> 00:01:02,000", "Bye", "", "3",
          "00:00:0,500 --> 00:00:2,00", "Ad"},
         "00:00:20,000",
         "00:01:30,000",
         {"the smallest start, on line 10, lies in the second half of the file: the first value went to it, which "
          "may be a stray cue such as an advertisement",
          "2 time codes were read by their structure (written as hh:mm:ss,mmm on output), the first on line 10"}},
        {"SrtLargestStartFirst",
         TFormat::SubRip,
         {"00:10:00,000 --> 00:10:01,000", "00:00:01,000 --> 00:00:02,000", "00:00:02,000 --> 00:00:03,000",
          "00:00:03,000 --> 00:00:04,000"},
         "00:00:01,000",
         "00:00:05,000",
         {"the largest start, on line 1, lies in the first half of the file: the last value went to it, which may "
          "be a stray cue such as an advertisement"}},
        {"SrtBothTimeCodesByStructure",
         TFormat::SubRip,
         {"00:00:01,000 --> 00:00:02,000", "1:00:00 --> 1:00:01 x"},
         "00:00:01,000",
         "01:00:00,000",
         {"2 time codes were read by their structure (written as hh:mm:ss,mmm on output), the first on line 2"}},
        {"SrtByStructureOnceEach",
         TFormat::SubRip,
         {"1", "0:00:01,000 --> 00:00:02,000", "a", "", "2", "00:00:03,000 --> 00:00:04,000", "b", "", "3",
          "00:00:05,000 --> 0:00:06,000", "c"},
         "00:00:01,000",
         "00:00:05,000",
         {"2 time codes were read by their structure (written as hh:mm:ss,mmm on output), the first on line 2"}},
        {"SubMiddleLineInNeitherHalf", TFormat::MicroDvd, {"{10}{11}a", "{5}{6}b", "{20}{21}c"}, "5", "20", {}},
        {"SubFirstAfterLast",
         TFormat::MicroDvd,
         {"{100}{150}a", "{200}{250}b"},
         "2000",
         "1000",
         {"the first value lies after the last value, so the subtitles come out in reverse order",
          "2 re-timed subtitles now end before they start, the first on line 1"}},
        {"SubFirstEqualsLast",
         TFormat::MicroDvd,
         {"{100}{150}a", "{200}{250}b"},
         "1000",
         "1000",
         {"the first value equals the last value, so every subtitle starts and ends at that value"}},
        {"SubEndedBeforeStartAlready", TFormat::MicroDvd, {"{100}{50}a", "{200}{250}b"}, "1000", "2000", {}},
        {"SubNothingToSay", TFormat::MicroDvd, {"{100}{150}a", "{200}{250}b"}, "1000", "2000", {}},
        {"SubNegativeFrames",
         TFormat::MicroDvd,
         {"{100}{150}a", "{200}{250}b"},
         "-10",
         "0",
         {"2 new values are below zero, the first on line 1"}},
        {"SubExponentForm",
         TFormat::MicroDvd,
         {"{0}{1000000}x", "{1}{1}y"},
         "0",
         "2000000000",
         {"1 frame number lies outside 32 bits and cannot be loaded again, on line 1"}},
        {"SubLimitsOf32Bits",
         TFormat::MicroDvd,
         {"{0}{0}x", "{1}{1}y", "{2}{3}z"},
         "-1",
         "2147483645",
         {"2 new values are below zero, the first on line 1",
          "1 frame number lies outside 32 bits and cannot be loaded again, on line 3"}},
    }),
    TCaseName());

// Anchors are old values in the file that take the place of the smallest and largest start; First
// and Last are the new values they go to.
struct TAnchoredWarningRow {
    const char* Name;
    // Either anchor may be absent. The file's own smallest or largest start then stands in for it,
    // as 300 does for the missing last anchor in FirstAnchorGiven.
    TAnchors Anchors;
    std::int32_t First, Last;
    TLines Texts;
};

// An absent anchor is printed as "-", which keeps it apart from an anchor at 0.
void PrintTo(const TAnchoredWarningRow& row, std::ostream* os)
{
    *os << "anchors " << (row.Anchors.First ? std::to_string(*row.Anchors.First) : std::string("-")) << ", "
        << (row.Anchors.Last ? std::to_string(*row.Anchors.Last) : std::string("-")) << " to " << row.First << ", "
        << row.Last;
}

// A credit at the end, whose start is the smallest, around two spoken lines.
class AnchoredWarnings : public testing::TestWithParam<TAnchoredWarningRow> {};

// The same three subtitles serve every row, so a difference in the warnings comes from the anchors
// and the new values alone.
TEST_P(AnchoredWarnings, FollowTheAnchorsGiven)
{
    const TAnchoredWarningRow& row = GetParam();
    const TSubList subs = Load(TFormat::MicroDvd, {"{100}{150}a", "{300}{350}b", "{5}{6}credit"});
    TResultWarnings warnings(TFormat::MicroDvd);
    ConvertSubs(
        subs, TFormat::MicroDvd, row.First, row.Last, ".", [](std::string_view) {}, &warnings, row.Anchors);
    EXPECT_EQ(warnings.Texts(), row.Texts);
}

// Only the direction of the resulting line decides about reverse order. ReversedAnchors sends 300
// to 1000 and 100 to 2000, so each frame counts -5 and the credit's 5 and 6 become 2475 and 2470:
// it ends before it starts, like the other two. BothReversed sends 300 to 2000 and 100 to 1000,
// which is +5 a frame and needs no warning.
INSTANTIATE_TEST_SUITE_P(
    ResultWarnings, AnchoredWarnings,
    testing::ValuesIn(std::vector<TAnchoredWarningRow>{
        {"SmallestStartLate",
         {},
         1000,
         2000,
         {"the smallest start, on line 3, lies in the second half of the file: the first value went to it, which may "
          "be a stray cue such as an advertisement"}},
        // The first value went to the anchor, not to the credit.
        {"FirstAnchorGiven", {100, std::nullopt}, 1000, 2000, {}},
        {"ReversedAnchors",
         {300, 100},
         1000,
         2000,
         {"the first anchor lies after the last anchor, so the subtitles come out in reverse order",
          "3 re-timed subtitles now end before they start, the first on line 1"}},
        // Both pairs backwards keep the order.
        {"BothReversed", {300, 100}, 2000, 1000, {}},
        {"ValuesReversed",
         {100, 300},
         2000,
         1000,
         {"the first value lies after the last value, so the subtitles come out in reverse order",
          "3 re-timed subtitles now end before they start, the first on line 1"}},
    }),
    TCaseName());

// The range 0 to 30 goes to 0 to 30, so each value stays as it is and the negative ends -5 and -30
// are the two values to report. Those two subtitles end before they start in the input already, so
// that is no warning.
TEST(ResultWarnings, PiecesMergedInOrderGiveTheWholeResult)
{
    const TLines lines{"{0}{-5}a", "{10}{20}b", "{20}{-30}c", "{30}{40}d"};
    const TSubList whole = Load(TFormat::MicroDvd, lines);
    TResultWarnings expected(TFormat::MicroDvd);
    ConvertSubs(
        whole, TFormat::MicroDvd, 0, 30, ".", [](std::string_view) {}, &expected);

    // The range must come from the whole list. The front piece alone spans 0 to 10 and would be
    // stretched to 30 if it used its own range.
    const TSyncRetimer retimer(TRetimeValues{0, 30, {}, {}}, ReferenceRange(whole, TFormat::MicroDvd));
    const TSubList front = Load(TFormat::MicroDvd, {lines[0], lines[1]});
    const TSubList back = Load(TFormat::MicroDvd, {lines[2], lines[3]});
    TResultWarnings merged(TFormat::MicroDvd);
    TResultWarnings later(TFormat::MicroDvd, 3);
    // The later piece is converted first, as on another core.
    ConvertSubs(
        back, TFormat::MicroDvd, retimer, ".", [](std::string_view) {}, &later);
    ConvertSubs(
        front, TFormat::MicroDvd, retimer, ".", [](std::string_view) {}, &merged);
    merged.Merge(later);
    EXPECT_EQ(merged.Texts(), expected.Texts());
    EXPECT_EQ(merged.Texts(), TLines{"2 new values are below zero, the first on line 1"});

    // When the front has nothing of a kind, the first line must come from the later piece. The
    // same later object is merged a second time, so the first Merge must have left it unchanged.
    TResultWarnings quietFront(TFormat::MicroDvd);
    quietFront.Merge(later);
    EXPECT_EQ(quietFront.Texts(), TLines{"1 new value is below zero, on line 3"});
}

// A list with lines but no subtitle is told apart from a list with no lines at all: the first
// gives a warning, the second stays silent.
TEST(ResultWarnings, MicroDvdWithoutSubtitleRetimesNothing)
{
    TSubList subs;
    // Added directly as a kept line, without the parser, so the list holds no subtitle although
    // the text has the shape of one.
    subs.AddKept("{1}{1}25");
    subs.AddKept("");
    TResultWarnings warnings(TFormat::MicroDvd);
    ConvertSubs(
        subs, TFormat::MicroDvd, 0, 10, ".", [](std::string_view) {}, &warnings);
    EXPECT_EQ(warnings.Texts(), TLines{"nothing was re-timed: the file holds no MicroDVD subtitle"});

    // An empty file comes back empty without a word.
    TResultWarnings none(TFormat::SubRip);
    // The range of a list without starts has to be handled here too: the conversion must finish
    // without throwing, even with nothing to retime.
    ConvertSubs(
        TSubList(), TFormat::SubRip, 0, 10, ".", [](std::string_view) {}, &none);
    EXPECT_TRUE(none.Empty());
}

TEST(ResultWarnings, PiecesNoteTheirTimeCodesReadByStructureButNothingOfTheWhole)
{
    const TLines lines{"00:00:01,000 --> 00:00:02,000", "x", "1:00:00 --> 1:00:01", "0:00:05 --> 00:00:06,000"};
    const TSubList whole = Load(TFormat::SubRip, lines);
    TResultWarnings expected(TFormat::SubRip);
    ConvertSubs(
        whole, TFormat::SubRip, 0, 3600000, ".", [](std::string_view) {}, &expected);
    EXPECT_EQ(
        expected.Texts(),
        TLines{"3 time codes were read by their structure (written as hh:mm:ss,mmm on output), the first on line 3"});

    // The front piece holds no timing line read by its structure, and not all of the range: it says nothing.
    const TSyncRetimer retimer(TRetimeValues{0, 3600000, {}, {}}, ReferenceRange(whole, TFormat::SubRip));
    TResultWarnings merged(TFormat::SubRip);
    TResultWarnings later(TFormat::SubRip, 3);
    ConvertSubs(
        Load(TFormat::SubRip, {lines[0], lines[1]}), TFormat::SubRip, retimer, ".", [](std::string_view) {}, &merged);
    // Going through a ready retimer, a piece makes no statement about the file as a whole, so
    // silence here means just that its own lines gave nothing to report.
    EXPECT_TRUE(merged.Empty());
    // Seen alone, this piece has its largest start on its first line and its smallest on its last,
    // which could pass for stray cues. The comparison after the merge shows that no such warning
    // comes from a piece.
    ConvertSubs(
        Load(TFormat::SubRip, {lines[2], lines[3]}), TFormat::SubRip, retimer, ".", [](std::string_view) {}, &later);
    // The front is empty, so the count of 3 and the first line, 3, both come from the later piece
    // and must equal those of the conversion in one go.
    merged.Merge(later);
    EXPECT_EQ(merged.Texts(), expected.Texts());
}

} // namespace
