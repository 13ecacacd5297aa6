#include "textmodel/RetimeModes.h"

#include <limits>

#include "core/Blanks.h"
#include "core/Error.h"
#include "core/Retime.h"
#include "core/ValueText.h"

namespace {

/// The text without the blanks around it.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool Fits32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

/// Whether a value fits in 32 bits and its typed form reads back as it: a SubRip time of 100 hours or more has none.
bool Typable(TFormat format, std::int64_t value)
{
    if (!Fits32(value))
        return false;
    try {
        return ValueFromText(format, ValueText(format, static_cast<std::int32_t>(value))) == value;
    } catch (const TError&) {
        return false;
    }
}

/// The row of a point that the list can hold, its values typed as they read back; else the failure that names it.
TPointEntry TypedPoint(const TSubList& subs, TFormat format, TSyncPoint point, const std::string& note)
{
    for (const std::int32_t value : {point.Old, point.New})
        if (!Typable(format, value))
            throw TError("The sync point " + SyncPointText(format, point) +
                         " has a time of 100 hours or more, which a time code cannot be typed with");
    return PointOfValue(subs, format, point, note);
}

} // namespace

std::int64_t ReadShift(TFormat format, std::string_view text)
{
    std::int64_t sign = 1;
    std::string_view value = text;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        sign = value.front() == '-' ? -1 : 1;
        value.remove_prefix(1);
        // One sign: "+-25" is no shift, as a box would not read "-+25".
        if (!value.empty() && (value.front() == '+' || value.front() == '-'))
            throw TError("'" + std::string(value) + "' is not a valid integer value");
    }
    return sign * std::int64_t(ValueFromText(format, value));
}

TPointEntry ShiftPoint(const TSubList& subs, TFormat format, std::int64_t shift)
{
    if (!Fits32(shift))
        throw TError("A shift of " + std::to_string(shift) + (format == TFormat::SubRip ? " ms" : " frames") +
                     " goes beyond the values a file can hold");
    const TRangeFound found = FindReferenceRange(subs, format);
    if (found.Count > 0 && Typable(format, std::int64_t(found.Range.Min) + shift)) {
        TPointEntry point = PointOfRecord(subs, format, static_cast<int>(found.MinIndex));
        point.New = ValueText(format, static_cast<std::int32_t>(found.Range.Min + shift));
        return point;
    }
    return TypedPoint(subs, format, {0, static_cast<std::int32_t>(shift)}, {});
}

TRateFraction ReadTypedRate(std::string_view text)
{
    const std::string_view trimmed = Trimmed(text);
    const std::optional<TRateFraction> read = ReadFrameRate(trimmed);
    if (!read)
        throw TError("'" + std::string(trimmed) + "' is not a frame rate such as 23.976, 25 or 24000/1001");
    return *read;
}

TRateChange ReadRateChange(std::string_view from, std::string_view to)
{
    TRateChange choice;
    choice.From = ReadTypedRate(from);
    choice.To = ReadTypedRate(to);
    const std::optional<TFraction> factor = RateChangeFactor(choice.From, choice.To);
    if (!factor)
        throw TError("The change from " + std::string(Trimmed(from)) + " to " + std::string(Trimmed(to)) +
                     " fps gives a factor whose terms do not fit in 32 bits");
    choice.Factor = *factor;
    return choice;
}

std::string RateChangeSentence(std::string_view from, std::string_view to)
{
    return "The file was timed for " + std::string(Trimmed(from)) + " fps; the video runs at " +
           std::string(Trimmed(to)) + " fps";
}

TPointList RatePoints(const TSubList& subs, TFormat format, const TRateChange& rates, const std::string& note)
{
    // The points of the batch tool's --fps: its first and last value with their anchors, which any range gives alike.
    const TRetimeValues values = RateChangeValues(rates.Factor, format);
    TPointList points;
    for (const TSyncPoint point : SyncPointsOf(values, {}))
        points.push_back(TypedPoint(subs, format, point, note));
    return points;
}
