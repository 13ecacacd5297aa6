/*
 * Turns a job's old and new values into a sorted list of points and maps each value by the
 * straight line between its two neighbouring points. Points come either from the job itself or
 * from its first and last value, and the constructor builds one retimer for each neighbouring
 * pair, or a plain shift for a single point. Lookups then pick a pair by index, so the points must
 * stay sorted and pair i must keep lying between points i and i + 1.
 */
#include "core/SyncPoints.h"

#include <algorithm>
#include <utility>

#include "core/Error.h"
#include "core/FrameRate.h"
#include "core/ValueText.h"

std::string SyncPointText(TFormat format, TSyncPoint point)
{
    return ValueText(format, point.Old) + "=" + ValueText(format, point.New);
}

std::vector<TSyncPoint> SortSyncPoints(std::vector<TSyncPoint> points, TFormat format)
{
    // Stable, so that the message names the two in the order they were given.
    std::stable_sort(points.begin(), points.end(), [](TSyncPoint a, TSyncPoint b) { return a.Old < b.Old; });
    // Sorting has put equal Old values side by side, so comparing neighbours finds any duplicate.
    const auto same =
        std::adjacent_find(points.begin(), points.end(), [](TSyncPoint a, TSyncPoint b) { return a.Old == b.Old; });
    if (same != points.end()) {
        if (same[0] == same[1])
            throw TError("the sync point " + SyncPointText(format, same[0]) + " is given twice");
        throw TError("the sync points " + SyncPointText(format, same[0]) + " and " + SyncPointText(format, same[1]) +
                     " have the same old value");
    }
    return points;
}

std::vector<TSyncPoint> SyncPointsOf(const TRetimeValues& values, TRange found)
{
    if (!values.Points.empty())
        return values.Points;
    const TRange range = AnchoredRange(found, values.Anchors);
    TSyncPoint low{range.Min, values.First};
    TSyncPoint high{range.Max, values.Last};
    // Whole points are swapped, so each New stays with its Old.
    if (high.Old < low.Old)
        std::swap(low, high);
    return {low, high};
}

TSyncRetimer::TSyncRetimer(std::vector<TSyncPoint> points, bool noteCuts) : FPoints(std::move(points))
{
    // Must come first: with no points, size() - 1 below would wrap around to a huge count.
    if (FPoints.empty())
        throw TError("no sync point is given");
    // Stable, so that the two points of one Old that a zero width makes keep the order of First and Last.
    std::stable_sort(FPoints.begin(), FPoints.end(), [](TSyncPoint a, TSyncPoint b) { return a.Old < b.Old; });
    // Widened before subtracting, as the difference of two 32-bit values can need 33 bits.
    if (FPoints.size() == 1)
        FShift = std::int64_t(FPoints[0].New) - FPoints[0].Old;
    FPairs.reserve(FPoints.size() - 1);
    for (std::size_t i = 0; i + 1 < FPoints.size(); ++i) {
        const TSyncPoint from = FPoints[i];
        const TSyncPoint to = FPoints[i + 1];
        FPairs.emplace_back(TRange{from.Old, to.Old}, from.New, to.New);
        // Set only once a pair really is flat, so lists without a cut skip the check per value; a
        // single point has no pair and leaves it false.
        FNoteCuts = FNoteCuts || (noteCuts && from.New == to.New);
    }
}

TSyncRetimer::TSyncRetimer(const TRetimeValues& values, TRange found)
    : TSyncRetimer(SyncPointsOf(values, found), !values.Points.empty())
{
}

std::size_t TSyncRetimer::PairAmong(std::int32_t value, std::size_t hint) const noexcept
{
    const std::size_t pairs = FPairs.size();
    // Pair i takes the values from point i up to point i + 1, the first pair also those below and the last pair
    // those above.
    const auto holds = [&](std::size_t pair) {
        return (pair == 0 || FPoints[pair].Old <= value) && (pair + 1 == pairs || value < FPoints[pair + 1].Old);
    };
    // The pairs do not overlap, so a hint changes only the speed, never the answer.
    if (hint < pairs && holds(hint))
        return hint;
    if (hint + 1 < pairs && holds(hint + 1))
        return hint + 1;
    // The number of inner points at or below the value.
    const auto inner = std::upper_bound(FPoints.begin() + 1, FPoints.end() - 1, value,
                                        [](std::int32_t v, TSyncPoint point) { return v < point.Old; });
    // For Old values 0, 100, 200, 300 the inner points are 100 and 200: 250 gives 2, 100 gives 1,
    // -5 gives 0.
    return static_cast<std::size_t>(inner - (FPoints.begin() + 1));
}

double TSyncRetimer::MapValue(std::int32_t value) const
{
    // Below 2^33 in magnitude, so the double is exact.
    if (FPairs.empty())
        return double(std::int64_t(value) + FShift);
    return FPairs[PairOf(value)].MapValue(value);
}

void TSyncRetimer::CheckMapping(const TRangeFound& found) const
{
    // The result is dropped; the call matters only for the exception it may throw.
    if (found.FirstMapped)
        MapValue(*found.FirstMapped);
}

std::optional<std::size_t> TSyncRetimer::CutAmong(std::int32_t value, std::size_t pair) const noexcept
{
    if (FPoints[pair].New != FPoints[pair + 1].New || value == FPoints[pair].Old || value == FPoints[pair + 1].Old)
        return std::nullopt;
    return pair;
}

std::vector<TPairLine> TSyncRetimer::Lines(TFormat format) const
{
    std::vector<TPairLine> lines;
    if (FPairs.empty()) {
        lines.push_back({FPoints[0], FPoints[0], {1, double(FShift)}, std::nullopt});
        return lines;
    }
    for (std::size_t i = 0; i < FPairs.size(); ++i) {
        const TRetimeLine line = FPairs[i].Line();
        lines.push_back({FPoints[i], FPoints[i + 1], line, FrameRatePair(line.Factor, format)});
    }
    return lines;
}
