#include "core/ResultWarnings.h"

#include <limits>
#include <string_view>

namespace {

// The smallest SubRip value whose hours take three digits: "100:00:00,000".
constexpr std::int64_t HundredHours = 360000000;

bool FitsIn32Bits(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

/// "1 new value is below zero, on line 5" or "3 new values are below zero, the first on line 5".
std::string Sentence(long long count, std::uint64_t line, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many) +
           (count == 1 ? ", on line " : ", the first on line ") + std::to_string(line);
}

} // namespace

void TResultWarnings::TKind::Add(std::uint64_t line)
{
    if (Count++ == 0)
        FirstLine = line;
}

void TResultWarnings::TKind::Merge(const TKind& later)
{
    if (Count == 0)
        FirstLine = later.FirstLine;
    Count += later.Count;
}

void TResultWarnings::Note(std::uint64_t index, const TSub& sub, std::int64_t newStart, std::int64_t newStop)
{
    const std::uint64_t line = FFirstLine + index;
    if (FFormat == TFormat::SubRip && sub.Start <= 0) {
        // A timing line that is not re-timed keeps itself whole; any other plain line holds no arrow.
        if (sub.Text.find("-->") != std::string::npos)
            FKeptTiming.Add(line);
        return;
    }
    for (const std::int64_t value : {newStart, newStop}) {
        if (value < 0)
            FBelowZero.Add(line);
        if (FFormat == TFormat::SubRip ? value >= HundredHours : !FitsIn32Bits(value))
            FUnreadable.Add(line);
    }
}

void TResultWarnings::Merge(const TResultWarnings& later)
{
    FBelowZero.Merge(later.FBelowZero);
    FUnreadable.Merge(later.FUnreadable);
    FKeptTiming.Merge(later.FKeptTiming);
}

bool TResultWarnings::Empty() const noexcept
{
    return FBelowZero.Count == 0 && FUnreadable.Count == 0 && FKeptTiming.Count == 0;
}

std::vector<std::string> TResultWarnings::Texts() const
{
    std::vector<std::string> texts;
    if (FBelowZero.Count > 0)
        texts.push_back(Sentence(FBelowZero.Count, FBelowZero.FirstLine, "new value is below zero",
                                 "new values are below zero"));
    if (FUnreadable.Count > 0) {
        if (FFormat == TFormat::SubRip)
            texts.push_back(Sentence(FUnreadable.Count, FUnreadable.FirstLine,
                                     "time code has 100 hours or more and cannot be loaded again",
                                     "time codes have 100 hours or more and cannot be loaded again"));
        else
            texts.push_back(Sentence(FUnreadable.Count, FUnreadable.FirstLine,
                                     "frame number lies outside 32 bits and cannot be loaded again",
                                     "frame numbers lie outside 32 bits and cannot be loaded again"));
    }
    if (FKeptTiming.Count > 0)
        texts.push_back(Sentence(FKeptTiming.Count, FKeptTiming.FirstLine,
                                 "timing line with a start of 0 or less was kept unchanged",
                                 "timing lines with a start of 0 or less were kept unchanged"));
    return texts;
}
