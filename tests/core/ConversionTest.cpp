/*
 * Checks that ConvertSubs moves subtitle times along a straight line, so that two reference starts
 * land on two requested values and the other mapped times follow in proportion. Text lines are
 * parsed into a TSubList, ConvertSubs hands its output to a callback, and the collected lines are
 * compared with the expected ones. Reference starts come from the list itself unless anchors
 * replace them. A second group of tests covers ranges of zero width, where an error has to come
 * before the callback has been given a line.
 */
#include "core/Conversion.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "tests/core/CaseName.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

using TLines = std::vector<std::string>;

// Parses lines in order with the parser of the format, each appending to the same list. Kept lines
// are not produced on purpose here; tests that need them call AddKept themselves.
TSubList Load(TFormat format, const TLines& lines)
{
    TSubList subs;
    for (const std::string& line : lines) {
        if (format == TFormat::MicroDvd) {
            ParseSubLine(line, subs);
        } else {
            ParseSrtLine(line, subs);
        }
    }
    return subs;
}

// Takes the new values as text in the notation of the format, as a user would write them, and uses
// a point as decimal separator. Each line is copied into a string, so the result does not depend
// on how long the view given to the callback stays valid.
TLines Convert(const TSubList& subs, TFormat format, const char* first, const char* last, TAnchors anchors = {})
{
    TLines out;
    ConvertSubs(
        subs, format, ValueFromText(format, first), ValueFromText(format, last), ".",
        [&](std::string_view line) { out.emplace_back(line); }, nullptr, anchors);
    return out;
}

// One conversion and its expected output. Rows are filled by position, so the order of the fields
// matters, and Anchors stays last with a default so that most rows can leave it out.
struct TListRow {
    const char* Name;
    TFormat Format;
    TLines Lines;
    const char* First;
    const char* Last;
    TLines Converted;
    /// The values that go to First and Last in place of the smallest and the largest start.
    TAnchors Anchors = {};
};

const TListRow listRows[] = {
    {"MicroDvdStretched",
     TFormat::MicroDvd,
     {"{100}{150}a", "{200}{250}b", "{300}{350}c"},
     "1000",
     "2000",
     {"{1000}{1250}a", "{1500}{1750}b", "{2000}{2250}c"}},
    {"MicroDvdOwnRangeGivesFileBack",
     TFormat::MicroDvd,
     {"{100}{150}a", "{200}{250}b", "{300}{350}c"},
     "100",
     "300",
     {"{100}{150}a", "{200}{250}b", "{300}{350}c"}},
    {"MicroDvdTiesToEven",
     TFormat::MicroDvd,
     {"{0}{0}a", "{1}{1}b", "{3}{3}c", "{4}{4}d"},
     "10",
     "12",
     {"{10}{10}a", "{10}{10}b", "{12}{12}c", "{12}{12}d"}},
    {"MicroDvdFirstAboveLast",
     TFormat::MicroDvd,
     {"{0}{0}a", "{1}{1}b", "{3}{3}c", "{4}{4}d"},
     "12",
     "10",
     {"{12}{12}a", "{12}{12}b", "{10}{10}c", "{10}{10}d"}},
    {"MicroDvdExponentForm",
     TFormat::MicroDvd,
     {"{0}{1000000}x", "{1}{1}y"},
     "0",
     "2000000000",
     {"{0}{2E15}x", "{2000000000}{2000000000}y"}},
    {"MicroDvdSmallestStartWidthOne", TFormat::MicroDvd, {"{-2147483648}{0}x"}, "0", "10", {"{0}{-21474836480}x"}},
    {"SubRipCountersAndTextKept",
     TFormat::SubRip,
     {"1", "00:00:18,000 --> 00:00:20,000", "Hello", "", "2", "02:03:04,000 --> 02:03:06,500", "Bye"},
     "00:00:20,000",
     "02:08:00,000",
     {"1", "00:00:20,000 --> 00:00:22,080", "Hello", "", "2", "02:08:00,000 --> 02:08:02,600", "Bye"}},
    // A zero start takes no part in the range, and its timing line is written back unchanged.
    {"SubRipZeroStartLineKept",
     TFormat::SubRip,
     {"00:00:00,000 --> 00:00:05,000", "x", "00:00:10,000 --> 00:00:12,000", "y", "00:00:20,000 --> 00:00:22,000", "z"},
     "00:00:10,000",
     "00:00:30,000",
     {"00:00:00,000 --> 00:00:05,000", "x", "00:00:10,000 --> 00:00:14,000", "y", "00:00:30,000 --> 00:00:34,000",
      "z"}},
    {"SubRipWithoutTimingLines",
     TFormat::SubRip,
     {"1", "Hello", ""},
     "00:00:01,000",
     "00:00:02,000",
     {"1", "Hello", ""}},
    // New values beyond 32 bits are written whole.
    {"SubRipBeyondInt",
     TFormat::SubRip,
     {"00:00:01,000 --> 00:00:13,000", "a", "00:00:02,000 --> 00:00:03,000", "b"},
     "00:00:00,000",
     "99:59:59,999",
     {"00:00:00,000 --> 1199:59:59,988", "a", "99:59:59,999 --> 199:59:59,998", "b"}},
    {"SubRipTailAfterEndKept",
     TFormat::SubRip,
     {"00:00:01,000 --> 00:00:02,000 X1:100 X2:200", "00:00:03,000 --> 00:00:04,000\r"},
     "00:00:02,000",
     "00:00:06,000",
     {"00:00:02,000 --> 00:00:04,000 X1:100 X2:200", "00:00:06,000 --> 00:00:08,000\r"}},
    {"EmptyList", TFormat::MicroDvd, {}, "1", "2", {}},
    // A credit at half a second and an advertisement after the film: the two spoken lines are the anchors.
    {"SubRipAnchorsOnSpokenLines",
     TFormat::SubRip,
     {"1", "00:00:00,500 --> 00:00:03,000", "Downloaded from", "", "2", "00:00:18,000 --> 00:00:20,000", "Hello", "",
      "3", "02:03:04,000 --> 02:03:06,500", "Bye", "", "4", "02:10:00,000 --> 02:10:05,000", "Advert"},
     "00:00:20,000",
     "02:08:00,000",
     {"1", "00:00:01,802 --> 00:00:04,401", "Downloaded from", "", "2", "00:00:20,000 --> 00:00:22,080", "Hello", "",
      "3", "02:08:00,000 --> 02:08:02,600", "Bye", "", "4", "02:15:12,604 --> 02:15:17,803", "Advert"},
     {18000, 7384000}},
    {"MicroDvdFirstAnchorAlone",
     TFormat::MicroDvd,
     {"{5}{9}credit", "{100}{150}a", "{300}{350}b"},
     "1000",
     "2000",
     {"{525}{545}credit", "{1000}{1250}a", "{2000}{2250}b"},
     {100, std::nullopt}},
    {"MicroDvdReversedAnchors",
     TFormat::MicroDvd,
     {"{100}{150}a", "{300}{350}b"},
     "1000",
     "2000",
     {"{2000}{1750}a", "{1000}{750}b"},
     {300, 100}},
    // One subtitle has no width of its own, the anchors give it one.
    {"MicroDvdOneLineBetweenAnchors", TFormat::MicroDvd, {"{5}{9}a"}, "0", "20", {"{10}{18}a"}, {0, 10}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type.
void PrintTo(const TListRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " " << RowLines(row.Lines) << " to " << row.First << ", " << row.Last;
}

class ConvertSubsList : public testing::TestWithParam<TListRow> {};

TEST_P(ConvertSubsList, GivesLines)
{
    const TListRow& row = GetParam();
    TSubList subs = Load(row.Format, row.Lines);
    EXPECT_EQ(Convert(subs, row.Format, row.First, row.Last, row.Anchors), row.Converted);
    // The records stay as loaded, so the same values give the same lines again.
    EXPECT_EQ(Convert(subs, row.Format, row.First, row.Last, row.Anchors), row.Converted);
}

// TCaseName makes the Name field part of the test name, so names must be unique within the table
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Conversion, ConvertSubsList, testing::ValuesIn(listRows), TCaseName());

// Two conversions of one list with different targets. In the second the scale is 2 / 200 = 0.01,
// so the ends 150 and 350 map to 0.5 and 2.5, which round to the even 0 and 2.
TEST(ConvertSubs, OtherValuesStartFromFileValues)
{
    TSubList subs = Load(TFormat::MicroDvd, {"{100}{150}a", "{300}{350}c"});
    Convert(subs, TFormat::MicroDvd, "1000", "2000");
    EXPECT_EQ(Convert(subs, TFormat::MicroDvd, "0", "2"), (TLines{"{0}{0}a", "{2}{2}c"}));
}

// The separator shows only in the exponent form, so the end is chosen large: 1234567890 * 1000000
// = 1.23456789E15.
TEST(ConvertSubs, PassesDecimalSeparator)
{
    TSubList subs = Load(TFormat::MicroDvd, {"{0}{1234567890}x", "{1}{1}y"});
    TLines out;
    ConvertSubs(subs, TFormat::MicroDvd, 0, 1000000, ",", [&](std::string_view line) { out.emplace_back(line); });
    EXPECT_EQ(out[0], "{0}{1,23456789E15}x");
}

struct TFaultRow {
    const char* Name;
    TFormat Format;
    TLines Lines;
    const char* Message;
};

// With a single distinct start the old width is 0, and the message depends on the first record's
// distance from it. In SubRipCounterFirst the counter line has start 0, so -5000 is divided by 0;
// in the other rows the distance is 0 as well, and 0 / 0 is the invalid operation.
const TFaultRow faultRows[] = {
    {"MicroDvdOneLine", TFormat::MicroDvd, {"{5}{9}a"}, "Invalid floating point operation"},
    {"MicroDvdEqualStarts", TFormat::MicroDvd, {"{5}{9}a", "{5}{7}b"}, "Invalid floating point operation"},
    {"SubRipCounterFirst",
     TFormat::SubRip,
     {"1", "00:00:05,000 --> 00:00:09,000", "a"},
     "Floating point division by zero"},
    {"SubRipTimingFirst", TFormat::SubRip, {"00:00:05,000 --> 00:00:09,000", "a"}, "Invalid floating point operation"},
};

void PrintTo(const TFaultRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " " << RowLines(row.Lines);
}

class ConvertSubsFault : public testing::TestWithParam<TFaultRow> {};

TEST_P(ConvertSubsFault, BeforeAnyLine)
{
    TSubList subs = Load(GetParam().Format, GetParam().Lines);
    int lines = 0;
    // The targets 0 and 10 differ, so the failure comes from the width of the file's range alone.
    EXPECT_THAT([&] { ConvertSubs(subs, GetParam().Format, 0, 10, ".", [&](std::string_view) { ++lines; }); },
                ThrowsMessage<TError>(StrEq(GetParam().Message)));
    EXPECT_EQ(lines, 0);
}

INSTANTIATE_TEST_SUITE_P(Conversion, ConvertSubsFault, testing::ValuesIn(faultRows), TCaseName());

// The kept header looks like a subtitle starting at 1. If it counted, the range would begin at 1
// instead of 100, and 100 would no longer map to 1000.
TEST(ConvertSubs, KeptLinesComeBackWhereTheyStoodAndTakeNoPartInTheRange)
{
    TSubList subs;
    subs.AddKept("{1}{1}25");
    ParseSubLine("{100}{150}a", subs);
    subs.AddKept("");
    subs.AddKept(" \t");
    ParseSubLine("{300}{350}c", subs);
    subs.AddKept("");
    EXPECT_EQ(Convert(subs, TFormat::MicroDvd, "1000", "2000"),
              (TLines{"{1}{1}25", "{1000}{1250}a", "", " \t", "{2000}{2250}c", ""}));
    // Only kept lines: nothing is mapped and nothing can fail.
    TSubList keptOnly;
    keptOnly.AddKept("{1}{1}25");
    keptOnly.AddKept("");
    EXPECT_EQ(Convert(keptOnly, TFormat::MicroDvd, "1", "1"), (TLines{"{1}{1}25", ""}));
    EXPECT_EQ(FindReferenceRange(keptOnly, TFormat::MicroDvd).FirstMapped, std::nullopt);
    EXPECT_EQ(FindReferenceRange(subs, TFormat::MicroDvd).FirstMapped, 100);
}

// Regression: a zero width after kept lines must fail before the kept lines are handed on.
TEST(ConvertSubs, ZeroWidthAfterKeptLinesFailsBeforeAnyLine)
{
    // The only subtitle stands after two kept lines, so a conversion that checked the width on
    // reaching it would already have passed on two lines.
    TSubList subs;
    subs.AddKept("{1}{1}25");
    subs.AddKept("");
    ParseSubLine("{100}{150}a", subs);
    int lines = 0;
    EXPECT_THAT([&] { ConvertSubs(subs, TFormat::MicroDvd, 0, 10, ".", [&](std::string_view) { ++lines; }); },
                ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
    EXPECT_EQ(lines, 0);
    // The found range also goes straight to the retimer, without a conversion, and has to give the
    // same error.
    const TRangeFound found = FindReferenceRange(subs, TFormat::MicroDvd);
    EXPECT_THAT(
        [&] {
            TSyncRetimer(TRetimeValues{0, 10, {}, {}}, found.Range).CheckMapping(found);
        },
        ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
}

TEST(ConvertSubs, EqualAnchorsFailBeforeAnyLine)
{
    // The first record's start lies off the common anchor: a division by zero, now in a MicroDVD list too.
    TSubList subs = Load(TFormat::MicroDvd, {"{100}{150}a", "{200}{250}b"});
    int lines = 0;
    EXPECT_THAT(
        [&] {
            // Here 100 - 200 = -100 is divided by a width of 0.
            ConvertSubs(subs, TFormat::MicroDvd, 0, 10, ".", [&](std::string_view) { ++lines; }, nullptr, {200, 200});
        },
        ThrowsMessage<TError>(StrEq("Floating point division by zero")));
    EXPECT_THAT(
        [&] {
            // The anchors now equal the first start, so the distance is 0 too and the message
            // changes. The count of lines runs over both calls.
            ConvertSubs(subs, TFormat::MicroDvd, 0, 10, ".", [&](std::string_view) { ++lines; }, nullptr, {100, 100});
        },
        ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
    EXPECT_EQ(lines, 0);
}

} // namespace
