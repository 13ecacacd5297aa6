/*
 * Checks how a start value is carried along the straight line from a reference range to a new
 * first and last value, and how the result is rounded to an integer. The range comes from a list's
 * starts, or from anchors that replace one or both of its ends. MapValue then gives a
 * floating-point result and NewValue rounds it, while TRetimer has to reach the same integer from
 * the same inputs. The rows of mapRows feed both ways, so changing one changes what several tests
 * demand. A seeded random comparison looks for inputs on which the two ways part.
 */
#include "core/Retime.h"

#include <cfenv>
#include <numeric>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/core/CaseName.h"
#include "tests/core/NativeExtended.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// Reduces a 64-bit difference modulo 2^32 into the signed 32-bit range, as the mapping does with
// its differences. A width of 4000000000 becomes 4000000000 - 4294967296 = -294967296.
std::int32_t Wrapped(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// One case: Value on the range Min to Max goes to the line from First to Last. Mapped is the
// double expected before rounding. New has 64 bits because a result can leave the 32-bit range
// although the inputs cannot.
struct TMapRow {
    const char* Name;
    std::int32_t Min, Max, First, Last, Value;
    double Mapped;
    std::int64_t New;
};

// QuarterOfTheWay shows the plain rule: (150 - 100) * (2000 - 1000) / (300 - 100) + 1000 = 1250.
// In SpanWrapsBeyondInt the span 2147483647 - (-2147483648) wraps to -1, so the value at Max lands
// one below First, at -2147483649. NoQualifyingRecordWidthTwo has the range that an empty list
// gives, and its width of -4294967294 wraps to 2.
const TMapRow mapRows[] = {
    {"QuarterOfTheWay", 100, 300, 1000, 2000, 150, 1250, 1250},
    {"EndBeyondLargestStart", 100, 300, 1000, 2000, 350, 2250, 2250},
    {"TieDownToEven", 0, 4, 10, 12, 1, 10.5, 10},
    {"TieUpToEven", 0, 4, 10, 12, 3, 11.5, 12},
    {"NegativeTieUpToEven", 0, 4, -10, -12, 1, -10.5, -10},
    {"NegativeTieDownToEven", 0, 4, -10, -12, 3, -11.5, -12},
    // The exact result is 2.5; the 64-bit product keeps it above, where double precision gives 2.
    {"ExtendedProductAboveTie", 0, 6, 10, -35, 1, 2.5000000000000004, 3},
    {"FirstAboveLastReverses", 100, 300, 2000, 1000, 150, 1750, 1750},
    {"Milliseconds", 18000, 7384000, 20000, 7680000, 60000, 63676.35080097747, 63676},
    {"MillisecondsRoundUp", 18000, 7384000, 20000, 7680000, 3600000, 3744968.775454792, 3744969},
    {"MillisecondsAfterLargestStart", 18000, 7384000, 20000, 7680000, 7386500, 7682599.782785772, 7682600},
    {"SpanWrapsBeyondInt", 100, 300, -2147483647 - 1, 2147483647, 300, -2147483649.0, -2147483649},
    {"TieBelowMinInt", 100, 300, -2147483647 - 1, 2147483647, 200, -2147483648.5, -2147483647 - 1},
    {"WidthWraps", -2000000000, 2000000000, 0, 100, 0, -678.0412700396454, -678},
    {"OffsetWrapsWithUnitWidth", -2147483647 - 1, -2147483647, 0, 10, 0, -21474836480.0, -21474836480},
    {"NoQualifyingRecordWidthTwo", 2147483647, -2147483647, 0, 10, 0, -10737418235.0, -10737418235},
};

// gtest finds this overload through the namespace of the row type and uses it to show the row when
// a test fails.
void PrintTo(const TMapRow& row, std::ostream* os)
{
    *os << row.Value << " on [" << row.Min << ", " << row.Max << "] to [" << row.First << ", " << row.Last << "]";
}

class MapValueTable : public testing::TestWithParam<TMapRow> {};

TEST_P(MapValueTable, GivesMappedAndNewValue)
{
    const TMapRow& row = GetParam();
    double mapped = MapValue(row.Value, {row.Min, row.Max}, row.First, row.Last);
    // Compared without a tolerance, since a difference in the last place decides a tie:
    // 2.5000000000000004 rounds to 3, but 2.5 to 2.
    EXPECT_EQ(mapped, row.Mapped);
    EXPECT_EQ(NewValue(mapped), row.New);
    // NativeMap takes its differences already wrapped, so the wrapping is done here. Without
    // native extended arithmetic the numbers in the table are the sole check.
    if (nativeExtendedAvailable) {
        double native = NativeMap(Wrapped(std::int64_t(row.Value) - row.Min), Wrapped(std::int64_t(row.Max) - row.Min),
                                  Wrapped(std::int64_t(row.Last) - row.First), row.First);
        EXPECT_EQ(mapped, native);
    }
}

INSTANTIATE_TEST_SUITE_P(Retime, MapValueTable, testing::ValuesIn(mapRows), TCaseName());

TEST(MapValue, ZeroWidthFaults)
{
    // A value equal to both ends gives 0 / 0, an invalid operation. The value 0 in the next case
    // gives -5000 / 0, which has its own message.
    EXPECT_THAT([] { MapValue(5, {5, 5}, 0, 10); }, ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
    EXPECT_THAT(
        [] {
            MapValue(0, {5000, 5000}, 0, 10);
        },
        ThrowsMessage<TError>(StrEq("Floating point division by zero")));
}

TEST(MapValue, IgnoresRoundingModeAndRaisesNoFlag)
{
    // The rounding mode outlives the test, so it is saved here and put back after the loop.
    const int savedMode = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(std::fesetround(mode), 0);
        // Cleared before the mappings, so that a flag found at the end of the turn was raised by
        // the calls in between.
        std::feclearexcept(FE_ALL_EXCEPT);
        for (const TMapRow& row : mapRows) {
            double mapped = MapValue(row.Value, {row.Min, row.Max}, row.First, row.Last);
            EXPECT_EQ(NewValue(mapped), row.New) << row.Name;
        }
        // The failing path counts too: -5 / 0 must end in an exception without leaving a
        // floating-point flag set or the mode changed.
        EXPECT_THROW(MapValue(0, {5, 5}, 0, 10), TError);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
        EXPECT_EQ(std::fegetround(), mode);
    }
    std::fesetround(savedMode);
}

struct TRoundRow {
    const char* Name;
    double Mapped;
    std::int64_t New;
};

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2. JustBelowHalf is the largest double
// below 0.5; adding 0.5 and cutting off the fraction would give 1 instead of 0. Doubles from 2^52
// on have no fraction, so 4503599627370495.5 is the last one with a half to round.
const TRoundRow roundRows[] = {
    {"HalfToZero", 0.5, 0},
    {"MinusHalfToZero", -0.5, 0},
    {"MinusZero", -0.0, 0},
    {"OneAndHalfUp", 1.5, 2},
    {"TwoAndHalfDown", 2.5, 2},
    {"MinusTwoAndHalf", -2.5, -2},
    {"JustBelowHalf", 0.49999999999999994, 0},
    {"JustAboveHalf", 0.5000000000000001, 1},
    {"LastHalfBelowTwoTo52", 4503599627370495.5, 4503599627370496},
    {"LargeInteger", 4611686018427387904.0, 4611686018427387904},
    {"LargeNegative", -21474836480.0, -21474836480},
};

void PrintTo(const TRoundRow& row, std::ostream* os)
{
    *os << testing::PrintToString(row.Mapped);
}

class NewValueTable : public testing::TestWithParam<TRoundRow> {};

TEST_P(NewValueTable, RoundsTiesToEven)
{
    EXPECT_EQ(NewValue(GetParam().Mapped), GetParam().New);
}

INSTANTIATE_TEST_SUITE_P(Retime, NewValueTable, testing::ValuesIn(roundRows), TCaseName());

class ReferenceRangeOf : public testing::Test {
protected:
    // The stop is 0 in each record, so it would show up as an end of the range if stops were
    // counted.
    void Add(std::int32_t start) { FSubs.Add(start, 0, ""); }
    TSubList FSubs;
};

TEST_F(ReferenceRangeOf, EmptyListKeepsStartValues)
{
    TRange range = ReferenceRange(FSubs, TFormat::MicroDvd);
    // The ends begin crossed, so that a first ordinary start can replace both. The maximum begins
    // at -2147483647, one above the smallest 32-bit value, which matters for lists that hold just
    // that value.
    EXPECT_EQ(range.Min, 2147483647);
    EXPECT_EQ(range.Max, -2147483647);
}

TEST_F(ReferenceRangeOf, OneRecordIsBothEnds)
{
    Add(7);
    TRange range = ReferenceRange(FSubs, TFormat::MicroDvd);
    EXPECT_EQ(range.Min, 7);
    EXPECT_EQ(range.Max, 7);
}

TEST_F(ReferenceRangeOf, MicroDvdCountsEveryStart)
{
    // Zero and negative starts count in MicroDVD, whereas SubRip would skip both 0 and -5.
    for (std::int32_t start : {0, 10, -5, 3})
        Add(start);
    TRange range = ReferenceRange(FSubs, TFormat::MicroDvd);
    EXPECT_EQ(range.Min, -5);
    EXPECT_EQ(range.Max, 10);
}

TEST_F(ReferenceRangeOf, KeptLinesTakeNoPart)
{
    // A kept line has a start of 0; if it were counted, the minimum would drop from 50 to 0.
    Add(50);
    FSubs.AddKept("{1}{1}25");
    FSubs.AddKept("");
    Add(70);
    TRange range = ReferenceRange(FSubs, TFormat::MicroDvd);
    EXPECT_EQ(range.Min, 50);
    EXPECT_EQ(range.Max, 70);
}

TEST_F(ReferenceRangeOf, SubRipSkipsStartsOfZeroOrLess)
{
    for (std::int32_t start : {0, 7384000, -3600000, 18000, 0})
        Add(start);
    TRange range = ReferenceRange(FSubs, TFormat::SubRip);
    EXPECT_EQ(range.Min, 18000);
    EXPECT_EQ(range.Max, 7384000);
}

TEST_F(ReferenceRangeOf, FoundNamesTheFirstRecordOfEachEndAndCountsTheQualifying)
{
    // Both ends occur twice: 10 at indexes 1 and 3, 50 at indexes 2 and 4. The earlier index is
    // reported, and the kept line adds nothing to the count.
    for (std::int32_t start : {30, 10, 50, 10, 50})
        Add(start);
    FSubs.AddKept("");
    TRangeFound found = FindReferenceRange(FSubs, TFormat::MicroDvd);
    EXPECT_EQ(found.Range.Min, 10);
    EXPECT_EQ(found.Range.Max, 50);
    EXPECT_EQ(found.MinIndex, 1);
    EXPECT_EQ(found.MaxIndex, 2);
    EXPECT_EQ(found.Count, 5);
}

TEST_F(ReferenceRangeOf, FoundSkipsSubRipPlainLines)
{
    for (std::int32_t start : {0, 7384000, -3600000, 18000, 0})
        Add(start);
    TRangeFound found = FindReferenceRange(FSubs, TFormat::SubRip);
    // Indexes refer to the whole list, not to the qualifying records: 18000 stands at index 3
    // though it is the second one that counts.
    EXPECT_EQ(found.MinIndex, 3);
    EXPECT_EQ(found.MaxIndex, 1);
    EXPECT_EQ(found.Count, 2);
    EXPECT_EQ(FindReferenceRange(TSubList(), TFormat::SubRip).MinIndex, -1);
}

TEST(WidenRangeFound, PartsInFileOrderGiveTheWholeListsRangeFound)
{
    // Ties across the parts, the starts where the ends begin, and kept lines, cut at every place into two or three.
    const std::vector<std::int32_t> starts{2147483647, 50, 10, -2147483647, 10, 0, 2147483647, -2147483647, 50, 0};
    // A start of 0 in the table stands for a kept line here, not for a record that starts at 0.
    const auto listOf = [&](std::size_t from, std::size_t to) {
        TSubList subs;
        for (std::size_t i = from; i < to; ++i) {
            if (starts[i] == 0)
                subs.AddKept("");
            else
                subs.Add(starts[i], 0, "");
        }
        return subs;
    };
    const TRangeFound whole = FindReferenceRange(listOf(0, starts.size()), TFormat::MicroDvd);
    for (std::size_t a = 0; a <= starts.size(); ++a) {
        // b begins at a and both run up to the size, so empty parts also occur first, in the
        // middle and last.
        for (std::size_t b = a; b <= starts.size(); ++b) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            // The default value begins the merging, so it has to act like the result of an empty
            // list.
            TRangeFound found;
            WidenRangeFound(found, FindReferenceRange(listOf(0, a), TFormat::MicroDvd), 0);
            // The last argument is the part's place in the whole list and is added to its indexes.
            // With a at 4 and b at 10, this part finds -2147483647 at its own index 3, which is 7
            // in the whole list; the first part already has it at 3, and the earlier index must
            // stay.
            WidenRangeFound(found, FindReferenceRange(listOf(a, b), TFormat::MicroDvd), std::int64_t(a));
            WidenRangeFound(found, FindReferenceRange(listOf(b, starts.size()), TFormat::MicroDvd), std::int64_t(b));
            EXPECT_EQ(found.Range.Min, whole.Range.Min);
            EXPECT_EQ(found.Range.Max, whole.Range.Max);
            EXPECT_EQ(found.MinIndex, whole.MinIndex);
            EXPECT_EQ(found.MaxIndex, whole.MaxIndex);
            EXPECT_EQ(found.Count, whole.Count);
        }
    }
}

TEST_F(ReferenceRangeOf, FoundNamesStartsEqualToWhereTheEndsBegin)
{
    Add(2147483647);
    Add(-2147483647);
    TRangeFound found = FindReferenceRange(FSubs, TFormat::MicroDvd);
    EXPECT_EQ(found.MinIndex, 1);
    EXPECT_EQ(found.MaxIndex, 0);
    // Starts of -2147483648 only: M stays -2147483647, which no record has.
    TSubList smallest;
    // The record counts and sets the minimum but lies below the value where the maximum begins.
    // MaxIndex of -1 therefore does not mean an empty list; Count tells that.
    smallest.Add(-2147483647 - 1, 0, "");
    found = FindReferenceRange(smallest, TFormat::MicroDvd);
    EXPECT_EQ(found.MinIndex, 0);
    EXPECT_EQ(found.MaxIndex, -1);
    EXPECT_EQ(found.Count, 1);
}

TEST_F(ReferenceRangeOf, SmallestStartsStillGiveWidthOne)
{
    // Two equal starts would otherwise give a width of zero and an error on mapping. Here the
    // maximum stays one above both, which gives the range used in the row
    // OffsetWrapsWithUnitWidth.
    Add(-2147483647 - 1);
    Add(-2147483647 - 1);
    TRange range = ReferenceRange(FSubs, TFormat::MicroDvd);
    EXPECT_EQ(range.Min, -2147483647 - 1);
    EXPECT_EQ(range.Max, -2147483647);
}

// The rule's rows again, with m and M given as anchors to a list whose own starts lie elsewhere: the same values.
TEST_P(MapValueTable, AnchorsInPlaceOfTheRangeGiveTheSameValues)
{
    const TMapRow& row = GetParam();
    TSubList subs;
    subs.Add(row.Value, row.Value, "");
    // Flipping the lowest bit gives a neighbour of the value, 151 for 150, so the list's own range
    // has width one. Were the anchors ignored, 150 would go to 1000 instead of 1250.
    subs.Add(std::int32_t(row.Value ^ 1), 0, "");
    const TRange range = AnchoredRange(ReferenceRange(subs, TFormat::MicroDvd), {row.Min, row.Max});
    EXPECT_EQ(range.Min, row.Min);
    EXPECT_EQ(range.Max, row.Max);
    EXPECT_EQ(MapValue(row.Value, range, row.First, row.Last), row.Mapped);
    EXPECT_EQ(TRetimer(range, row.First, row.Last).NewValueOf(row.Value), row.New);
}

// Found is the range taken from a list. An anchor replaces its end of that range, and an empty one
// leaves the found end in place. Values pairs old values with the new ones expected on the
// resulting line.
struct TAnchorRow {
    const char* Name;
    TRange Found;
    TAnchors Anchors;
    std::int32_t First, Last;
    std::vector<std::pair<std::int32_t, std::int64_t>> Values;
};

// In FirstAnchorAlone the range runs from 150 to the found end 300, so 100 goes to (100 - 150) *
// 1000 / 150 + 1000 = 666.67 and then to 667. Reversed anchors give a negative width: in
// ReversedAnchorsTieToEven, 3 goes to (3 - 4) * 2 / (0 - 4) + 10 = 10.5 and then to 10.
const TAnchorRow anchorRows[] = {
    // An early credit at 5 and a late advertisement at 900 around the spoken lines from 100 to 300.
    {"BothAnchors", {5, 900}, {100, 300}, 1000, 2000, {{100, 1000}, {150, 1250}, {300, 2000}, {350, 2250}}},
    {"OutsideTheAnchorsInProportion", {5, 900}, {100, 300}, 1000, 2000, {{5, 525}, {0, 500}, {900, 5000}}},
    {"FirstAnchorAlone", {100, 300}, {150, std::nullopt}, 1000, 2000, {{150, 1000}, {300, 2000}, {100, 667}}},
    {"LastAnchorAlone", {100, 300}, {std::nullopt, 200}, 1000, 2000, {{100, 1000}, {200, 2000}, {300, 3000}}},
    {"NoAnchorIsTheFoundRange", {100, 300}, {}, 1000, 2000, {{100, 1000}, {300, 2000}, {150, 1250}}},
    // A first anchor above the last one runs the line the other way.
    {"ReversedAnchors", {100, 300}, {300, 100}, 1000, 2000, {{300, 1000}, {100, 2000}, {200, 1500}, {400, 500}}},
    {"ReversedAnchorsTieToEven", {0, 4}, {4, 0}, 10, 12, {{3, 10}, {1, 12}}},
    // Anchors beyond the file's range: 0 -> 0 and 1001 -> 960 is 23.976 to 25 frames a second on SubRip times.
    {"FrameRateChange", {18000, 7384000}, {0, 1001}, 0, 960, {{18000, 17263}, {7384000, 7081558}, {500, 480}}},
};

void PrintTo(const TAnchorRow& row, std::ostream* os)
{
    *os << "[" << row.Found.Min << ", " << row.Found.Max << "] anchors "
        << (row.Anchors.First ? std::to_string(*row.Anchors.First) : std::string("-")) << ", "
        << (row.Anchors.Last ? std::to_string(*row.Anchors.Last) : std::string("-")) << " to [" << row.First << ", "
        << row.Last << "]";
}

class AnchoredRangeTable : public testing::TestWithParam<TAnchorRow> {};

TEST_P(AnchoredRangeTable, MapsAnchorsToTheValues)
{
    const TAnchorRow& row = GetParam();
    const TRange range = AnchoredRange(row.Found, row.Anchors);
    // One retimer serves all values of the row, so an earlier call must not affect a later one.
    const TRetimer retimer(range, row.First, row.Last);
    for (const auto& [value, expected] : row.Values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(NewValue(MapValue(value, range, row.First, row.Last)), expected);
        EXPECT_EQ(retimer.NewValueOf(value), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Retime, AnchoredRangeTable, testing::ValuesIn(anchorRows), TCaseName());

TEST(AnchoredRange, EqualAnchorsFailAsAZeroWidth)
{
    // Also on a list whose own starts would give a width: the anchors decide.
    const TRange range = AnchoredRange({100, 300}, {200, 200});
    // The value decides the message: 200 - 200 gives 0 / 0, while 100 - 200 gives -100 / 0.
    EXPECT_THAT([&] { MapValue(200, range, 0, 10); }, ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
    EXPECT_THAT([&] { MapValue(100, range, 0, 10); }, ThrowsMessage<TError>(StrEq("Floating point division by zero")));
    EXPECT_THAT([&] { TRetimer(range, 0, 10).NewValueOf(100); },
                ThrowsMessage<TError>(StrEq("Floating point division by zero")));
    // One anchor equal to the other end of the found range is a zero width too.
    EXPECT_THAT(
        [] {
            MapValue(300, AnchoredRange({100, 300}, {300, std::nullopt}), 0, 10);
        },
        ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
}

TEST(AnchoredRange, GivesAWidthToAListOfOneStart)
{
    // A single subtitle cannot be re-timed by its own range, but between two anchors it can.
    TSubList subs;
    subs.Add(5, 9, "a");
    const TRange range = AnchoredRange(ReferenceRange(subs, TFormat::MicroDvd), {0, 10});
    // The range 0 to 10 goes to 0 to 20, so both times double. The stop of 9 takes the same line
    // as the start, though it has no part in finding the range.
    EXPECT_EQ(TRetimer(range, 0, 20).NewValueOf(5), 10);
    EXPECT_EQ(TRetimer(range, 0, 20).NewValueOf(9), 18);
}

// The suite's one instantiation covers this test as well, so a row added to mapRows is also
// checked against the retimer.
TEST_P(MapValueTable, RetimerGivesTheSameNewValue)
{
    const TMapRow& row = GetParam();
    EXPECT_EQ(TRetimer({row.Min, row.Max}, row.First, row.Last).NewValueOf(row.Value), row.New);
}

TEST(Retimer, ZeroWidthFaultsAsMapValueDoes)
{
    EXPECT_THAT(
        [] {
            TRetimer({5, 5}, 0, 10).NewValueOf(5);
        },
        ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
    EXPECT_THAT(
        [] {
            TRetimer({5000, 5000}, 0, 10).NewValueOf(0);
        },
        ThrowsMessage<TError>(StrEq("Floating point division by zero")));
}

/// The retimer's short path against the rule's own steps, on inputs that reach both sides of its test:
/// any 32 bits, file-like ranges, and values on and next to ties, where the short path must hand over.
TEST(Retimer, AgreesWithTheRulesSteps)
{
    // With a fixed seed the same build draws the same inputs on each run, so a reported mismatch
    // can be repeated.
    std::mt19937_64 random(20261224);
    const auto any = [&] { return static_cast<std::int32_t>(random()); };
    // A magnitude spread evenly over its bit length, with a random sign.
    const auto spread = [&] {
        // bits runs from 1 to 31 and the top bit is set, so 3 bits give 4 to 7. The magnitude is
        // never 0 and at most 2147483647, so negating it cannot overflow.
        const int bits = 1 + static_cast<int>(random() % 31);
        const auto value =
            static_cast<std::int32_t>((random() & ((std::uint64_t(1) << bits) - 1)) | (std::uint64_t(1) << (bits - 1)));
        return random() & 1 ? -value : value;
    };
    long checked = 0, mismatches = 0;
    const auto check = [&](TRange range, std::int32_t first, std::int32_t last, std::int32_t value) {
        // A zero width raises an error and leaves no result to compare, so it is not counted as
        // checked.
        if (range.Max == range.Min)
            return;
        ++checked;
        const std::int64_t expected = NewValue(MapValue(value, range, first, last));
        const std::int64_t got = TRetimer(range, first, last).NewValueOf(value);
        // All mismatches are counted, but no more than five are printed; the check after the loops
        // fails on the total.
        if (got != expected && ++mismatches <= 5)
            ADD_FAILURE() << "range " << range.Min << ".." << range.Max << ", first " << first << ", last " << last
                          << ", value " << value << ": " << got << " instead of " << expected;
    };
    for (int i = 0; i < 300000; ++i) {
        // Uniform 32-bit values are mostly large and their differences often wrap. The second call
        // adds small and mixed sizes, and the third keeps to non-negative values with a width of 1
        // to 8000000.
        check({any(), any()}, any(), any(), any());
        check({spread(), spread()}, spread(), spread(), spread());
        const std::int32_t min = static_cast<std::int32_t>(random() % 400000);
        check({min, min + 1 + static_cast<std::int32_t>(random() % 8000000)},
              static_cast<std::int32_t>(random() % 400000), static_cast<std::int32_t>(random() % 9000000),
              static_cast<std::int32_t>(random() % 9000000));
    }
    // Values whose exact result lies on a tie or within a unit of 1/width of one: S * D = W/2 + k modulo W.
    for (int setups = 0; setups < 20000;) {
        // Halving keeps min below 2^30 in size. The width is at most 2^30 + 1 and the offset below
        // it, so min plus offset still fits 32 bits.
        const std::int32_t min = spread() / 2;
        const std::int32_t width = 2 + static_cast<std::int32_t>(random() % (random() & 1 ? 64 : 1u << 30));
        const std::int32_t span = spread();
        const std::int32_t first = random() & 1 ? spread() : static_cast<std::int32_t>(random() % 2000) - 1000;
        // An inverse of span modulo width exists just when the two share no factor. Other pairs
        // are dropped before they count as a setup.
        if (std::gcd(std::int64_t(span), std::int64_t(width)) != 1)
            continue;
        ++setups;
        // The offset whose product with span is one half of the width modulo the width, found by trying small ones
        // where the width is small, else through the inverse of span modulo width.
        std::int64_t inverse = 1;
        // Extended Euclid: each r equals its t times span, modulo width. When r1 reaches 0, r0 is
        // the common divisor 1 and t0 the inverse, brought into 0 to width - 1. For width 7 and
        // span 3, t0 ends at -2, which becomes 5, and 3 * 5 = 15 is 1 modulo 7.
        for (std::int64_t r0 = width, r1 = ((span % width) + width) % width, t0 = 0, t1 = 1; r1 != 0;) {
            const std::int64_t q = r0 / r1;
            // The pair is built from the old values before anything is assigned, so both variables
            // change at once.
            std::tie(r0, r1) = std::pair(r1, r0 - q * r1);
            std::tie(t0, t1) = std::pair(t1, t0 - q * t1);
            inverse = ((t0 % width) + width) % width;
        }
        // r is the wanted remainder of offset * span. For width 8 and span 3 the inverse is 3, so
        // r = 4 gives the offset 4 * 3 % 8 = 4, and 4 * 3 / 8 = 1.5 is a tie. The other remainders
        // miss it by 1/8 or 2/8.
        for (std::int64_t r = width / 2 - 2; r <= width / 2 + 2; ++r) {
            // r is negative at first for widths of 2 and 3, hence the added width. Both factors
            // are below 2^31, so their product fits 64 bits.
            const std::int64_t offset = (r % width + width) % width * inverse % width;
            const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(min + offset));
            // These sums may wrap, but the differences from min and first still come back as width
            // and span modulo 2^32.
            check({min, static_cast<std::int32_t>(static_cast<std::uint32_t>(min) + width)}, first,
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(first) + span), value);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

struct TLineRow {
    const char* Name;
    TRange Range;
    std::int32_t First, Last;
    TFormat Format;
    const char* Text;
};

// In the first row the factor is 7660000 / 7366000 = 1.039913 and the offset 20000 - 18000 *
// factor = 1281.56 ms, shown as 1.282 s. SubRip offsets are shown in seconds, MicroDVD ones in
// frames.
const TLineRow lineRows[] = {
    {"SubRipSecondsOffset", {18000, 7384000}, 20000, 7680000, TFormat::SubRip, "×1.039913, +1.282 s"},
    {"FrameRateChangeHasNoOffset", {0, 1001}, 0, 960, TFormat::SubRip, "×0.959041, +0.000 s"},
    {"MicroDvdFrames", {100, 300}, 1000, 2000, TFormat::MicroDvd, "×5.000000, +500.000 frames"},
    {"NegativeOffset", {1000, 2000}, 0, 2000, TFormat::MicroDvd, "×2.000000, -2000.000 frames"},
    {"ReversedLine", {100, 300}, 2000, 1000, TFormat::MicroDvd, "×-5.000000, +2500.000 frames"},
    // An offset of -0.003 ms shows as zero, with its plus.
    {"TinyNegativeOffsetIsZero", {3, 1003}, 3, 1004, TFormat::SubRip, "×1.001000, +0.000 s"},
};

void PrintTo(const TLineRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " [" << row.Range.Min << ", " << row.Range.Max << "] to [" << row.First << ", "
        << row.Last << "]";
}

class RetimeLineTable : public testing::TestWithParam<TLineRow> {};

TEST_P(RetimeLineTable, ShowsFactorAndOffset)
{
    const TLineRow& row = GetParam();
    EXPECT_EQ(RetimeLineText(TRetimer(row.Range, row.First, row.Last).Line(), row.Format), row.Text);
}

INSTANTIATE_TEST_SUITE_P(Retime, RetimeLineTable, testing::ValuesIn(lineRows), TCaseName());

TEST(RetimeLine, OffsetIsWhereZeroGoes)
{
    const TRetimeLine line = TRetimer({18000, 7384000}, 20000, 7680000).Line();
    // Offset is what the value 0 maps to, and the factor then has to carry Max to Last. The
    // tolerance leaves room for rounding in the line's two numbers.
    EXPECT_NEAR(line.Offset, MapValue(0, {18000, 7384000}, 20000, 7680000), 1e-6);
    EXPECT_NEAR(line.Factor * 7384000 + line.Offset, 7680000, 1e-6);
    EXPECT_THAT(
        [] {
            TRetimer({5, 5}, 0, 10).Line();
        },
        ThrowsMessage<TError>(StrEq("Invalid floating point operation")));
}

} // namespace
