#include "core/Retime.h"

#include "core/Error.h"
#include "core/Extended.h"

namespace {

// a - b as a 32-bit signed integer, wrapping around.
std::int32_t WrappedDifference(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

TRange ReferenceRange(const TSubList& subs, TFormat format)
{
    TRange range;
    for (int i = 0; i < subs.Count(); ++i) {
        std::int32_t start = subs.Items(i).Start;
        // In a SubRip list a start of 0 or less marks a plain line; a kept MicroDVD line is no subtitle.
        if ((format == TFormat::SubRip && start <= 0) || subs.IsKept(i)) continue;
        if (start < range.Min) range.Min = start;
        if (start > range.Max) range.Max = start;
    }
    return range;
}

double MapValue(std::int32_t value, TRange range, std::int32_t first, std::int32_t last)
{
    std::int32_t offset = WrappedDifference(value, range.Min);
    std::int32_t width = WrappedDifference(range.Max, range.Min);
    if (width == 0) {
        throw TError(offset == 0 ? "Invalid floating point operation" : "Floating point division by zero");
    }
    double quotient = ExtendedQuotient(offset, width);
    return ExtendedMulAdd(WrappedDifference(last, first), quotient, first);
}

std::int64_t NewValue(double mapped)
{
    return RoundToEven(mapped);
}
