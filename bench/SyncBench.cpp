// The automatic sync's benchmark: accuracy, time and peak memory on two-hour dialogue made from a seed, against a
// reference subtitle (every rate pair, offsets up to 10 minutes, one or two splits), and with a film's sound when
// one is given (its true cues beside it).
//   kalvero-sync-bench [--seed N] [--film FILM TRUTH.srt]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/Format.h"
#include "media/AutoSync.h"
#include "sync/SubtitleCues.h"
#include "sync/SyncMatch.h"

namespace {

struct TSplit {
    std::int64_t At, Length;
    bool Cut;
};

/// Two hours of dialogue, as MakeDialogue in the tests makes it.
std::vector<TCue> Dialogue(std::mt19937& random, std::int64_t lengthMs)
{
    std::uniform_int_distribution<std::int64_t> length(800, 4500), gap(200, 5000), pause(5000, 20000);
    std::uniform_int_distribution<int> pauses(0, 9);
    std::vector<TCue> cues;
    for (std::int64_t t = 20000; t + 5000 < lengthMs;) {
        const std::int64_t end = t + length(random);
        cues.push_back({t, end});
        t = end + (pauses(random) == 0 ? pause(random) : gap(random));
    }
    return cues;
}

/// The subtitles of true cues, damaged: subtitle time u, film time = rate * (u with the splits undone) + offset.
std::vector<std::pair<TCue, double>> Damaged(const std::vector<TCue>& truth, double rate, std::int64_t offset,
                                            const std::vector<TSplit>& splits)
{
    std::vector<std::pair<TCue, double>> subs;
    for (const TCue& cue : truth) {
        const double base = (double(cue.Start) - double(offset)) / rate;
        double delta = 0;
        bool placed = true;
        for (const TSplit& split : splits) {
            if (base < double(split.At) + delta)
                break;
            if (split.Cut) {
                delta -= double(split.Length);
            } else if (base < double(split.At + split.Length) + delta) {
                placed = false;
                break;
            } else {
                delta += double(split.Length);
            }
        }
        const double u = base - delta;
        if (placed && u >= 0)
            subs.push_back({{std::llround(u), std::llround(u + double(cue.End - cue.Start) / rate)}, double(cue.Start)});
    }
    return subs;
}

/// A correctly timed subtitle in another language: starts and ends up to 100 ms off, some cues merged or split.
std::vector<TCue> OtherLanguage(std::mt19937& random, const std::vector<TCue>& truth)
{
    std::uniform_int_distribution<std::int64_t> jitter(-100, 100);
    std::uniform_int_distribution<int> chance(0, 9);
    std::vector<TCue> cues;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        TCue cue{truth[i].Start + jitter(random), truth[i].End + jitter(random)};
        const int roll = chance(random);
        if (roll == 0 && i + 1 < truth.size() && truth[i + 1].Start - truth[i].End < 1500) {
            cue.End = truth[++i].End + jitter(random);
        } else if (roll == 1 && cue.End - cue.Start > 2000) {
            const std::int64_t middle = (cue.Start + cue.End) / 2;
            cues.push_back({cue.Start, middle - 100});
            cue.Start = middle + 100;
        }
        cues.push_back(cue);
    }
    return cues;
}

struct TErrors {
    std::vector<double> All;
    void Add(double e) { All.push_back(e); }
    double Quantile(double q)
    {
        std::sort(All.begin(), All.end());
        return All.empty() ? 0 : All[static_cast<std::size_t>(q * double(All.size() - 1))];
    }
};

double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    unsigned seed = 2031;
    const char* film = nullptr;
    const char* truthFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (!std::strcmp(argv[i], "--film") && i + 2 < argc) {
            film = argv[++i];
            truthFile = argv[++i];
        }
    }
    std::mt19937 random(seed);
    const double rates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30};
    std::uniform_int_distribution<std::int64_t> offsets(-600000, 600000), splitLength(10000, 180000);
    std::uniform_int_distribution<int> splitCount(1, 2), coin(0, 1);
    const std::int64_t lengthMs = 2 * 3600 * 1000;

    std::printf("reference subtitle, two-hour dialogue, seed %u (a shared machine: times vary)\n", seed);
    std::printf("%-18s %5s %9s %9s %9s %9s %8s %5s\n", "rates", "cues", "median_ms", "p95_ms", "max_ms", "time_ms",
                "conf", "parts");
    TErrors all;
    double slowest = 0;
    for (const double from : rates)
        for (const double to : rates) {
            const std::vector<TCue> truth = Dialogue(random, lengthMs);
            std::vector<TSplit> splits;
            const int n = splitCount(random);
            for (int s = 0; s < n; ++s)
                splits.push_back({1800000 + s * 2400000 + offsets(random) / 2, splitLength(random), coin(random) == 1});
            const auto subs = Damaged(truth, from / to, offsets(random), splits);
            std::vector<TCue> input;
            for (const auto& sub : subs)
                input.push_back(sub.first);
            const TTrack reference = TrackOfCues(OtherLanguage(random, truth));
            const auto start = std::chrono::steady_clock::now();
            const TSyncResult result = MatchCues(input, reference);
            const double took = Seconds(start) * 1000;
            slowest = std::max(slowest, took);
            TErrors errors;
            for (const auto& sub : subs) {
                const double error = std::abs(MapByPoints(result.Points, double(sub.first.Start)) - sub.second);
                // The subtitles of a cut scene have no true time in the film.
                errors.Add(error);
            }
            char name[32];
            std::snprintf(name, sizeof name, "%.3f->%.3f", from, to);
            std::printf("%-18s %5zu %9.1f %9.1f %9.1f %9.1f %8.2f %5zu\n", name, input.size(), errors.Quantile(0.5),
                        errors.Quantile(0.95), errors.Quantile(1), took, result.Confidence, result.Segments.size());
            for (const double e : errors.All)
                all.Add(e);
        }
    std::printf("all: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms (target: every start within 100 ms); "
                "slowest search %.1f ms (target: under 100 ms); peak memory %.1f MB (target: under 200 MB)\n",
                all.Quantile(0.5), all.Quantile(0.95), all.Quantile(1), slowest, PeakMb());

    if (film) {
        // The film's true cues are in TRUTH.srt, the subtitles matched against its sound.
        const TSubtitleCues truth = ReadSubtitleCues(truthFile, TFormat::SubRip);
        const auto start = std::chrono::steady_clock::now();
        const TAutoSync sync = AutoSync(truthFile, TFormat::SubRip, film);
        const double took = Seconds(start);
        TErrors errors;
        for (const TSubtitleCue& cue : truth.Cues)
            errors.Add(std::abs(MapByPoints(sync.Result.Points, cue.Start) - cue.Start));
        std::printf("film %s: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms (targets: median within 50 ms, "
                    "every start within 200 ms); search %.2f s; confidence %.2f; peak memory %.1f MB\n",
                    film, errors.Quantile(0.5), errors.Quantile(0.95), errors.Quantile(1), took, sync.Result.Confidence,
                    PeakMb());
    }
    return 0;
}
