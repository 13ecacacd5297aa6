// The linear retiming rule: reference range, map a value, new value.
#pragma once

#include <cstdint>

#include "core/Format.h"
#include "core/SubList.h"

/// The smallest and the largest start of the qualifying records (every record but kept lines, or for SubRip those with Start > 0).
struct TRange {
    std::int32_t Min = 2147483647;
    std::int32_t Max = -2147483647;
};

/// m and M over the qualifying records; m = 2147483647 and M = -2147483647 when none qualifies.
TRange ReferenceRange(const TSubList& subs, TFormat format);

/// Widens range to take in the start of a record that is no kept line, when it qualifies: every MicroDVD one, a
/// SubRip one with Start > 0 (a start of 0 or less marks a plain line).
void WidenRange(TRange& range, const TSub& sub, TFormat format);

/// (v - m) / (M - m) * (L - F) + F with 32-bit wrapping differences and 64-bit-significand steps, as a double.
/// A zero width fails with "Invalid floating point operation" (v = m too) or "Floating point division by zero".
double MapValue(std::int32_t value, TRange range, std::int32_t first, std::int32_t last);

/// The mapped value rounded to the nearest integer, ties to even: 2.5 -> 2, -0.5 -> 0. Never fails for a mapped value.
std::int64_t NewValue(double mapped);

/// The rule for one conversion: everything that depends only on the range and the two values is formed once.
/// Most values take a short exact path; those near a tie, or too large for it, take the rule's own steps.
class TRetimer {
public:
    TRetimer(TRange range, std::int32_t first, std::int32_t last);

    /// NewValue(MapValue(value, range, first, last)) for every value, with the same faults.
    std::int64_t NewValueOf(std::int32_t value) const;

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

