#include "core/FrameRate.h"

#include <cmath>
#include <utility>

namespace {

const TFrameRate Rates[] = {
    {"23.976", 24000, 1001}, {"24", 24, 1},   {"25", 25, 1},          {"29.97", 30000, 1001},
    {"30", 30, 1},           {"50", 50, 1},   {"59.94", 60000, 1001}, {"60", 60, 1},
};

// How far a factor may lie from a pair's own, relative to it.
constexpr double PairTolerance = 0.0005;

} // namespace

std::span<const TFrameRate> StandardFrameRates()
{
    return Rates;
}

std::optional<std::string> FrameRatePair(double factor, TFormat format)
{
    const TFrameRate* bestFrom = nullptr;
    const TFrameRate* bestTo = nullptr;
    std::int64_t bestNum = 0, bestDen = 1;
    double nearest = PairTolerance;
    for (const TFrameRate& from : Rates) {
        for (const TFrameRate& to : Rates) {
            if (&from == &to)
                continue;
            // The pair's own factor as an exact fraction: from / to for times, to / from for frame numbers.
            std::int64_t num = std::int64_t(from.Num) * to.Den;
            std::int64_t den = std::int64_t(from.Den) * to.Num;
            if (format == TFormat::MicroDvd)
                std::swap(num, den);
            // A later pair of the same ratio (30 -> 60 after 25 -> 50) never takes the place of the first.
            if (bestFrom && num * bestDen == bestNum * den)
                continue;
            const double distance = std::abs(factor * double(den) / double(num) - 1);
            if (distance < nearest || (!bestFrom && distance <= nearest)) {
                nearest = distance;
                bestFrom = &from;
                bestTo = &to;
                bestNum = num;
                bestDen = den;
            }
        }
    }
    if (!bestFrom)
        return std::nullopt;
    return std::string(bestFrom->Text) + " → " + bestTo->Text + " fps";
}
