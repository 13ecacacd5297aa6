// The linear retiming rule: reference range, map a value, new value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Format.h"
#include "core/SubList.h"

/// The values that the rule takes to the first and to the last value: the smallest and the largest start of the
/// qualifying records (every record but kept lines, or for SubRip those with Start > 0), or the anchors given instead.
/// Min may lie above Max when anchors are given.
struct TRange {
    std::int32_t Min = 2147483647;
    std::int32_t Max = -2147483647;
};

/// m and M over the qualifying records; m = 2147483647 and M = -2147483647 when none qualifies.
TRange ReferenceRange(const TSubList& subs, TFormat format);

/// The reference range and where it comes from: the index of the first qualifying record (IsRetimed) with the
/// smallest start and of the first with the largest (-1 when no qualifying record has that start), how many records
/// qualify, and the start of the record that the rule maps first: the first that is no kept line, qualifying or not.
struct TRangeFound {
    TRange Range;
    // 64-bit, so that the pieces of a file of any length widen into one range found (the batch tool).
    std::int64_t MinIndex = -1;
    std::int64_t MaxIndex = -1;
    std::int64_t Count = 0;
    std::optional<std::int32_t> FirstMapped;
};

/// ReferenceRange with the records it comes from: starts 30, 10, 50, 10 -> 10 at index 1, 50 at index 2, 4 records.
TRangeFound FindReferenceRange(const TSubList& subs, TFormat format);

/// Widens found to take in the range found in a later part of the same list, whose first record has index offset,
/// as FindReferenceRange over the whole list would: an equal start of a later part never displaces an earlier record.
void WidenRangeFound(TRangeFound& found, const TRangeFound& later, std::int64_t offset);

/// Widens found to take in one more record, at index, that is no kept line: its start is the first mapped when none
/// came before, and it widens the range when it qualifies (IsRetimed); the rule of FindReferenceRange.
void WidenRangeFound(TRangeFound& found, const TSub& sub, TFormat format, std::int64_t index);

/// The values the user names as the ones that go to the first and to the last value; either may be absent.
struct TAnchors {
    std::optional<std::int32_t> First;
    std::optional<std::int32_t> Last;
};

/// The range with each anchor given in place of its end: ({100, 300}, first anchor 150) -> {150, 300}.
/// Every value then goes through the same straight line and the same steps; equal ends are a zero width.
TRange AnchoredRange(TRange found, TAnchors anchors);

/// (v - m) / (M - m) * (L - F) + F with 32-bit wrapping differences and 64-bit-significand steps, as a double.
/// A zero width fails with "Invalid floating point operation" (v = m too) or "Floating point division by zero".
double MapValue(std::int32_t value, TRange range, std::int32_t first, std::int32_t last);

/// The mapped value rounded to the nearest integer, ties to even: 2.5 -> 2, -0.5 -> 0. Never fails for a mapped value.
std::int64_t NewValue(double mapped);

/// The straight line that the range and the two values draw: value -> value * Factor + Offset.
struct TRetimeLine {
    double Factor = 1;
    double Offset = 0;
};

/// The rule for one conversion: everything that depends only on the range and the two values is formed once.
/// Most values take a short exact path; those near a tie, or too large for it, take the rule's own steps.
class TRetimer {
public:
    TRetimer(TRange range, std::int32_t first, std::int32_t last);

    /// MapValue(value, range, first, last).
    double MapValue(std::int32_t value) const;
    /// NewValue(MapValue(value, range, first, last)) for every value, with the same faults.
    std::int64_t NewValueOf(std::int32_t value) const;
    /// The straight line of the rule: factor (L - F) / (M - m) and the offset F - m * factor, with wrapping
    /// differences as in the rule: ({18000, 7384000}, 20000, 7680000) -> 1.039913..., 1281.57...; a zero width fails
    /// as MapValue does for v = m.
    TRetimeLine Line() const;

private:
    TRange FRange;
    std::int32_t FFirst;
    std::int32_t FLast;
    std::int32_t FWidth;
    std::int32_t FSpan;
    std::uint64_t FWidthMagnitude;
    // The largest bound on |result| for which bound * |width| stays below 2^62.
    std::uint64_t FResultLimit;
};

/// The line for the user, the offset in seconds for SubRip and in frames for MicroDVD:
/// "×1.042708, +0.480 s", "×0.959041, -12.000 frames"; an offset that shows as zero is "+0.000".
std::string RetimeLineText(TRetimeLine line, TFormat format);
