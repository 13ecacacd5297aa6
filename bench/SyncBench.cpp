// The automatic sync's benchmark: accuracy, time and peak memory for a two-hour film made from a seed (espeak-ng
// lines over music and noise at -15 dB, cached between runs), its subtitles damaged by every standard rate pair,
// offsets up to 10 minutes and one or two splits of 10 s to 3 minutes; then the same against reference subtitles.
//   kalvero-sync-bench [--seed N] [--minutes M] [--no-film]
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench/FilmMaker.h"
#include "core/Format.h"
#include "process/Workers.h"
#include "media/AudioDecode.h"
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
            subs.push_back({{std::llround(u), std::llround(u + double(cue.End - cue.Start) / rate)},
                            double(cue.Start)});
    }
    // The cut scenes' own subtitles, which the film lacks: no true time.
    for (const TSplit& split : splits)
        if (split.Cut)
            for (std::int64_t t = split.At + 1500; t + 2500 < split.At + split.Length; t += 4000)
                subs.push_back({{t, t + 2000}, -1});
    std::sort(subs.begin(), subs.end(), [](const auto& a, const auto& b) { return a.first.Start < b.first.Start; });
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
    /// The starts beyond the target, and how many of them the result names uncertain.
    std::size_t Missed = 0;
    std::size_t MissedNamed = 0;
    std::size_t Named = 0;
    void Add(double e) { All.push_back(e); }
    void Add(const TErrors& row)
    {
        All.insert(All.end(), row.All.begin(), row.All.end());
        Missed += row.Missed;
        MissedNamed += row.MissedNamed;
        Named += row.Named;
    }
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

/// The damages of one run: for every pair of the standard rates, an offset up to 10 minutes either way and one or two
/// splits (cuts and scenes more) of 10 s to 3 minutes, in the first and the last third.
struct TDamageRow {
    double From, To;
    std::int64_t Offset;
    std::vector<TSplit> Splits;
};

std::vector<TDamageRow> DamageRows(std::mt19937& random, std::int64_t lengthMs)
{
    const double rates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30};
    std::uniform_int_distribution<std::int64_t> offsets(-600000, 600000), splitLength(10000, 180000);
    std::uniform_int_distribution<std::int64_t> early(lengthMs / 10, lengthMs / 3),
        late(lengthMs / 2, lengthMs * 4 / 5);
    std::uniform_int_distribution<int> splitCount(1, 2), coin(0, 1);
    std::vector<TDamageRow> rows;
    for (const double from : rates)
        for (const double to : rates) {
            TDamageRow row{from, to, offsets(random), {}};
            const int n = splitCount(random);
            row.Splits.push_back({early(random), splitLength(random), coin(random) == 1});
            if (n == 2)
                row.Splits.push_back({late(random), splitLength(random), coin(random) == 1});
            rows.push_back(row);
        }
    return rows;
}

std::string RowName(const TDamageRow& row)
{
    char name[96];
    int used = std::snprintf(name, sizeof name, "%.3f->%.3f %+5.0fs", row.From, row.To, double(row.Offset) / 1000);
    for (const TSplit& split : row.Splits)
        used += std::snprintf(name + used, sizeof name - std::size_t(used), " %c%.0fs", split.Cut ? '-' : '+',
                              double(split.Length) / 1000);
    return name;
}

/// The subtitles' errors against the truth at the points found: every cue with a true time; the starts beyond target
/// and those of them that the result names uncertain.
TErrors Errors(const std::vector<std::pair<TCue, double>>& subs, const TSyncResult& result, double target)
{
    TErrors errors;
    std::vector<bool> named(subs.size(), false);
    for (const TUncertainCue& cue : result.Uncertain)
        named[cue.Cue] = true;
    errors.Named = result.Uncertain.size();
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (subs[i].second >= 0) {
            errors.Add(std::abs(MapByPoints(result.Points, double(subs[i].first.Start)) - subs[i].second));
            if (errors.All.back() > target) {
                ++errors.Missed;
                errors.MissedNamed += named[i];
            }
        }
    return errors;
}

std::string SrtTime(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", (long long)(ms / 3600000),
                  (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    return text;
}

std::string WriteSrt(const std::string& path, const std::vector<std::pair<TCue, double>>& subs)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    for (std::size_t i = 0; i < subs.size(); ++i)
        std::fprintf(file, "%zu\r\n%s --> %s\r\nline\r\n\r\n", i + 1, SrtTime(subs[i].first.Start).c_str(),
                     SrtTime(subs[i].first.End).c_str());
    std::fclose(file);
    return path;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

/// The film half: the whole search timed beside ffmpeg on one processor and beside the plain decoding, its peak
/// memory, and the accuracy for every damage on the film's speech track.
void FilmBench(std::uint32_t seed, double minutes)
{
    TFilmRecipe recipe;
    recipe.Seed = seed;
    recipe.Minutes = minutes;
    std::printf("making or finding the film (seed %u, %.0f minutes; cached in %s) ...\n", seed, minutes,
                FilmCacheFolder().c_str());
    std::fflush(stdout);
    const TFilm film = MakeFilm(recipe);
    std::mt19937 random(seed + 7);
    const auto lengthMs = static_cast<std::int64_t>(minutes * 60000);
    const std::vector<TDamageRow> rows = DamageRows(random, lengthMs);

    // The whole search for the first damage, as the batch tool would run it: read the film, match.
    const auto first = Damaged(film.Cues, rows[0].From / rows[0].To, rows[0].Offset, rows[0].Splits);
    const std::string input = WriteSrt(FilmCacheFolder() + "/bench-input.srt", first);
    auto start = std::chrono::steady_clock::now();
    const TAutoSync sync = AutoSync(input, TFormat::SubRip, film.Path);
    const double searchS = Seconds(start);
    const double peakMb = PeakMb();

    // The plain decoding alone, in the same spans on as many threads, every sample touched.
    const TAudioInfo info = ProbeAudio(film.Path);
    start = std::chrono::steady_clock::now();
    std::atomic<double> total{0};
    DecodeInSpans(film.Path, info, UsableCpuCount(), FilmSpanMs, FilmContextMs,
                  [&](double, double, double, std::span<const float> samples) {
                      double sum = 0;
                      for (const float s : samples)
                          sum += s;
                      total = total + sum;
                  });
    const double decodeS = Seconds(start);

    // ffmpeg's own decoding of the sound on one processor.
    start = std::chrono::steady_clock::now();
    const std::string command = "taskset -c 0 ffmpeg -v error -nostdin -i '" + film.Path + "' -vn -f null -";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    const double ffmpegS = Seconds(start);

    std::printf("film %s: %.0f minutes, %zu lines, music and noise at -15 dB\n", film.Path.c_str(), minutes,
                film.Cues.size());
    std::printf("whole search on %u processors: %.2f s; plain decoding alone: %.2f s; ffmpeg -i FILM -vn -f null - on "
                "one processor: %.2f s\n",
                UsableCpuCount(), searchS, decodeS, ffmpegS);
    std::printf("  target: the whole search under a quarter of ffmpeg's one-processor time (%.2f s): %s, %.2f of it\n",
                ffmpegS / 4, Verdict(searchS < ffmpegS / 4), searchS / ffmpegS);
    std::printf("  peak memory after the search: %.1f MB (target: under 200 MB): %s\n", peakMb, Verdict(peakMb < 200));

    // Accuracy: every damage matched against the one speech track.
    const TTrack track = FilmSpeechTrack(film.Path);
    std::printf("%-40s %5s %9s %9s %9s %6s %5s %9s\n", "damage", "cues", "median_ms", "p95_ms", "max_ms", "conf",
                "parts", "uncertain");
    TErrors all;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TDamageRow& row = rows[r];
        const auto subs = r == 0 ? first : Damaged(film.Cues, row.From / row.To, row.Offset, row.Splits);
        std::vector<TCue> cues;
        for (const auto& sub : subs)
            cues.push_back(sub.first);
        const TSyncResult result = r == 0 ? sync.Result : MatchCues(cues, track);
        TErrors errors = Errors(subs, result, 200);
        std::printf("%-40s %5zu %9.1f %9.1f %9.1f %6.2f %5zu %9zu\n", RowName(row).c_str(), subs.size(),
                    errors.Quantile(0.5), errors.Quantile(0.95), errors.Quantile(1), result.Confidence,
                    result.Segments.size(), errors.Named);
        all.Add(errors);
    }
    const double median = all.Quantile(0.5), largest = all.Quantile(1);
    std::printf(
        "film, all damages: median %.1f ms (target: within 50 ms: %s), 95th percentile %.1f ms, largest %.1f ms "
        "(target: every start within 200 ms: %s); %zu starts beyond 200 ms, %zu of them named uncertain; "
        "%zu cues named uncertain in all\n\n",
        median, Verdict(median <= 50), all.Quantile(0.95), largest, Verdict(largest <= 200), all.Missed,
        all.MissedNamed, all.Named);
}

/// The reference-subtitle half: two-hour dialogue, a correctly timed subtitle with cues up to 100 ms from the truth,
/// some merged or split, for every damage.
void ReferenceBench(std::uint32_t seed)
{
    std::mt19937 random(seed);
    const std::int64_t lengthMs = 2 * 3600 * 1000;
    const std::vector<TDamageRow> rows = DamageRows(random, lengthMs);
    std::printf("reference subtitle, two-hour dialogue, seed %u\n", seed);
    std::printf("%-40s %5s %9s %9s %9s %9s %6s %5s %9s\n", "damage", "cues", "median_ms", "p95_ms", "max_ms", "time_ms",
                "conf", "parts", "uncertain");
    TErrors all, times;
    for (const TDamageRow& row : rows) {
        const std::vector<TCue> truth = Dialogue(random, lengthMs);
        const auto subs = Damaged(truth, row.From / row.To, row.Offset, row.Splits);
        std::vector<TCue> input;
        for (const auto& sub : subs)
            input.push_back(sub.first);
        const TTrack reference = TrackOfCues(OtherLanguage(random, truth));
        const auto start = std::chrono::steady_clock::now();
        const TSyncResult result = MatchCues(input, reference);
        const double took = Seconds(start) * 1000;
        times.Add(took);
        TErrors errors = Errors(subs, result, 100);
        std::printf("%-40s %5zu %9.1f %9.1f %9.1f %9.1f %6.2f %5zu %9zu\n", RowName(row).c_str(), input.size(),
                    errors.Quantile(0.5), errors.Quantile(0.95), errors.Quantile(1), took, result.Confidence,
                    result.Segments.size(), errors.Named);
        all.Add(errors);
    }
    const double largest = all.Quantile(1), slowest = times.Quantile(1);
    std::printf("reference, all damages: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms (target: every start "
                "within 100 ms: %s); %zu starts beyond 100 ms, %zu of them named uncertain; %zu cues named uncertain "
                "in all; search median %.1f ms, slowest %.1f ms (target: under 100 ms: %s); peak memory %.1f MB\n",
                all.Quantile(0.5), all.Quantile(0.95), largest, Verdict(largest <= 100), all.Missed, all.MissedNamed,
                all.Named, times.Quantile(0.5), slowest, Verdict(slowest < 100), PeakMb());
}

} // namespace

int main(int argc, char** argv)
{
    std::uint32_t seed = 2031;
    double minutes = 120;
    bool film = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
        else if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc)
            minutes = std::stod(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-film"))
            film = false;
        else {
            std::fprintf(stderr, "usage: kalvero-sync-bench [--seed N] [--minutes M] [--no-film]\n");
            return 2;
        }
    }
    std::printf("automatic sync, seed %u (a shared machine: times vary with its load)\n\n", seed);
    try {
        // The film first, so that the peak memory is the film search's own.
        if (film)
            FilmBench(seed, minutes);
        ReferenceBench(seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvero-sync-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
