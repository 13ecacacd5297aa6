#include "sync/CueFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sync/GoldenSection.h"

namespace {

/// The bins whose middles lie in [from, to): from the first to before the last.
struct TBins {
    double First = 0;
    double Last = 0;
};

TBins BinsOf(double from, double to) noexcept
{
    return {std::ceil((from - TrackBinMs / 2.0) / TrackBinMs), std::ceil((to - TrackBinMs / 2.0) / TrackBinMs)};
}

/// Calls visit(zone, bins) for each zone of the span from s to e, a cue (zones 0-6) or a gap (7-13), clipped to
/// [from, to). A bin belongs to the nearer edge, and by its distance to it: under 100, 300 or 700 ms, or farther
/// (the middle: zone 0 or 7). Near a cue's start zones 1-3, its end 4-6; after a gap's end 8-10, before its start
/// 11-13.
template <class TVisit>
void ForEachZone(double s, double e, bool inside, double from, double to, TVisit visit)
{
    const double half = (s + e) / 2;
    const int middle = inside ? 0 : 7, nearStart = inside ? 1 : 8, nearEnd = inside ? 4 : 11;
    const auto part = [&](double a, double b, int zone) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (a < b)
            visit(zone, BinsOf(a, b));
    };
    part(s, std::min(s + 100, half), nearStart);
    part(std::min(s + 100, half), std::min(s + 300, half), nearStart + 1);
    part(std::min(s + 300, half), std::min(s + 700, half), nearStart + 2);
    part(std::min(s + 700, half), std::max(e - 700, half), middle);
    part(std::max(e - 700, half), std::max(e - 300, half), nearEnd + 2);
    part(std::max(e - 300, half), std::max(e - 100, half), nearEnd + 1);
    part(std::max(e - 100, half), e, nearEnd);
}

/// The band of a distance from an edge: 1-3 under 100, 300 or 700 ms, else 0 (the middle).
int Band(double distance) noexcept
{
    return distance < 100 ? 1 : distance < 300 ? 2 : distance < 700 ? 3 : 0;
}

} // namespace

double TCueFit::Sum(double s, double e, bool inside, double from, double to) const noexcept
{
    double sum = 0;
    const double size = double(FLevel.size());
    ForEachZone(s, e, inside, from, to, [&](int zone, TBins bins) {
        const float* ratio = FRatio[static_cast<std::size_t>(zone)].data();
        // Beyond the reference, no speech.
        const double first = std::clamp(bins.First, 0.0, size), last = std::clamp(bins.Last, 0.0, size);
        sum += double(ratio[0]) * (std::max(0.0, std::min(bins.Last, 0.0) - bins.First) +
                                   std::max(0.0, bins.Last - std::max(bins.First, size)));
        const std::uint8_t* levels = FLevel.data();
        float even = 0, odd = 0;
        auto j = static_cast<std::size_t>(first);
        const auto end = static_cast<std::size_t>(last);
        for (; j + 1 < end; j += 2) {
            even += ratio[levels[j]];
            odd += ratio[levels[j + 1]];
        }
        if (j < end)
            even += ratio[levels[j]];
        sum += double(even) + double(odd);
    });
    return sum;
}

void TCueFit::Count(double s, double e, double from, bool inside,
                    std::array<std::array<double, Levels>, Zones>& counts) const
{
    const double size = double(FLevel.size());
    ForEachZone(s, e, inside, from, 1e300, [&](int zone, TBins bins) {
        std::array<double, Levels>& count = counts[static_cast<std::size_t>(zone)];
        count[0] += std::max(0.0, std::min(bins.Last, 0.0) - bins.First) +
                    std::max(0.0, bins.Last - std::max(bins.First, size));
        const double first = std::clamp(bins.First, 0.0, size), last = std::clamp(bins.Last, 0.0, size);
        const std::uint8_t* levels = FLevel.data();
        std::array<std::array<std::uint32_t, Levels>, 2> some{};
        for (auto j = static_cast<std::size_t>(first); j < static_cast<std::size_t>(last); ++j)
            ++some[j % 2][levels[j]];
        for (std::size_t l = 0; l < Levels; ++l)
            count[l] += double(some[0][l] + some[1][l]);
    });
}

TCueFit::TCueFit(const TTrack& reference, std::span<const TCue> cues, double rate, std::span<const TCueLine> lines)
{
    const std::size_t n = reference.Weights.size();
    FLevel.resize(n);
    const float* weights = reference.Weights.data();
    std::uint8_t* levels = FLevel.data();
    for (std::size_t j = 0; j < n; ++j) {
        const float w = weights[j];
        // NaN and levels below 0 count as none.
        levels[j] = static_cast<std::uint8_t>(w > 0 ? w < 1 ? static_cast<int>(w * Levels) : Levels - 1 : 0);
    }
    // Four counts side by side, so that a run of one level does not wait on its own count.
    std::array<std::array<std::uint32_t, Levels>, 4> some{};
    for (std::size_t j = 0; j < n; ++j)
        ++some[j % 4][levels[j]];
    std::array<double, Levels> anywhere{};
    for (std::size_t l = 0; l < Levels; ++l)
        anywhere[l] = double(some[0][l]) + double(some[1][l]) + double(some[2][l]) + double(some[3][l]);
    std::array<std::array<double, Levels>, Zones> counts{};
    for (const TCueLine& line : lines) {
        const auto at = [&](double old) { return rate * old + line.Offset; };
        for (std::size_t i = line.First; i <= line.Last && i < cues.size(); ++i) {
            const double end = i > line.First ? at(EndBefore(cues, i)) : -1e300;
            if (i > line.First)
                Count(end, at(double(cues[i].Start)), end, false, counts);
            Count(at(double(cues[i].Start)), at(double(cues[i].End)), end, true, counts);
        }
    }
    // A detector's levels run on without steps, so each level's count borrows from its neighbours'; and each zone's
    // share of every level is pulled towards the share anywhere by some bins' worth, so that a level seldom seen in a
    // zone is not taken as impossible there.
    const auto smooth = [](std::array<double, Levels>& n) {
        std::array<double, Levels> out{};
        for (std::size_t l = 0; l < Levels; ++l)
            out[l] = (n[l > 0 ? l - 1 : l] + 2 * n[l] + n[l + 1 < Levels ? l + 1 : l]) / 4;
        n = out;
    };
    smooth(anywhere);
    for (auto& zone : counts)
        smooth(zone);
    constexpr double Pull = 50;
    double total = 0;
    for (const double n : anywhere)
        total += n;
    for (std::size_t z = 0; z < Zones; ++z) {
        double inZone = 0;
        for (const double n : counts[z])
            inZone += n;
        for (std::size_t l = 0; l < Levels; ++l) {
            const double share = (anywhere[l] + 0.5) / (total + 0.5 * Levels);
            FRatio[z][l] = static_cast<float>(std::log((counts[z][l] + Pull * share) / (inZone + Pull) / share));
        }
    }
}

double TCueFit::Cue(double s, double e, double from, double to) const noexcept
{
    return Sum(s, e, true, from, to);
}

double TCueFit::Gap(double end, double start) const noexcept
{
    return Sum(end, start, false, -1e300, 1e300);
}

double TCueFit::PauseOdds(double end, double start, double length, double scale, double straddleMs,
                          double binOldMs) const
{
    const auto bins = static_cast<std::size_t>(std::max<long long>(0, std::llround(length / TrackBinMs)));
    if (start - end <= length)
        return std::log(straddleMs + binOldMs * double(bins)) + scale * Gap(end, start);
    const auto level = [&](double j) {
        return j >= 0 && j < double(FLevel.size()) ? FLevel[static_cast<std::size_t>(j)] : std::uint8_t(0);
    };
    // afterEnd[k]: the first k bins after the end; beforeStart[k]: the last k bins before the start.
    std::vector<double> afterEnd(bins + 1, 0.0), beforeStart(bins + 1, 0.0);
    const double first = std::ceil((end - TrackBinMs / 2.0) / TrackBinMs);
    const double last = std::ceil((start - TrackBinMs / 2.0) / TrackBinMs) - 1;
    for (std::size_t k = 0; k < bins; ++k) {
        const double j = first + double(k), i = last - double(k);
        const int after = Band(j * TrackBinMs + TrackBinMs / 2.0 - end);
        const int before = Band(start - (i * TrackBinMs + TrackBinMs / 2.0));
        afterEnd[k + 1] = afterEnd[k] + FRatio[static_cast<std::size_t>(after ? 7 + after : 7)][level(j)];
        beforeStart[k + 1] = beforeStart[k] + FRatio[static_cast<std::size_t>(before ? 10 + before : 7)][level(i)];
    }
    // The scene starts while a cue is on screen (the whole pause after it), or k bins into the pause.
    const double straddle = std::log(straddleMs) + scale * beforeStart[bins], bin = std::log(binOldMs);
    double top = straddle;
    for (std::size_t k = 0; k < bins; ++k)
        top = std::max(top, bin + scale * (afterEnd[k] + beforeStart[bins - k]));
    // Terms below e^-40 of the largest add nothing.
    double sum = 0;
    for (std::size_t k = 0; k <= bins; ++k) {
        const double term = k < bins ? bin + scale * (afterEnd[k] + beforeStart[bins - k]) : straddle;
        if (term > top - 40)
            sum += std::exp(term - top);
    }
    return top + std::log(sum);
}

double EndBefore(std::span<const TCue> cues, std::size_t q)
{
    // A few cues back: enough for the speakers of one scene, and a cue of an hour hides no more than they do.
    constexpr std::size_t Back = 8;
    double end = -std::numeric_limits<double>::infinity();
    for (std::size_t i = q > Back ? q - Back : 0; i < q && i < cues.size(); ++i)
        end = std::max(end, double(cues[i].End));
    return end;
}

double OddsScaleOf(std::span<const double> margins)
{
    std::vector<double> sizes;
    for (const double m : margins)
        if (std::isfinite(m))
            sizes.push_back(std::abs(m));
    if (sizes.empty())
        return 1;
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    const double median = sizes[sizes.size() / 2];
    if (!(median > 0))
        return 1;
    // A thousand margins tell the scale well enough.
    std::vector<double> used;
    const std::size_t step = std::max<std::size_t>(1, margins.size() / 1000);
    for (std::size_t i = 0; i < margins.size(); i += step)
        if (std::isfinite(margins[i]))
            used.push_back(margins[i]);
    // A share of the margins tells nothing (a cue the detector missed, a credit): each margin is right with the chance
    // StrayShare / 2 + (1 - StrayShare) / (1 + exp(-b * margin)).
    const auto likelihood = [&](double b) {
        double sum = 0;
        for (const double m : used) {
            const double x = b * m;
            const double sure = x > 0 ? 1 / (1 + std::exp(-x)) : std::exp(x) / (1 + std::exp(x));
            sum += std::log(StrayShare / 2 + (1 - StrayShare) * sure);
        }
        return sum;
    };
    // The best of a grid of scales a factor 1.25 apart, then golden section between its neighbours.
    const double highest = 20 / median;
    constexpr int Steps = 30;
    constexpr double Factor = 1.25;
    double best = highest, bestValue = likelihood(highest);
    for (int k = 1; k <= Steps; ++k) {
        const double b = highest / std::pow(Factor, k);
        const double value = likelihood(b);
        if (value > bestValue) {
            bestValue = value;
            best = b;
        }
    }
    const auto [polished, value] = GoldenMax(likelihood, best / Factor, std::min(highest, best * Factor), 12);
    return value > bestValue ? polished : best;
}
