/*
 * Checks the re-timing of subtitles by sync points, pairs of an old and a new value, from the
 * sorting of the points to the lines and warnings of a converted list. Most conversion tests load
 * a list from literal lines, convert it through one helper and compare text, while the lower tests
 * ask the retimer or its cursor for single values. Points are sorted by their old value; two
 * neighbours make a pair with a straight line of its own, and a single point is a plain shift. The
 * expected numbers come from hand-worked rows, from the two-point retimer, or from the same
 * conversion done in parts.
 */
#include "core/SyncPoints.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Conversion.h"
#include "core/Error.h"
#include "core/FrameRate.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "tests/core/CaseName.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

using TPoints = std::vector<TSyncPoint>;
using TLines = std::vector<std::string>;

// Parses in order and appends to one list, so the line numbers that warnings name count from the
// first line passed here. A format other than MicroDvd goes to the SubRip parser.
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

/// The lines and warnings of a whole-list conversion by the values.
struct TConverted {
    TLines Lines;
    TLines Warnings;
};

// Copies each line as it is handed out, since the callback gets a view, and reads the warning
// texts after the conversion has returned, when the counts are complete.
TConverted Convert(const TSubList& subs, TFormat format, const TRetimeValues& values)
{
    TConverted out;
    TResultWarnings warnings(format);
    ConvertSubs(
        subs, format, values, ".", [&](std::string_view line) { out.Lines.emplace_back(line); }, &warnings);
    out.Warnings = warnings.Texts();
    return out;
}

// Leaves the list of points empty, so the first and last value decide, at the anchors where these
// are set and otherwise at the ends of the range found.
TRetimeValues Values(std::int32_t first, std::int32_t last, TAnchors anchors = {})
{
    return {first, last, anchors, {}};
}

// Replaces just the points and keeps whatever else the values hold, which lets a row give points
// and anchors together and show which of them win.
TRetimeValues Points(TPoints points, TRetimeValues values = {})
{
    values.Points = std::move(points);
    return values;
}

TEST(SortSyncPoints, SortsByOld)
{
    EXPECT_EQ(SortSyncPoints({{300, 30}, {100, 10}, {200, 20}}, TFormat::MicroDvd),
              (TPoints{{100, 10}, {200, 20}, {300, 30}}));
    EXPECT_EQ(SortSyncPoints({{5, 1}}, TFormat::MicroDvd), (TPoints{{5, 1}}));
}

// One list that SortSyncPoints must refuse, with the whole text of the error.
struct TRejectedPointsRow {
    const char* Name;
    TFormat Format;
    TPoints Points;
    const char* Message;
};

// GoogleTest finds this by its name and argument type and prints it for a failing row, with the
// points in the row's own format instead of raw bytes.
void PrintTo(const TRejectedPointsRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format);
    for (const TSyncPoint& point : row.Points)
        *os << " " << SyncPointText(row.Format, point);
}

class RejectedSyncPoints : public testing::TestWithParam<TRejectedPointsRow> {};

TEST_P(RejectedSyncPoints, NameBothInOneLine)
{
    const TRejectedPointsRow& row = GetParam();
    // The call sits in a lambda because the matcher has to run it to catch the error. StrEq
    // compares the whole message, so a change of wording fails here too.
    EXPECT_THAT([&] { SortSyncPoints(row.Points, row.Format); }, ThrowsMessage<TError>(StrEq(row.Message)));
}

// The duplicates need not be neighbours in the input: in SameOldFrames -5 stands between the two
// 900s. There 900=10 is named before 900=7 although 7 is smaller, so the order given has to
// survive the sorting. Two points equal in both values get a message of their own.
INSTANTIATE_TEST_SUITE_P(
    SyncPoints, RejectedSyncPoints,
    testing::ValuesIn(std::vector<TRejectedPointsRow>{
        // Named in the order given, as the user typed them.
        {"SameOldTimeCodes",
         TFormat::SubRip,
         {{0, 0}, {300000, 270000}, {300000, 300000}},
         "the sync points 00:05:00,000=00:04:30,000 and 00:05:00,000=00:05:00,000 have the same old value"},
        {"SameOldFrames",
         TFormat::MicroDvd,
         {{900, 10}, {-5, 0}, {900, 7}},
         "the sync points 900=10 and 900=7 have the same old value"},
        {"GivenTwice",
         TFormat::SubRip,
         {{18000, 20000}, {18000, 20000}},
         "the sync point 00:00:18,000=00:00:20,000 is given twice"},
    }),
    TCaseName());

// Found is the smallest and largest start of a list; it stands in for an anchor that is not set.
struct TPointsOfRow {
    const char* Name;
    TRetimeValues Values;
    TRange Found;
    TPoints Points;
};

void PrintTo(const TPointsOfRow& row, std::ostream* os)
{
    *os << "[" << row.Found.Min << ", " << row.Found.Max << "] to " << row.Values.First << ", " << row.Values.Last;
}

class SyncPointsOfValues : public testing::TestWithParam<TPointsOfRow> {};

TEST_P(SyncPointsOfValues, AreTheTwoTheyMean)
{
    EXPECT_EQ(SyncPointsOf(GetParam().Values, GetParam().Found), GetParam().Points);
}

// The result is ordered by old value, whichever end a point came from. In
// FirstAnchorAboveLargestStart the first value goes with its anchor, 500 to 1000, and the last
// value, having no anchor, with the largest start, 300 to 2000; sorted, the last value's point
// comes first. The rate rows ignore the range found: 25 / (24000 / 1001) is 1001 / 960, so the
// points are 0 and the two terms of that fraction.
INSTANTIATE_TEST_SUITE_P(
    SyncPoints, SyncPointsOfValues,
    testing::ValuesIn(std::vector<TPointsOfRow>{
        {"FirstAndLast", Values(1000, 2000), {100, 300}, {{100, 1000}, {300, 2000}}},
        {"FirstAboveLast", Values(2000, 1000), {100, 300}, {{100, 2000}, {300, 1000}}},
        {"BothAnchors", Values(1000, 2000, {150, 250}), {100, 300}, {{150, 1000}, {250, 2000}}},
        {"LastAnchorAlone", Values(1000, 2000, {std::nullopt, 250}), {100, 300}, {{100, 1000}, {250, 2000}}},
        // The same two points as the anchors 100 and 300 with the values the other way round.
        {"ReversedAnchorsSwap", Values(1000, 2000, {300, 100}), {5, 900}, {{100, 2000}, {300, 1000}}},
        {"FirstAnchorAboveLargestStart",
         Values(1000, 2000, {500, std::nullopt}),
         {100, 300},
         {{300, 2000}, {500, 1000}}},
        // One start only: two points of one OLD, the zero width of the rule.
        {"OneStart", Values(1000, 2000), {5, 5}, {{5, 1000}, {5, 2000}}},
        {"PointsGivenWin",
         Points({{0, 0}, {10, 20}, {30, 20}}, Values(1000, 2000, {1, 2})),
         {100, 300},
         {{0, 0}, {10, 20}, {30, 20}}},
        // --fps 25:23.976 multiplies SubRip times by 1001 / 960 and MicroDVD frame numbers by 960 / 1001.
        {"FpsSubRip", RateChangeValues({1001, 960}, TFormat::SubRip), {18000, 7384000}, {{0, 0}, {960, 1001}}},
        {"FpsMicroDvd", RateChangeValues({1001, 960}, TFormat::MicroDvd), {100, 300}, {{0, 0}, {1001, 960}}},
    }),
    TCaseName());

TEST(SyncRetimer, OnePointShiftsExactlyIn64Bits)
{
    const TSyncRetimer shift({{100, 1100}});
    // One point has no neighbour to make a pair with, so code that walks the pairs must treat this
    // count of zero as a shift, not as nothing to do.
    EXPECT_EQ(shift.PairCount(), 0u);
    for (const auto& [value, expected] :
         std::vector<std::pair<std::int32_t, std::int64_t>>{{100, 1100}, {-5, 995}, {7384000, 7385000}}) {
        EXPECT_EQ(shift.NewValueOf(value), expected);
        // Exact comparison of doubles is right here: whole numbers of this size are held in a
        // double without rounding.
        EXPECT_EQ(shift.MapValue(value), double(expected));
    }
    // The difference of the two ends of 32 bits, taken whole.
    const TSyncRetimer far({{-2147483647 - 1, 2147483647}});
    // The shift is 2147483647 + 2147483648 = 4294967295, which 32 bits with a sign cannot hold;
    // added to 2147483647 it gives 6442450942, three times the largest value plus 1. Taking the
    // difference in 32 bits would overflow.
    EXPECT_EQ(far.NewValueOf(2147483647), std::int64_t(2147483647) * 3 + 1);
    // The same shift downwards: -2147483648 - 4294967295 = -6442450943. The smallest value is
    // written as a subtraction because 2147483648 does not fit an int as a literal.
    EXPECT_EQ(TSyncRetimer({{2147483647, -2147483647 - 1}}).NewValueOf(-2147483647 - 1), -(std::int64_t(3) << 31) + 1);
}

TEST(SyncRetimer, EachValueGoesByItsOwnPair)
{
    // 0 -> 0 and 100 -> 1000 stretch by 10, 100 -> 1000 and 200 -> 1500 by 5.
    const TSyncRetimer retimer({{0, 0}, {100, 1000}, {200, 1500}});
    ASSERT_EQ(retimer.PairCount(), 2u);
    // The rows cover both sides of the middle point and the space outside the outer ones, where
    // the nearest pair is extended: -50 * 10 = -500 below, and 1000 + (250 - 100) * 5 = 1750
    // above.
    const std::pair<std::int32_t, std::int64_t> rows[] = {
        {-50, -500}, {0, 0}, {50, 500}, {99, 990}, {100, 1000}, {150, 1250}, {200, 1500}, {250, 1750},
    };
    for (const auto& [value, expected] : rows) {
        SCOPED_TRACE(value);
        EXPECT_EQ(retimer.NewValueOf(value), expected);
        // A value equal to a middle point belongs to the pair that starts there. Both pairs give
        // 1000 for 100, so the new value alone would not show which one was taken.
        EXPECT_EQ(retimer.PairOf(value), value < 100 ? 0u : 1u);
    }
    // The points are taken in the order of their OLD, however they come.
    EXPECT_EQ(TSyncRetimer({{200, 1500}, {0, 0}, {100, 1000}}).NewValueOf(150), 1250);
    // A subtitle across a point: its start by the first pair, its end by the second.
    const TConverted out =
        Convert(Load(TFormat::MicroDvd, {"{90}{110}a"}), TFormat::MicroDvd, Points({{0, 0}, {100, 1000}, {200, 1500}}));
    // 90 * 10 = 900 by the first pair and 1000 + (110 - 100) * 5 = 1050 by the second, so the
    // length changes from 20 frames to 150.
    EXPECT_EQ(out.Lines, TLines{"{900}{1050}a"});
}

// The cursor's answers do not depend on the order the values come in: rising, falling, jumping across the points.
TEST(SyncCursor, AgreesWithTheRetimerInAnyOrder)
{
    // A fixed seed gives the same sequence on every run, so the run and value named in a failure
    // can be found again.
    std::mt19937 random(20260101);
    long checked = 0, mismatches = 0;
    for (int run = 0; run < 200; ++run) {
        const int count = 1 + static_cast<int>(random() % 8);
        TPoints points;
        while (static_cast<int>(points.size()) < count) {
            // About half of the old values are spread over all 32 bits and the rest lie between 0
            // and 1999, so that both huge and narrow pairs turn up.
            const auto old = static_cast<std::int32_t>(random() % 2 ? random() : random() % 2000);
            // A repeated old value is drawn again, since SortSyncPoints throws on it.
            if (std::none_of(points.begin(), points.end(), [&](TSyncPoint p) { return p.Old == old; }))
                points.push_back({old, static_cast<std::int32_t>(random())});
        }
        const TSyncRetimer retimer(SortSyncPoints(points, TFormat::MicroDvd));
        // One cursor answers all values of a run, so anything it remembers from one value is
        // carried to the next; a new cursor per value would test nothing about order.
        TSyncCursor cursor(retimer);
        std::vector<std::int32_t> values;
        // A point and its two neighbours are where a wrong choice between two pairs would show.
        for (const TSyncPoint p : points)
            values.insert(values.end(), {p.Old, std::int32_t(p.Old - 1), std::int32_t(p.Old + 1)});
        // The small values run from -100 to 2099 and so reach past both ends of the narrow points.
        for (int i = 0; i < 40; ++i)
            values.push_back(static_cast<std::int32_t>(random() % 2 ? random() : random() % 2200 - 100));
        // Odd runs ask in rising order, even runs in the jumping order the values were made in.
        if (run % 2)
            std::sort(values.begin(), values.end());
        for (const std::int32_t value : values) {
            ++checked;
            // The pair by its definition: the last point at or below the value, within the pairs there are.
            std::size_t pair = 0;
            // The bound keeps the last pair for values above the last point. With the points 0,
            // 100 and 200 the value 250 moves to pair 1 and stops there, as 1 + 2 is not below 3;
            // a value below the first point stays at pair 0.
            while (pair + 2 < retimer.Points().size() && retimer.Points()[pair + 1].Old <= value)
                ++pair;
            // Worked out without the code under test: a 64-bit shift for one point, otherwise the
            // plain two-point retimer on the pair found above.
            const std::int64_t expected = count == 1
                                              ? std::int64_t(value) + retimer.Points()[0].New - retimer.Points()[0].Old
                                              : TRetimer({retimer.Points()[pair].Old, retimer.Points()[pair + 1].Old},
                                                         retimer.Points()[pair].New, retimer.Points()[pair + 1].New)
                                                    .NewValueOf(value);
            // The counter goes up only on a mismatch, because && stops before it otherwise. It is
            // shared with the check below, and after five reports the rest are merely counted.
            if (cursor.NewValueOf(value) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "run " << run << ", value " << value << ": not " << expected;
            if (retimer.NewValueOf(value) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "run " << run << ", value " << value << ": the retimer gives another value";
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

TEST(SyncRetimer, CutsSqueezeOnlyTheValuesBetweenTheirPoints)
{
    // 100 to 200 is a scene the video lacks; below the first point and above the last the outer pairs are cuts too.
    const TSyncRetimer retimer({{0, 50}, {50, 50}, {100, 100}, {200, 100}, {300, 200}, {400, 200}});
    // CutOf is given the pair that PairOf chooses, so these checks cover the two working together.
    const auto cutOf = [&](std::int32_t value) { return retimer.CutOf(value, retimer.PairOf(value)); };
    EXPECT_EQ(cutOf(-10), 0u);
    EXPECT_EQ(cutOf(25), 0u);
    EXPECT_EQ(cutOf(150), 2u);
    EXPECT_EQ(cutOf(450), 4u);
    // A value exactly on a point is no cut value even where its pair is a cut, as 0, 100 and 400
    // show; 75 and 250 lie inside pairs that do not squeeze.
    for (const std::int32_t value : {0, 50, 75, 100, 200, 250, 300, 400})
        EXPECT_EQ(cutOf(value), std::nullopt) << value;
    EXPECT_EQ(retimer.NewValueOf(150), 100);
    EXPECT_EQ(retimer.NewValueOf(200), 100);
    EXPECT_EQ(retimer.NewValueOf(250), 150);
    // The first and last value's own two points have a warning of their own.
    EXPECT_EQ(TSyncRetimer(Values(7, 7), {100, 300}).CutOf(200, 0), std::nullopt);
    // The same two points as in the line before, 100 and 300 both to 7, but given as points: now
    // 200 counts as cut. What differs is where the points came from, not their numbers.
    EXPECT_EQ(TSyncRetimer(Points({{100, 7}, {300, 7}}), {}).CutOf(200, 0), 0u);
}

TEST(SyncRetimer, LinesOfEveryPair)
{
    const std::vector<TPairLine> lines = TSyncRetimer({{0, 0}, {960, 1001}, {300000, 320000}}).Lines(TFormat::SubRip);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].From, (TSyncPoint{0, 0}));
    EXPECT_EQ(lines[0].To, (TSyncPoint{960, 1001}));
    // 1001 / 960 = 1.042708, and the line passes through 0. This ratio is also recognised as a
    // change of frame rate.
    EXPECT_EQ(RetimeLineText(lines[0].Line, TFormat::SubRip), "×1.042708, +0.000 s");
    EXPECT_EQ(lines[0].FrameRates, std::string("25 → 23.976 fps"));
    // The factor is (320000 - 1001) / (300000 - 960) = 1.066744. The offset is the line's value at
    // 0, not at the pair's first point: 1001 - 960 * 1.066744 is about -23 ms.
    EXPECT_EQ(RetimeLineText(lines[1].Line, TFormat::SubRip), "×1.066744, -0.023 s");
    EXPECT_EQ(lines[1].FrameRates, std::nullopt);

    const std::vector<TPairLine> shift = TSyncRetimer({{100, 350}}).Lines(TFormat::MicroDvd);
    // A shift has no pairs but still gives one line to show, with the factor 1.
    ASSERT_EQ(shift.size(), 1u);
    EXPECT_EQ(RetimeLineText(shift[0].Line, TFormat::MicroDvd), "×1.000000, +250.000 frames");
    EXPECT_EQ(shift[0].FrameRates, std::nullopt);
}

TEST(SyncRetimer, ZeroWidthFailsAtTheFirstMappedValueOnly)
{
    const TSubList subs = Load(TFormat::SubRip, {"1", "00:00:05,000 --> 00:00:09,000", "a"});
    // The single timing line makes both ends of the range 5000, so first and last value fall on
    // one old value.
    const TRangeFound found = FindReferenceRange(subs, TFormat::SubRip);
    ASSERT_EQ(found.FirstMapped, 0);
    // A counter line is mapped first, off the common start: a division by zero, as the rule says.
    EXPECT_THAT([&] { TSyncRetimer(Values(0, 10), found.Range).CheckMapping(found); },
                ThrowsMessage<TError>(StrEq("Floating point division by zero")));
    EXPECT_THAT([&] { TSyncRetimer(Values(0, 10), found.Range).Lines(TFormat::SubRip); },
                ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
    // Points given never have a zero width, and nothing to map cannot fail.
    TSyncRetimer(Points({{0, 0}, {1, 0}}), {}).CheckMapping(found);
    // The range has zero width here as well. There is no expectation to write: an exception
    // leaving this call would fail the test.
    TSyncRetimer(Values(0, 10), {5, 5}).CheckMapping(TRangeFound{});
}

// A SubRip film whose video lacks the scene from 00:05:00 to 00:05:30 and runs 2 s late after 01:00:00.
const TLines CutFilm{
    "1",
    "00:01:00,000 --> 00:01:02,000",
    "Before",
    "",
    "2",
    "00:05:10,000 --> 00:05:12,000",
    "Lost scene",
    "",
    "3",
    "00:05:20,000 --> 00:05:25,000",
    "Lost too",
    "",
    "4",
    "00:05:30,000 --> 00:05:32,000",
    "Right after the cut",
    "",
    "5",
    "01:30:00,000 --> 01:30:02,000",
    "Late",
    "",
};

TEST(ConvertSubsByPoints, CutFilmGivesTheBytesOfEachPartRetimedOnItsOwn)
{
    // In turn the pairs leave times alone, squeeze 30 s to nothing, shift by -30 s, and stretch by
    // 1802000 / 1800000.
    const TPoints points{{0, 0}, {300000, 300000}, {330000, 300000}, {3600000, 3570000}, {5400000, 5372000}};
    const TConverted whole = Convert(Load(TFormat::SubRip, CutFilm), TFormat::SubRip, Points(points));
    // The parts between the points, each re-timed by its two points as anchors: the split and join done by hand.
    TLines joined;
    // Half-open ranges of lines: subtitle 1, then 2 and 3 together, then 4, then 5. No subtitle
    // crosses a point, which is what makes a split by hand possible; one that did would need its
    // start and end in different parts.
    const std::pair<std::size_t, std::size_t> parts[] = {{0, 4}, {4, 12}, {12, 16}, {16, 20}};
    const std::size_t pairs[] = {0, 1, 2, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        const TSyncPoint from = points[pairs[i]], to = points[pairs[i] + 1];
        const TLines lines(CutFilm.begin() + parts[i].first, CutFilm.begin() + parts[i].second);
        const TConverted part =
            Convert(Load(TFormat::SubRip, lines), TFormat::SubRip, Values(from.New, to.New, {from.Old, to.Old}));
        joined.insert(joined.end(), part.Lines.begin(), part.Lines.end());
    }
    EXPECT_EQ(whole.Lines, joined);
    EXPECT_EQ(whole.Lines[5], "00:05:00,000 --> 00:05:00,000");
    EXPECT_EQ(whole.Lines[9], "00:05:00,000 --> 00:05:00,000");
    // The start is exactly the point that ends the cut, so the next pair takes it and the subtitle
    // keeps its 2 s.
    EXPECT_EQ(whole.Lines[13], "00:05:00,000 --> 00:05:02,000");
    // The start is itself a point and goes to 5372000. The end lies 2 s past the last point and is
    // stretched by the last pair: 2000 * 1802000 / 1800000 rounds to 2002.
    EXPECT_EQ(whole.Lines[17], "01:29:32,000 --> 01:29:34,002");
    // Subtitles 2 and 3 are counted. Subtitle 4, which now also starts at 00:05:00,000, is not,
    // because its old start is on a point.
    EXPECT_EQ(whole.Warnings,
              TLines{"2 subtitles fall in the cut of the sync points 00:05:00,000 and 00:05:30,000, which both go to "
                     "00:05:00,000: they all start at 00:05:00,000 now, the first on line 6"});
}

TEST(ConvertSubsByPoints, OnePointIsAShift)
{
    TSubList subs;
    // Kept as text and therefore never re-timed, although it has the shape of a timing line; the
    // shift of -25 would otherwise change it.
    subs.AddKept("{1}{1}25");
    ParseSubLine("{100}{150}a", subs);
    subs.AddKept("");
    ParseSubLine("{300}{350}b", subs);
    EXPECT_EQ(Convert(subs, TFormat::MicroDvd, Points({{300, 275}})).Lines,
              (TLines{"{1}{1}25", "{75}{125}a", "", "{275}{325}b"}));
    // Time codes beyond 32 bits are written whole, as any new value is; a start of 0 keeps its line.
    const TSubList srt = Load(TFormat::SubRip, {"00:00:00,000 --> 00:00:01,000", "00:00:01,000 --> 00:00:02,000"});
    // 1000 + 2147483647 = 2147484647 ms, which is 596:31:24,647 and 1000 past the largest 32-bit
    // value. In the first line the end stays as well, since the start of 0 keeps the line as a
    // whole.
    const TConverted out = Convert(srt, TFormat::SubRip, Points({{0, 2147483647}}));
    EXPECT_EQ(out.Lines, (TLines{"00:00:00,000 --> 00:00:01,000", "596:31:24,647 --> 596:31:25,647"}));
}

// A list and the values to convert it by; the expected lines are not stored but come from the
// conversion itself.
struct TAnchorsAsPointsRow {
    const char* Name;
    TFormat Format;
    TLines Lines;
    TRetimeValues Values;
};

void PrintTo(const TAnchorsAsPointsRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " " << RowLines(row.Lines) << " to " << row.Values.First << ", " << row.Values.Last;
}

class TwoPointsAsTheValues : public testing::TestWithParam<TAnchorsAsPointsRow> {};

// The two points that the values mean, given as points, give the same lines, and so do the anchors the other way.
TEST_P(TwoPointsAsTheValues, GiveTheSameLines)
{
    const TAnchorsAsPointsRow& row = GetParam();
    const TSubList subs = Load(row.Format, row.Lines);
    const TConverted byValues = Convert(subs, row.Format, row.Values);
    // Uses the range found in the same list, as the points for missing anchors depend on its
    // smallest and largest start.
    const TPoints points = SyncPointsOf(row.Values, FindReferenceRange(subs, row.Format).Range);
    EXPECT_EQ(Convert(subs, row.Format, Points(points)).Lines, byValues.Lines);
    EXPECT_EQ(Convert(subs, row.Format, Values(points[0].New, points[1].New, {points[0].Old, points[1].Old})).Lines,
              byValues.Lines);
    // First and last value change places together with their anchors, so the two points stay the
    // same and only the end the calculation starts from differs. Rounding must not depend on that.
    EXPECT_EQ(Convert(subs, row.Format, Values(points[1].New, points[0].New, {points[1].Old, points[0].Old})).Lines,
              byValues.Lines);
}

// In TiesToEven the starts run from 0 to 4 and the values from 12 to 10, a factor of -1/2: 1 goes
// to 11.5 and is rounded to 12, 3 goes to 10.5 and is rounded to 10. Rounding halves upwards would
// give 11 for the second.
INSTANTIATE_TEST_SUITE_P(
    SyncPoints, TwoPointsAsTheValues,
    testing::ValuesIn(std::vector<TAnchorsAsPointsRow>{
        {"FirstAndLast", TFormat::SubRip, CutFilm, Values(60000, 5300000)},
        {"Anchors", TFormat::SubRip, CutFilm, Values(60000, 5300000, {310000, 330000})},
        {"ReversedAnchors",
         TFormat::MicroDvd,
         {"{100}{150}a", "{300}{350}b", "{7}{9}c"},
         Values(1000, 2000, {300, 100})},
        {"Fps", TFormat::SubRip, CutFilm, RateChangeValues({1001, 960}, TFormat::SubRip)},
        // 10.5 and 11.5 tie to even either way round.
        {"TiesToEven", TFormat::MicroDvd, {"{0}{0}a", "{1}{1}b", "{3}{3}c", "{4}{4}d"}, Values(12, 10)},
    }),
    TCaseName());

TEST(ConvertSubsByPoints, PairsThatRunBackwardsAreWarnedAbout)
{
    const TSubList subs = Load(TFormat::MicroDvd, {"{100}{150}a", "{200}{250}b", "{300}{350}c"});
    const TConverted out = Convert(subs, TFormat::MicroDvd, Points({{100, 1000}, {200, 2000}, {300, 1500}}));
    // The second pair has the factor (1500 - 2000) / (300 - 200) = -5, so 250 goes to 1750. The
    // last subtitle, past the points, follows it too: 350 goes to 1250, before its start at 1500.
    EXPECT_EQ(out.Lines, (TLines{"{1000}{1500}a", "{2000}{1750}b", "{1500}{1250}c"}));
    EXPECT_EQ(out.Warnings,
              (TLines{"the sync points 200=2000 and 300=1500 run backwards, so the subtitles they re-time come out in "
                      "reverse order",
                      "2 re-timed subtitles now end before they start, the first on line 2"}));
    // Nothing to re-time says only that.
    EXPECT_EQ(Convert(Load(TFormat::SubRip, {"1", "Hello"}), TFormat::SubRip, Points({{0, 5}, {10, 1}})).Warnings,
              TLines{"nothing was re-timed: the file holds no timing line with a start above zero"});
}

TEST(ConvertSubsByPoints, CutWarningsCountEachCutAndMergeByPiece)
{
    const TLines lines{"{5}{6}a", "{12}{13}b", "{15}{16}c", "{22}{23}d", "{25}{26}e", "{40}{41}f"};
    // Two cuts, 10 to 20 and 30 to 35, with ordinary pairs around them. The subtitle at 40 lies
    // above the last point and so falls in the second cut, which is extended upwards.
    const TPoints points{{0, 0}, {10, 10}, {20, 10}, {30, 20}, {35, 20}};
    const TSubList whole = Load(TFormat::MicroDvd, lines);
    const TConverted out = Convert(whole, TFormat::MicroDvd, Points(points));
    EXPECT_EQ(out.Lines, (TLines{"{5}{6}a", "{10}{10}b", "{10}{10}c", "{12}{13}d", "{15}{16}e", "{20}{20}f"}));
    // A warning per cut, in the order of the points, with separate wording for one subtitle and
    // for several.
    const TLines expected{
        "2 subtitles fall in the cut of the sync points 10 and 20, which both go to 10: they all start at 10 now, the "
        "first on line 2",
        "1 subtitle falls in the cut of the sync points 30 and 35, which both go to 20: it starts at 20 now, on line 6"};
    EXPECT_EQ(out.Warnings, expected);

    // Pieces converted out of order on other cores, merged in file order, say the same.
    const TSyncRetimer retimer(points);
    TResultWarnings front(TFormat::MicroDvd), middle(TFormat::MicroDvd, 3), back(TFormat::MicroDvd, 5);
    ConvertSubs(
        Load(TFormat::MicroDvd, {lines[4], lines[5]}), TFormat::MicroDvd, retimer, ".", [](std::string_view) {}, &back);
    ConvertSubs(
        Load(TFormat::MicroDvd, {lines[2], lines[3]}), TFormat::MicroDvd, retimer, ".", [](std::string_view) {},
        &middle);
    ConvertSubs(
        Load(TFormat::MicroDvd, {lines[0], lines[1]}), TFormat::MicroDvd, retimer, ".", [](std::string_view) {},
        &front);
    middle.Merge(back);
    front.Merge(middle);
    EXPECT_EQ(front.Texts(), expected);
}

} // namespace
