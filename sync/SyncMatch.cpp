#include "sync/SyncMatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <numeric>
#include <set>
#include <tuple>

#include "core/FrameRate.h"
#include "process/Workers.h"
#include "sync/Correlate.h"
#include "sync/CueFit.h"
#include "sync/GoldenSection.h"
#include "sync/SplitPlace.h"

// The search runs from coarse to fine. Each candidate rate scales the cues' track, and one FFT correlation against
// the reference's track in 100 ms bins scores every offset at once; the best peak of all gives the rate and the main
// offset. Splits come from dynamic programming over the cues in order of their starts, each cue at any offset of a
// 200 ms grid around the main one: a cue scores what of it lies on speech less what lies on none, and each change of
// offset between neighbours costs the split penalty. Every run of one offset is then refined to the millisecond and
// the rate polished within 0.05 % by golden section. The cues near each split are placed by a fit learnt from the
// runs (SplitPlace), runs that do not earn their splits leave, and the points are made from the runs. The confidence
// sets the match against the best straight line that is no part of it.

namespace {

/// The bins of the scan over every rate and of the confidence's correlations.
constexpr std::int64_t ScanMs = 400;
constexpr std::int64_t GridMs = 200;
/// The grid steps before and after a start that tell the dynamic programming whether speech begins there.
constexpr std::int64_t DpOnsetSteps = 2;
/// Runs whose offsets differ by less than this are one run: speech itself starts that far from its cue.
constexpr double MinShiftMs = 1000;
/// The fewest cues a run of one offset holds among n: a few cues find speech somewhere by chance, and the more cues a
/// film has, the more places such a few are tried at. 3 on a short film, 8 from 160 cues on.
std::size_t MinRunCues(std::size_t n)
{
    return std::clamp<std::size_t>(n / 20, 3, 8);
}
/// A wrong offset of a run lies at least this far from its own.
constexpr double ExclusionMs = 5000;
/// How far the rate is polished around a candidate, relative to it: past the candidates near 1 on either side.
constexpr double RatePolish = 1.2e-3;
/// How many of the best rates are split and refined.
constexpr std::size_t RatesSplit = 3;
/// How much better a polished rate must score than the candidate it comes from.
constexpr double PolishGain = 0.01;
/// The time before and after a start that tells whether speech begins there.
constexpr double OnsetMs = 500;
/// Farther than any time.
constexpr double Far = 1e18;
/// How far a stray's cue may move to find speech, in milliseconds.
constexpr double StraySlackMs = 500;

/// The reference track, its mean taken off so that a cue on no speech scores below 0, with running sums for the
/// score of any interval in O(1). Outside the track the reference counts as no speech.
class TReference {
public:
    explicit TReference(const TTrack& track)
    {
        const std::size_t n = track.Weights.size();
        double sum = 0;
        for (const float w : track.Weights)
            sum += w;
        FMean = n ? sum / double(n) : 0;
        FCentred.resize(n + 1);
        FRaw.resize(n + 1);
        FCentred[0] = FRaw[0] = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Seconds: a bin is 0.01 s.
            FCentred[i + 1] = FCentred[i] + (double(track.Weights[i]) - FMean) * 0.01;
            FRaw[i + 1] = FRaw[i] + double(track.Weights[i]) * 0.01;
        }
        FLengthMs = double(n) * TrackBinMs;
    }

    bool Empty() const noexcept { return FLengthMs == 0; }
    double LengthMs() const noexcept { return FLengthMs; }
    /// The centred reference in bins of binMs, each the mean of its bin.
    std::vector<float> Coarse(std::int64_t binMs) const
    {
        std::vector<float> coarse(static_cast<std::size_t>(std::ceil(FLengthMs / double(binMs))));
        for (std::size_t j = 0; j < coarse.size(); ++j) {
            const double from = double(j) * double(binMs), to = std::min(FLengthMs, double(j + 1) * double(binMs));
            coarse[j] = float((Integral(to) - Integral(from)) / (double(binMs) * 0.001));
        }
        return coarse;
    }

    /// The centred reference summed from 0 to t (milliseconds), in seconds.
    double Integral(double t) const noexcept { return Sum(FCentred, t, -FMean); }
    /// The reference itself summed from 0 to t, in seconds.
    double RawIntegral(double t) const noexcept { return Sum(FRaw, t, 0); }

    /// What a cue from s to e scores there: its time on the reference less its time on none.
    double Score(double s, double e) const noexcept { return Integral(e) - Integral(s); }

    /// How sharply the reference begins at t: what lies in the OnsetMs after it less what lies in the OnsetMs before.
    /// A cue's end lingers after its speech, its start does not, so starts place a cue more exactly than its length.
    double Onset(double t) const noexcept { return Integral(t + OnsetMs) - 2 * Integral(t) + Integral(t - OnsetMs); }

private:
    double Sum(const std::vector<double>& prefix, double t, double outside) const noexcept
    {
        if (!(t > 0))
            return t * 0.001 * outside;
        if (t >= FLengthMs)
            return prefix.back() + (t - FLengthMs) * 0.001 * outside;
        const auto j = static_cast<std::size_t>(t / TrackBinMs);
        const double within = t - double(j) * TrackBinMs;
        return prefix[j] + (prefix[j + 1] - prefix[j]) * (within / TrackBinMs);
    }

    double FMean = 0;
    double FLengthMs = 0;
    std::vector<double> FCentred;
    std::vector<double> FRaw;
};

/// The best offset of one rate's straight line, and what the line scores there.
struct TRateScan {
    double Rate = 1;
    double Score = 0;
    double OffsetMs = 0;
};

/// The cues' track at a rate in bins of binMs, each bin the share that cues cover.
std::vector<float> CoarseTrack(std::span<const TCue> cues, double rate, std::size_t bins, std::int64_t binMs)
{
    const auto width = double(binMs);
    std::vector<float> track(bins, 0.0f);
    for (const TCue& cue : cues) {
        double from = rate * double(cue.Start);
        const double to = rate * double(cue.End);
        while (from < to) {
            const auto bin = static_cast<std::size_t>(from / width);
            if (bin >= bins)
                break;
            const double binEnd = std::min(to, double(bin + 1) * width);
            track[bin] = std::min(1.0f, track[bin] + float((binEnd - from) / width));
            from = binEnd;
        }
    }
    return track;
}

std::size_t CoarseBins(std::span<const TCue> cues, double rate, std::int64_t binMs)
{
    std::int64_t last = 0;
    for (const TCue& cue : cues)
        last = std::max(last, cue.End);
    return static_cast<std::size_t>(std::ceil(rate * double(last) / double(binMs))) + 1;
}

TRateScan ScanRate(std::span<const TCue> cues, double rate, const TCorrelator& correlator)
{
    const std::size_t bins = CoarseBins(cues, rate, ScanMs);
    const std::vector<double> c = correlator.With(CoarseTrack(cues, rate, bins, ScanMs));
    TRateScan scan{rate, -std::numeric_limits<double>::infinity(), 0};
    if (c.empty())
        return scan;
    const std::size_t best = static_cast<std::size_t>(std::max_element(c.begin(), c.end()) - c.begin());
    // Offset k = j - (bins - 1) bins; a bin of share 1 on a reference of 1 scores its width in seconds.
    scan.Score = c[best] * (ScanMs * 0.001);
    scan.OffsetMs = (double(best) - double(bins - 1)) * ScanMs;
    return scan;
}

/// What the cues from first to last score at rate and offset: their time on the reference, or with onset how sharply
/// the reference begins at their starts.
double RunScore(const TReference& ref, std::span<const TCue> cues, std::size_t first, std::size_t last, double rate,
                double offset, bool onset = false)
{
    double score = 0;
    for (std::size_t i = first; i <= last; ++i)
        score += onset ? ref.Onset(rate * double(cues[i].Start) + offset)
                       : ref.Score(rate * double(cues[i].Start) + offset, rate * double(cues[i].End) + offset);
    return score;
}

/// The offset that scores best for the cues from first to last, searched by steps within span of around.
double BestOffset(const TReference& ref, std::span<const TCue> cues, std::size_t first, std::size_t last, double rate,
                  double around, double span, double step, bool onset = false, double* bestScore = nullptr)
{
    double best = around, bestValue = -std::numeric_limits<double>::infinity();
    for (double b = around - span; b <= around + span + 1e-9; b += step) {
        const double value = RunScore(ref, cues, first, last, rate, b, onset);
        if (value > bestValue) {
            bestValue = value;
            best = b;
        }
    }
    if (bestScore)
        *bestScore = bestValue;
    return best;
}

/// The offset of a run to the millisecond: by time on the reference in 50 ms steps, then by the onsets at the starts
/// in 10 ms steps and 1 ms steps around the best before.
double RefineOffset(const TReference& ref, std::span<const TCue> cues, std::size_t first, std::size_t last, double rate,
                    double around, double span, double* bestScore = nullptr)
{
    double b = BestOffset(ref, cues, first, last, rate, around, span, 50);
    b = BestOffset(ref, cues, first, last, rate, b, 400, 10, true);
    return BestOffset(ref, cues, first, last, rate, b, 10, 1, true, bestScore);
}

/// The offset of every cue, by dynamic programming over the cues in order with a penalty per change of offset, on a
/// grid of GridMs around main; the penalty doubles until at most maxSplits changes remain. Empty when mayGiveUp and
/// the first pass needs changes everywhere.
std::vector<double> SplitOffsets(const TReference& ref, std::span<const TCue> cues, double rate, double main,
                                 const TSyncOptions& options, bool mayGiveUp)
{
    const std::size_t n = cues.size();
    // The grid widens for a file of very many cues, so that the way back takes at most 2^28 bits (32 MiB).
    const std::int64_t shift = std::max<std::int64_t>(GridMs, options.MaxSplitShiftMs);
    std::int64_t grid = GridMs;
    while (double(n) * double(2 * shift / grid + 64) > double(std::int64_t(1) << 28))
        grid *= 2;
    const std::int64_t half = shift / grid;
    const auto offsets = static_cast<std::size_t>(2 * half + 1);
    const double base = main - double(half * grid);
    // Every cue end on the grid of times: t = (g + j) * GridMs for offset j.
    std::vector<std::int64_t> from(n), to(n);
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max(), highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < n; ++i) {
        from[i] = std::llround((rate * double(cues[i].Start) + base) / double(grid));
        to[i] = std::llround((rate * double(cues[i].End) + base) / double(grid));
        lowest = std::min(lowest, from[i]);
        highest = std::max(highest, to[i]);
    }
    // Room on either side for the onsets of the first and the last start.
    lowest -= DpOnsetSteps;
    std::vector<double> sums(static_cast<std::size_t>(highest - lowest + DpOnsetSteps) + offsets);
    for (std::size_t g = 0; g < sums.size(); ++g)
        sums[g] = ref.Integral(double(lowest + static_cast<std::int64_t>(g)) * double(grid));

    // The penalty counts in cues that match well: what the best quarter of the cues scores on the main line.
    std::vector<double> onMain(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double s = rate * double(cues[i].Start) + main, e = rate * double(cues[i].End) + main;
        const double step = double(DpOnsetSteps * grid);
        const double onset = ref.Integral(s + step) - 2 * ref.Integral(s) + ref.Integral(s - step);
        onMain[i] = std::max(0.0, ref.Score(s, e)) + std::max(0.0, onset);
    }
    const auto quarter = onMain.begin() + static_cast<std::ptrdiff_t>(n * 3 / 4);
    std::nth_element(onMain.begin(), quarter, onMain.end());
    double penalty = std::max(options.SplitPenalty, 1e-3) * std::max(*quarter, 1e-3);
    std::vector<double> previous(offsets), current(offsets);
    // Each cue's jumps in words of their own, every one written afresh in each round.
    const std::size_t rowWords = (offsets + 63) / 64;
    std::vector<std::uint64_t> jumped(n * rowWords, 0);
    std::vector<std::uint8_t> takes(rowWords * 64, 0);
    std::vector<double> own(offsets);
    std::vector<std::size_t> bestOf(n);
    std::vector<std::size_t> at(n);
    for (int round = 0;; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            const double* end = &sums[static_cast<std::size_t>(to[i] - lowest)];
            const double* start = &sums[static_cast<std::size_t>(from[i] - lowest)];
            // A cue scores its time on speech and how sharply speech begins at its start, as the boundaries are
            // placed: a wrong offset in dense dialogue still finds speech under a cue, seldom a beginning at its start.
            // A cue that matches nothing at an offset scores 0 there, not less: the subtitles of a cut scene, an
            // advertisement or a credit then pull no run to a place of their own.
            const double* before = start - DpOnsetSteps;
            const double* after = start + DpOnsetSteps;
            for (std::size_t j = 0; j < offsets; ++j)
                own[j] = std::max(0.0, end[j] - start[j]) + std::max(0.0, after[j] - 2 * start[j] + before[j]);
            const auto cell = [&](std::size_t j) { return own[j]; };
            if (i == 0) {
                for (std::size_t j = 0; j < offsets; ++j)
                    current[j] = cell(j);
            } else {
                const double jump = previous[bestOf[i - 1]] - penalty;
                // Without branches, so that the compiler runs several offsets at once; the jumps are packed after.
                for (std::size_t j = 0; j < offsets; ++j) {
                    const double stay = previous[j];
                    takes[j] = jump > stay;
                    current[j] = cell(j) + std::max(jump, stay);
                }
                for (std::size_t w = 0; w < rowWords; ++w) {
                    std::uint64_t word = 0;
                    for (std::size_t k = 0; k < 64; ++k)
                        word |= std::uint64_t(takes[w * 64 + k]) << k;
                    jumped[i * rowWords + w] = word;
                }
            }
            bestOf[i] = static_cast<std::size_t>(std::max_element(current.begin(), current.end()) - current.begin());
            std::swap(previous, current);
        }
        at[n - 1] = bestOf[n - 1];
        int changes = 0;
        for (std::size_t i = n - 1; i > 0; --i) {
            const std::uint64_t word = jumped[i * rowWords + at[i] / 64];
            at[i - 1] = (word >> (at[i] % 64)) & 1 ? bestOf[i - 1] : at[i];
            // Changes smaller than speech's own lead are no splits: their runs are merged later.
            const std::size_t apart = at[i - 1] > at[i] ? at[i - 1] - at[i] : at[i] - at[i - 1];
            if (double(apart * static_cast<std::size_t>(grid)) >= MinShiftMs)
                ++changes;
        }
        if (changes <= options.MaxSplits || round >= 40)
            break;
        // A rate tried only in case gives up when its line needs changes everywhere: it is no line of this film.
        if (mayGiveUp && round == 0 && changes > 8 * std::max(1, options.MaxSplits))
            return {};
        // Far too many changes (a wrong rate) raise the penalty faster.
        penalty *= changes > 8 * std::max(1, options.MaxSplits) ? 4 : 2;
    }
    std::vector<double> result(n);
    for (std::size_t i = 0; i < n; ++i)
        result[i] = base + double(at[i]) * double(grid);
    return result;
}

/// A run of the sorted cues, first to last, at one offset. The cues between the run before and this one, when there
/// are any, belong to a scene the film lacks and go to the cut, which starts at CutAt (old time).
struct TRun {
    std::size_t First = 0;
    std::size_t Last = 0;
    double Offset = 0;
    double CutAt = 0;
    /// The log odds of the split from the run before, beside the fits of the two runs (SplitWeight).
    double SplitWeight = 0;
    /// The cues near the boundary with the run before whose side is uncertain.
    std::vector<TSplitDoubt> Doubts;
};

TCueLine LineOf(const TRun& run)
{
    return {run.First, run.Last, run.Offset};
}

/// Where two neighbouring runs meet, by PlaceSplit: the cues that take each line, for a cut the cues that go to it
/// and where it starts, and the cues whose side is uncertain.
void PlaceBoundary(const TLineFits& fits, TRun& left, TRun& right)
{
    TSplitPlace place = PlaceSplit(fits, LineOf(left), LineOf(right));
    left.Last = place.LeftLast;
    right.First = place.RightFirst;
    right.CutAt = place.CutAt;
    right.SplitWeight = place.Weight;
    right.Doubts = std::move(place.Doubts);
}

/// Runs that do not earn their splits leave, the weakest first: a run is a part of the film only if the log odds of
/// its cues on their own line, and of its splits, beat those of the same cues shared by the runs beside it (or the cut
/// between them) by cost. So the subtitles of a cut scene that found speech somewhere by chance form no part.
void KeepRunsThatEarnTheirSplits(const TLineFits& fits, double cost, std::vector<TRun>& runs)
{
    const double scale = fits.OddsScale();
    const auto fit = [&](const TRun& run) { return scale * fits.Run(run.Offset, run.First, run.Last); };
    while (runs.size() > 1) {
        double weakest = std::numeric_limits<double>::infinity();
        std::size_t drop = 0;
        std::vector<TRun> without;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            double with = fit(runs[k]), rest = 0;
            std::vector<TRun> changed;
            if (k > 0) {
                with += fit(runs[k - 1]) + runs[k].SplitWeight;
                changed.push_back(runs[k - 1]);
                changed.back().Last = runs[k].Last;
            }
            if (k + 1 < runs.size()) {
                with += fit(runs[k + 1]) + runs[k + 1].SplitWeight;
                changed.push_back(runs[k + 1]);
                if (k == 0)
                    changed.back().First = runs[k].First;
            }
            if (changed.size() == 2)
                PlaceBoundary(fits, changed[0], changed[1]);
            for (const TRun& run : changed)
                rest += fit(run);
            if (changed.size() == 2)
                rest += changed[1].SplitWeight;
            if (with - rest < weakest) {
                weakest = with - rest;
                drop = k;
                without = std::move(changed);
            }
        }
        if (!(weakest < cost))
            break;
        // The runs beside the one that leaves take its place.
        const std::size_t first = drop > 0 ? drop - 1 : 0;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(first),
                   runs.begin() + static_cast<std::ptrdiff_t>(std::min(runs.size(), drop + 2)));
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(first), without.begin(), without.end());
        if (first == 0) {
            runs.front().CutAt = 0;
            runs.front().SplitWeight = 0;
            runs.front().Doubts.clear();
        }
    }
}

/// How much of a cue lies on the reference at its new place, from 0 to 1, the cue moved up to StraySlackMs to find it.
double Agreement(const TReference& ref, const TCue& cue, double rate, double offset)
{
    double s = rate * double(cue.Start) + offset, e = rate * double(cue.End) + offset;
    if (e - s < 100) {
        const double middle = (s + e) / 2;
        s = middle - 50;
        e = middle + 50;
    }
    double best = 0;
    for (double d = -StraySlackMs; d <= StraySlackMs; d += 50)
        best = std::max(best, (ref.RawIntegral(e + d) - ref.RawIntegral(s + d)) / ((e - s) * 0.001));
    return best;
}

/// The total score of the runs at a rate, each run's offset searched near its own, its middle held in place.
double PolishScore(const TReference& ref, std::span<const TCue> cues, const std::vector<TRun>& runs, double rate,
                   double baseRate)
{
    double total = 0;
    for (const TRun& run : runs) {
        const double middle = (double(cues[run.First].Start) + double(cues[run.Last].End)) / 2;
        const double around = run.Offset + (baseRate - rate) * middle;
        double score = 0;
        const double b = BestOffset(ref, cues, run.First, run.Last, rate, around, 1000, 50, true);
        BestOffset(ref, cues, run.First, run.Last, rate, b, 40, 10, true, &score);
        total += score;
    }
    return total;
}

/// The runs of one offset for a rate whose straight line peaks at main: split by dynamic programming, refined,
/// close neighbours merged, the rate polished; and their score, by the onsets at the cues' starts.
struct TRunsFound {
    std::vector<TRun> Runs;
    double Rate = 1;
    double Score = 0;
};

TRunsFound FindRuns(const TReference& ref, std::span<const TCue> cues, double rate, double main,
                    const TSyncOptions& options, bool mayGiveUp = false)
{
    // The runs of one offset.
    std::vector<double> offsets(cues.size(), main);
    if (options.MaxSplits > 0 && cues.size() > 1)
        offsets = SplitOffsets(ref, cues, rate, main, options, mayGiveUp);
    if (offsets.empty())
        return {{}, rate, -std::numeric_limits<double>::infinity()};
    std::vector<TRun> runs;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (runs.empty() || offsets[i] != runs.back().Offset)
            runs.push_back({i, i, offsets[i], 0, 0, {}});
        else
            runs.back().Last = i;
    }
    const auto refineAll = [&] {
        for (TRun& run : runs)
            run.Offset = RefineOffset(ref, cues, run.First, run.Last, rate, run.Offset, 2 * GridMs);
    };
    refineAll();
    // Neighbours that differ by less than speech does from its cue are one run.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
            if (std::abs(runs[k + 1].Offset - runs[k].Offset) < MinShiftMs) {
                const std::size_t left = runs[k].Last - runs[k].First + 1,
                                  right = runs[k + 1].Last - runs[k + 1].First + 1;
                const double around = left >= right ? runs[k].Offset : runs[k + 1].Offset;
                runs[k].Last = runs[k + 1].Last;
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                runs[k].Offset = RefineOffset(ref, cues, runs[k].First, runs[k].Last, rate, around, 2 * MinShiftMs);
                merged = true;
                break;
            }
        }
        // A run of a cue or two is no part of the film: a cut scene's subtitle or an advertisement that matched
        // speech somewhere by chance. It joins the run before it (the first joins the one after); the boundary placed
        // later sends it to the line or the cut it belongs to.
        for (std::size_t k = 0; !merged && runs.size() > 1 && k < runs.size(); ++k) {
            if (runs[k].Last - runs[k].First + 1 >= MinRunCues(cues.size()))
                continue;
            const std::size_t into = k > 0 ? k - 1 : 1;
            runs[into].First = std::min(runs[into].First, runs[k].First);
            runs[into].Last = std::max(runs[into].Last, runs[k].Last);
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
            merged = true;
        }
    }

    // The rate polished by golden section, every run's offset searched again at each step.
    {
        const double baseRate = rate;
        const auto score = [&](double r) { return PolishScore(ref, cues, runs, r, baseRate); };
        double polished = 0, polishedScore = 0;
        std::tie(polished, polishedScore) =
            GoldenMax(score, baseRate * (1 - RatePolish), baseRate * (1 + RatePolish), 30, baseRate * 1e-6);
        // A standard ratio stays unless another rate matches clearly better: with speech a few hundred ms from its
        // cues, the score is flat near its top, and a short film does not tell close rates apart.
        // Of the standard ratios that score as well, the one nearest 1: most subtitles need no change of rate.
        std::vector<std::pair<double, double>> standards;
        double standardBest = -std::numeric_limits<double>::infinity();
        for (const double candidate : CandidateRates())
            if (std::abs(candidate / baseRate - 1) <= RatePolish) {
                standards.push_back({candidate, score(candidate)});
                standardBest = std::max(standardBest, standards.back().second);
            }
        if (standardBest * (1 + PolishGain) >= polishedScore) {
            polished = baseRate;
            for (const auto& [candidate, value] : standards)
                if (value * (1 + PolishGain) >= standardBest && std::abs(candidate - 1) < std::abs(polished - 1))
                    polished = candidate;
            polishedScore = score(polished);
        }
        for (TRun& run : runs) {
            const double middle = (double(cues[run.First].Start) + double(cues[run.Last].End)) / 2;
            run.Offset += (baseRate - polished) * middle;
        }
        rate = polished;
        for (TRun& run : runs)
            run.Offset = RefineOffset(ref, cues, run.First, run.Last, rate, run.Offset, 1000);
    }
    TRunsFound found{std::move(runs), rate, 0};
    for (const TRun& run : found.Runs)
        found.Score += RunScore(ref, cues, run.First, run.Last, rate, run.Offset, true);
    found.Score -= options.SplitPenalty * 0.5 * double(found.Runs.size() - 1);
    return found;
}

} // namespace

std::vector<double> CandidateRates()
{
    const double rates[] = {24000.0 / 1001, 24, 25000.0 / 1001, 25, 30000.0 / 1001, 30};
    std::vector<double> ratios;
    for (const double from : rates)
        for (const double to : rates)
            if (std::none_of(ratios.begin(), ratios.end(),
                             [&](double r) { return std::abs(from / to / r - 1) < 1e-12; }))
                ratios.push_back(from / to);
    // The steps near 1, where no standard ratio already lies within 0.0002 (the polish covers 0.0005 around each).
    for (int k = -5; k <= 5; ++k) {
        const double step = 1 + 0.001 * k;
        if (std::none_of(ratios.begin(), ratios.end(), [&](double r) { return std::abs(step / r - 1) < 2e-4; }))
            ratios.push_back(step);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

TSyncResult MatchCues(std::span<const TCue> input, const TTrack& reference, const TSyncOptions& options)
{
    const auto report = [&](double share) {
        if (options.Progress)
            options.Progress("Matching", share);
    };
    report(0);
    TSyncResult result;
    const TSortedCues sorted = SortCues(input);
    // The cues that take part, in order of their starts; the others are strays from the start.
    std::vector<TCue> cues;
    std::vector<std::size_t> index;
    std::vector<std::size_t> outside;
    for (std::size_t i = 0; i < sorted.Cues.size(); ++i) {
        const TCue& cue = sorted.Cues[i];
        if (cue.Start >= 0 && cue.Start < MaxTrackMs) {
            cues.push_back({cue.Start, std::min(std::max(cue.End, cue.Start), MaxTrackMs)});
            index.push_back(sorted.Index[i]);
        } else {
            outside.push_back(sorted.Index[i]);
        }
    }
    const TReference ref(reference);
    if (cues.empty() || ref.Empty()) {
        result.Strays = sorted.Index;
        report(1);
        return result;
    }

    // The rates, on the processors this process may use.
    const std::vector<double> rates = CandidateRates();
    // Room for the rate polished above the largest candidate.
    const TCorrelator scanner(ref.Coarse(ScanMs), CoarseBins(cues, rates.back() * (1 + 2 * RatePolish), ScanMs));
    const unsigned threads = options.Threads ? options.Threads : UsableCpuCount();
    TWorkers workers(threads > 1 ? threads - 1 : 0);
    std::vector<TRateScan> scans(rates.size());
    {
        std::vector<std::future<TRateScan>> running;
        for (const double rate : rates)
            running.push_back(workers.Run([&cues, &scanner, rate] { return ScanRate(cues, rate, scanner); }));
        for (std::size_t r = 0; r < rates.size(); ++r) {
            scans[r] = running[r].get();
            report(0.6 * double(r + 1) / double(rates.size()));
        }
    }
    // The rates whose straight lines peak near the best are each split and refined, at once: a line cut in two by a
    // split may peak higher at a rate near the true one.
    std::vector<std::size_t> order(scans.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return scans[a].Score > scans[b].Score; });
    // The rates split: the best few of those whose lines score at least 0.7 of the best line, none within the
    // polish's reach of another (the polish finds the neighbours, and on a short film the neighbours of one wrong
    // rate would crowd out the rest), and the same rate always, most subtitles' case: a split lowers its line most.
    const auto near = [](double a, double b) { return std::abs(a / b - 1) <= 2 * RatePolish; };
    std::vector<TRateScan> chosen;
    for (const std::size_t r : order) {
        if (chosen.size() == RatesSplit || scans[r].Score < 0.7 * scans[order[0]].Score)
            break;
        if (std::none_of(chosen.begin(), chosen.end(), [&](const TRateScan& c) { return near(c.Rate, scans[r].Rate); }))
            chosen.push_back(scans[r]);
    }
    const std::size_t byScore = chosen.size();
    if (std::none_of(chosen.begin(), chosen.end(), [&](const TRateScan& c) { return near(c.Rate, 1); }))
        for (const TRateScan& scan : scans)
            if (scan.Rate == 1)
                chosen.push_back(scan);
    std::vector<std::future<TRunsFound>> splitting;
    // A task takes by reference only what was made before the workers: a failure here (memory that runs out) leaves
    // this function while tasks still run, and the workers' end waits for them.
    for (std::size_t c = 0; c < chosen.size(); ++c)
        splitting.push_back(workers.Run([&ref, &cues, &options, scan = chosen[c], mayGiveUp = c >= byScore] {
            return FindRuns(ref, cues, scan.Rate, scan.OffsetMs, options, mayGiveUp);
        }));
    TRunsFound best;
    best.Score = -std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < splitting.size(); ++r) {
        TRunsFound found = splitting[r].get();
        report(0.6 + 0.3 * double(r + 1) / double(splitting.size()));
        if (found.Runs.empty())
            continue;
        // Close scores: the rate nearer 1 wins, as in the polish.
        const bool clearlyBetter = found.Score > best.Score * (1 + PolishGain);
        const bool asGood = found.Score * (1 + PolishGain) >= best.Score;
        if (clearlyBetter || (asGood && std::abs(found.Rate - 1) < std::abs(best.Rate - 1)))
            best = std::move(found);
    }
    std::vector<TRun> runs = std::move(best.Runs);
    const double rate = best.Rate;
    report(0.9);

    // Where each pair of runs meets, and which cues go to a cut, by a fit of cues and gaps learnt from the runs
    // themselves; then the runs that are no part of the film (the subtitles of a cut scene that matched speech
    // somewhere by chance) leave, and their neighbours meet anew.
    std::vector<TCueLine> lines;
    for (const TRun& run : runs)
        lines.push_back(LineOf(run));
    const TCueFit fit(reference, cues, rate, lines);
    const TLineFits fits(fit, cues, rate, lines);
    for (std::size_t k = 0; k + 1 < runs.size(); ++k)
        PlaceBoundary(fits, runs[k], runs[k + 1]);
    KeepRunsThatEarnTheirSplits(fits, std::max(options.SplitPenalty, 1e-3) * fits.WellMatched(), runs);

    // Strays: cues that lie on no speech at their new place. The level lies halfway between what the reference holds
    // away from the cues and what the cues' own median finds, so a detector that is never quite sure still tells.
    std::vector<bool> onLine(cues.size(), false), stray(cues.size(), false);
    std::vector<double> agreement(cues.size(), 0.0);
    double covered = 0, coveredMs = 0;
    for (const TRun& run : runs)
        for (std::size_t i = run.First; i <= run.Last; ++i) {
            onLine[i] = true;
            agreement[i] = Agreement(ref, cues[i], rate, run.Offset);
            const double s = std::clamp(rate * double(cues[i].Start) + run.Offset, 0.0, ref.LengthMs());
            const double e = std::clamp(rate * double(cues[i].End) + run.Offset, s, ref.LengthMs());
            covered += ref.RawIntegral(e) - ref.RawIntegral(s);
            coveredMs += e - s;
        }
    std::vector<double> levels;
    for (std::size_t i = 0; i < cues.size(); ++i)
        if (onLine[i])
            levels.push_back(agreement[i]);
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    const double away = ref.LengthMs() > coveredMs ? std::max(0.0, ref.RawIntegral(ref.LengthMs()) - covered) /
                                                         ((ref.LengthMs() - coveredMs) * 0.001)
                                                   : 0;
    const double strayLevel = std::max(0.15, (away + levels[levels.size() / 2]) / 2);
    for (std::size_t i = 0; i < cues.size(); ++i)
        stray[i] = onLine[i] && agreement[i] < strayLevel;

    // The confidence: each run's cues at their offset against the same cues at the best offset that is no part of
    // it, both from one correlation.
    const std::size_t bins = CoarseBins(cues, rate, ScanMs);
    for (const TRun& run : runs) {
        const std::span<const TCue> own(cues.data() + run.First, run.Last - run.First + 1);
        const std::vector<double> c = scanner.With(CoarseTrack(own, rate, bins, ScanMs));
        const double at = run.Offset / ScanMs + double(bins - 1);
        double matched = -std::numeric_limits<double>::infinity(), wrong = matched;
        for (std::size_t j = 0; j < c.size(); ++j) {
            const double distance = std::abs(double(j) - at);
            if (distance <= 1)
                matched = std::max(matched, c[j]);
            else if (distance * ScanMs > ExclusionMs)
                wrong = std::max(wrong, c[j]);
        }
        // A bin of share 1 on a reference of 1 scores its width in seconds.
        result.Score += std::isfinite(matched) ? matched * (ScanMs * 0.001) : 0;
        result.WrongScore += std::isfinite(wrong) ? wrong * (ScanMs * 0.001) : 0;
    }
    if (result.Score <= 0)
        result.Confidence = 0;
    else
        result.Confidence = std::min(99.99, result.Score / std::max(result.WrongScore, result.Score / 99.99));

    // The segments and the strays.
    result.Rate = rate;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        TSyncSegment segment;
        segment.OffsetMs = runs[k].Offset;
        segment.ShiftMs = k == 0 ? 0 : runs[k].Offset - runs[k - 1].Offset;
        for (std::size_t i = runs[k].First; i <= runs[k].Last; ++i)
            segment.Cues.push_back(index[i]);
        if (k > 0)
            for (std::size_t i = runs[k - 1].Last + 1; i < runs[k].First; ++i)
                segment.CutCues.push_back(index[i]);
        result.Segments.push_back(std::move(segment));
    }
    // A cue near two splits is named once, at the one that doubts it most.
    std::vector<std::pair<std::size_t, TUncertainCue>> doubts;
    for (std::size_t k = 1; k < runs.size(); ++k)
        for (const TSplitDoubt& doubt : runs[k].Doubts)
            doubts.push_back({doubt.Cue, {index[doubt.Cue], k, doubt.Probability}});
    std::sort(doubts.begin(), doubts.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.Probability < b.second.Probability;
    });
    for (std::size_t d = 0; d < doubts.size(); ++d)
        if (d == 0 || doubts[d].first != doubts[d - 1].first)
            result.Uncertain.push_back(doubts[d].second);
    for (std::size_t i = 0; i < cues.size(); ++i)
        if (stray[i])
            result.Strays.push_back(index[i]);
    result.Strays.insert(result.Strays.end(), outside.begin(), outside.end());

    // The points: each run's line from its first matched start to its last matched end, a scene more in the film
    // between the last end of one run and the first start of the next, a scene less as two points of one NEW.
    const auto on = [&](std::size_t k, double old) { return rate * old + runs[k].Offset; };
    const auto matchedSpan = [&](const TRun& run) {
        double first = Far, last = -Far, end = double(cues[run.First].End);
        for (std::size_t i = run.First; i <= run.Last; ++i) {
            end = std::max(end, double(cues[i].End));
            if (!stray[i]) {
                first = std::min(first, double(cues[i].Start));
                last = std::max(last, double(cues[i].End));
            }
        }
        if (first > last) {
            first = double(cues[run.First].Start);
            last = end;
        }
        return std::array<double, 3>{first, last, end};
    };
    std::vector<TSyncPointMs>& points = result.Points;
    const auto add = [&](double old, double newValue, bool sameNew) {
        if (points.empty() || old > points.back().OldMs)
            points.push_back({old, newValue, sameNew});
    };
    const double first = matchedSpan(runs.front())[0];
    add(first, on(0, first), false);
    for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
        if (runs[k + 1].Offset > runs[k].Offset) {
            const double right = double(cues[runs[k + 1].First].Start);
            const double left = std::min(matchedSpan(runs[k])[2], right - 1);
            add(left, on(k, left), false);
            add(right, on(k + 1, right), false);
        } else {
            const double cut = runs[k + 1].CutAt;
            const double length = (runs[k].Offset - runs[k + 1].Offset) / rate;
            add(cut, on(k, cut), false);
            add(cut + length, on(k, cut), true);
        }
    }
    const double last = matchedSpan(runs.back())[1];
    add(last, on(runs.size() - 1, last), false);
    report(1);
    return result;
}

double MapByPoints(std::span<const TSyncPointMs> points, double oldMs)
{
    if (points.empty())
        return oldMs;
    if (points.size() == 1)
        return oldMs + points[0].NewMs - points[0].OldMs;
    std::size_t i = 0;
    while (i + 2 < points.size() && points[i + 1].OldMs <= oldMs)
        ++i;
    const TSyncPointMs& p = points[i];
    const TSyncPointMs& q = points[i + 1];
    return p.NewMs + (oldMs - p.OldMs) * (q.NewMs - p.NewMs) / (q.OldMs - p.OldMs);
}

std::vector<TFoundPoint> PointsInUnits(const TSyncResult& result, TFormat format, double framesPerSecond)
{
    // Units per millisecond.
    const double scale = format == TFormat::MicroDvd ? framesPerSecond / 1000 : 1;
    std::vector<TFoundPoint> found;
    for (const TSyncPointMs& point : result.Points) {
        const double old = point.OldMs * scale;
        std::int64_t rounded = std::llround(old);
        if (!found.empty() && rounded <= found.back().Old)
            rounded = found.back().Old + 1;
        // The point moves along its own line to the rounded OLD; a cut's second point keeps the NEW before it.
        const std::int64_t newValue = point.SameNewAsBefore && !found.empty()
                                          ? found.back().New
                                          : std::llround(point.NewMs * scale + result.Rate * (double(rounded) - old));
        found.push_back({rounded, newValue});
    }
    return found;
}
