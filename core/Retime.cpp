#include "core/Retime.h"

#include <charconv>
#include <cmath>

#include "core/Error.h"
#include "core/Extended.h"

namespace {

// a - b as a 32-bit signed integer, wrapping around.
std::int32_t WrappedDifference(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::uint64_t Magnitude(std::int64_t value)
{
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

} // namespace

TRange ReferenceRange(const TSubList& subs, TFormat format)
{
    return FindReferenceRange(subs, format).Range;
}

TRangeFound FindReferenceRange(const TSubList& subs, TFormat format)
{
    TRangeFound found;
    for (int i = 0; i < subs.Count(); ++i) {
        // A kept MicroDVD line is no subtitle.
        if (!subs.IsKept(i))
            WidenRangeFound(found, subs.Items(i), format, i);
    }
    return found;
}

void WidenRangeFound(TRangeFound& found, const TSub& sub, TFormat format, std::int64_t index)
{
    const std::int32_t start = sub.Start;
    // A SubRip plain line is mapped too, and so may meet a zero width first, but takes no part in the range.
    if (!found.FirstMapped)
        found.FirstMapped = start;
    if (!IsRetimed(sub, false, format))
        return;
    ++found.Count;
    // A start equal to where m or M begins is still the record it comes from. M begins at -2147483647, so when
    // every start is -2147483648 no record has the start M.
    if (start < found.Range.Min || (found.MinIndex < 0 && start == found.Range.Min)) {
        found.Range.Min = start;
        found.MinIndex = index;
    }
    if (start > found.Range.Max || (found.MaxIndex < 0 && start == found.Range.Max)) {
        found.Range.Max = start;
        found.MaxIndex = index;
    }
}

void WidenRangeFound(TRangeFound& found, const TRangeFound& later, std::int64_t offset)
{
    if (later.MinIndex >= 0 &&
        (later.Range.Min < found.Range.Min || (found.MinIndex < 0 && later.Range.Min == found.Range.Min))) {
        found.Range.Min = later.Range.Min;
        found.MinIndex = offset + later.MinIndex;
    }
    if (later.MaxIndex >= 0 &&
        (later.Range.Max > found.Range.Max || (found.MaxIndex < 0 && later.Range.Max == found.Range.Max))) {
        found.Range.Max = later.Range.Max;
        found.MaxIndex = offset + later.MaxIndex;
    }
    found.Count += later.Count;
    if (!found.FirstMapped)
        found.FirstMapped = later.FirstMapped;
}

TRange AnchoredRange(TRange found, TAnchors anchors)
{
    return {anchors.First.value_or(found.Min), anchors.Last.value_or(found.Max)};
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

// The short path. The exact result X = F + S * D / W is formed as F + t + r / W with integer division. The rule
// rounds D / W twice, S * q once and the sum twice, each step within 2^-53 of its exact value, so the rule's mapped
// value lies within E = (|S * D / W| + |X|) * 2^-52 of X. Where X lies farther than E from every half-integer, the
// rule's new value is the integer nearest to X. The test is made in integers: the distance of r / W from one half is
// |2|r| - |W|| / 2|W|, so the condition reads |2|r| - |W|| * 2^51 > |S * D| + |X| * |W|, with |X| taken as |F + t| + 1.
// A tie has distance 0 and never passes. Ties, values within E of one, and values too large for the test in 64 bits
// take the rule's own steps.

TRetimer::TRetimer(TRange range, std::int32_t first, std::int32_t last)
    : FRange(range),
      FFirst(first),
      FLast(last),
      FWidth(WrappedDifference(range.Max, range.Min)),
      FSpan(WrappedDifference(last, first)),
      FWidthMagnitude(Magnitude(FWidth)),
      FResultLimit(FWidth == 0 ? 0 : (std::uint64_t(1) << 62) / Magnitude(FWidth))
{
}

std::int64_t TRetimer::NewValueOf(std::int32_t value) const
{
    if (FWidth != 0) {
        const std::int64_t product = std::int64_t(FSpan) * WrappedDifference(value, FRange.Min);
        const std::int64_t whole = product / FWidth;
        const std::int64_t rest = product % FWidth;
        const std::uint64_t productMagnitude = Magnitude(product);
        const std::uint64_t resultBound = Magnitude(FFirst + whole) + 1;
        const std::uint64_t twiceRest = 2 * Magnitude(rest);
        const std::uint64_t tieDistance = twiceRest > FWidthMagnitude ? twiceRest - FWidthMagnitude
                                                                      : FWidthMagnitude - twiceRest;
        if (productMagnitude < (std::uint64_t(1) << 60) && resultBound < FResultLimit &&
            (tieDistance >= (std::uint64_t(1) << 12) ||
             (tieDistance << 51) > productMagnitude + resultBound * FWidthMagnitude)) {
            // The fraction r / W is more than a half away from zero: one step further in its direction.
            const std::int64_t away = twiceRest < FWidthMagnitude ? 0 : (rest < 0) == (FWidth < 0) ? 1 : -1;
            return FFirst + whole + away;
        }
    }
    return NewValue(::MapValue(value, FRange, FFirst, FLast));
}

double TRetimer::MapValue(std::int32_t value) const
{
    return ::MapValue(value, FRange, FFirst, FLast);
}

TRetimeLine TRetimer::Line() const
{
    if (FWidth == 0)
        throw TError("Invalid floating point operation");
    const double factor = double(FSpan) / FWidth;
    return {factor, FFirst - FRange.Min * factor};
}

namespace {

// The value with a fixed number of decimals, whatever the locale: (1.0427084, 6) -> "1.042708".
std::string FixedText(double value, int decimals)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

std::string RetimeLineText(TRetimeLine line, TFormat format)
{
    const bool seconds = format == TFormat::SubRip;
    double offset = seconds ? line.Offset / 1000 : line.Offset;
    // Below half a unit of the last decimal the offset shows as zero, and then with a plus.
    if (std::abs(offset) < 0.0005)
        offset = 0;
    std::string text = "×" + FixedText(line.Factor, 6) + ", " + (offset < 0 ? "" : "+") + FixedText(offset, 3);
    return text + (seconds ? " s" : " frames");
}
