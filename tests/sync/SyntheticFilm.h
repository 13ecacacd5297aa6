// A film's dialogue made up for the sync tests: its true cues, the subtitles damaged from them by a known offset,
// rate, cuts and inserted scenes, and tracks that a speech detector or a reference subtitle would give.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sync/CueTrack.h"

/// A change between the film and the subtitles at a time of the subtitles' own: the film lacks LengthMs of the
/// subtitles' time from AtMs on (a cut), or holds LengthMs more there (an inserted scene, an advertisement break).
struct TDamageSplit {
    std::int64_t AtMs = 0;
    std::int64_t LengthMs = 0;
    bool Cut = false;
};

/// How the subtitles differ from the film: film time = Rate * (subtitle time, after the splits) + OffsetMs.
struct TDamage {
    std::int64_t OffsetMs = 0;
    double Rate = 1;
    std::vector<TDamageSplit> Splits;
};

/// A subtitle cue with the film time its start truly has, or none when the film lacks it.
struct TDamagedCue {
    TCue Cue;
    bool InFilm = true;
    double TrueStartMs = 0;
};

/// Cues of dialogue over durationMs: 0.8 to 4.5 s each, 0.2 to 5 s apart, with a pause of up to 20 s now and then.
inline std::vector<TCue> MakeDialogue(std::uint32_t seed, std::int64_t durationMs, std::int64_t fromMs = 2000)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> length(800, 4500), gap(200, 5000), pause(5000, 20000);
    std::uniform_int_distribution<int> pauses(0, 9);
    std::vector<TCue> cues;
    for (std::int64_t t = fromMs;;) {
        const std::int64_t end = t + length(random);
        if (end > durationMs)
            break;
        cues.push_back({t, end});
        t = end + (pauses(random) == 0 ? pause(random) : gap(random));
    }
    return cues;
}

/// The subtitles of a film whose true cues are given, damaged: each subtitle's own time, and the film's true time of
/// its start. The splits are given in subtitle time, sorted.
inline std::vector<TDamagedCue> Damage(const std::vector<TCue>& film, const TDamage& damage)
{
    std::vector<TDamagedCue> subs;
    for (const TCue& cue : film) {
        // Film time, before the offset and rate: the subtitles' time with the splits undone.
        const double base = (double(cue.Start) - double(damage.OffsetMs)) / damage.Rate;
        const double length = double(cue.End - cue.Start) / damage.Rate;
        // base - subtitle time, region by region.
        double delta = 0;
        bool placed = true;
        for (const TDamageSplit& split : damage.Splits) {
            if (base < double(split.AtMs) + delta)
                break;
            if (split.Cut) {
                delta -= double(split.LengthMs);
            } else if (base < double(split.AtMs + split.LengthMs) + delta) {
                // The film's inserted scene holds no subtitle of this file.
                placed = false;
                break;
            } else {
                delta += double(split.LengthMs);
            }
        }
        const double subTime = base - delta;
        if (!placed || subTime < 0)
            continue;
        subs.push_back({{std::llround(subTime), std::llround(subTime + length)}, true, double(cue.Start)});
    }
    // The cut scenes' own subtitles, which the film lacks.
    for (const TDamageSplit& split : damage.Splits)
        if (split.Cut)
            for (std::int64_t t = split.AtMs + 1500; t + 2500 < split.AtMs + split.LengthMs; t += 4000)
                subs.push_back({{t, t + 2000}, false, 0});
    std::sort(subs.begin(), subs.end(),
              [](const TDamagedCue& a, const TDamagedCue& b) { return a.Cue.Start < b.Cue.Start; });
    return subs;
}

/// What a poor speech detector makes of the film: speech from each cue's start with a lead or lag of up to leadMs,
/// lasting 60 to 100 % of the cue, at a confidence of 0.5 to 1, over a floor of false alarms (music, noise) of up to
/// falseLevel in bursts, the whole scaled by level.
inline TTrack SpeechLikeTrack(const std::vector<TCue>& film, std::int64_t lengthMs, std::uint32_t seed,
                              std::int64_t leadMs = 300, float falseLevel = 0.4f, float level = 1.0f)
{
    std::mt19937 random(seed);
    TTrack track;
    track.Weights.assign(static_cast<std::size_t>(lengthMs / TrackBinMs), 0.0f);
    std::uniform_real_distribution<float> floor(0.0f, falseLevel), sure(0.5f, 1.0f), share(0.6f, 1.0f);
    std::uniform_int_distribution<std::int64_t> lead(-leadMs, leadMs), burst(20, 200);
    for (std::size_t i = 0; i < track.Weights.size();) {
        const auto n = static_cast<std::size_t>(burst(random));
        const float value = floor(random);
        for (std::size_t j = i; j < std::min(track.Weights.size(), i + n); ++j)
            track.Weights[j] = value;
        i += n;
    }
    for (const TCue& cue : film) {
        const std::int64_t start = cue.Start + lead(random);
        const auto end = static_cast<std::int64_t>(double(start) + double(cue.End - cue.Start) * share(random));
        const float value = sure(random);
        for (std::int64_t t = std::max<std::int64_t>(0, start); t < end && t < lengthMs; t += TrackBinMs)
            track.Weights[static_cast<std::size_t>(t / TrackBinMs)] =
                std::max(value, track.Weights[static_cast<std::size_t>(t / TrackBinMs)]);
    }
    for (float& w : track.Weights)
        w *= level;
    return track;
}

/// A correctly timed subtitle in another language: each cue's start and end up to jitterMs away, and now and then two
/// neighbours merged into one cue or one cue split in two.
inline std::vector<TCue> OtherLanguage(const std::vector<TCue>& film, std::uint32_t seed, std::int64_t jitterMs = 100)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> jitter(-jitterMs, jitterMs);
    std::uniform_int_distribution<int> chance(0, 9);
    std::vector<TCue> cues;
    for (std::size_t i = 0; i < film.size(); ++i) {
        TCue cue{film[i].Start + jitter(random), film[i].End + jitter(random)};
        const int roll = chance(random);
        if (roll == 0 && i + 1 < film.size() && film[i + 1].Start - film[i].End < 1500) {
            cue.End = film[++i].End + jitter(random);
        } else if (roll == 1 && cue.End - cue.Start > 2000) {
            const std::int64_t middle = (cue.Start + cue.End) / 2;
            cues.push_back({cue.Start, middle - 100});
            cue.Start = middle + 100;
        }
        cues.push_back(cue);
    }
    return cues;
}

/// A film with a scene more that holds the first line after it whole: the same speech 0.6 s into the scene as where
/// the line would lie without the scene, and the same silence around it, so nothing tells on which side the line lies.
struct TTwoSidedLine {
    /// The film's cues; its speech runs from each start to 0.3 s before the end.
    std::vector<TCue> Film;
    /// The subtitles, which lack the scene, and the true start of each.
    std::vector<TCue> Input;
    std::vector<double> TrueStartMs;
    /// The first line after the scene, in Input.
    std::size_t Line = 0;

    /// The film's speech as a reference subtitle's cues would give it.
    std::vector<TCue> Speech() const
    {
        std::vector<TCue> speech;
        for (const TCue& cue : Film)
            speech.push_back({cue.Start, cue.End - 300});
        return speech;
    }
};

/// Eight minutes of film; the scene of a minute starts near 2:40.
inline TTwoSidedLine TwoSidedLine()
{
    constexpr std::int64_t Scene = 60000, Gap = 2000;
    TTwoSidedLine made;
    std::vector<TCue>& film = made.Film;
    film = MakeDialogue(21, 160000, 10000);
    const TCue last{film.back().End + 3000, film.back().End + 5500};
    film.push_back(last);
    const std::size_t lastLeft = film.size() - 1;
    // The subtitles: the last line before the scene, 0.9 s later the first after it, 2 s later the next. The scene
    // starts 0.3 s after the last line's end; the first line's lookalike lies 0.6 s into it, silence follows it for as
    // long as the gap after the first line, then dialogue until a second before the scene's end.
    const TCue lookalike{last.End + 900, last.End + 2300};
    film.push_back(lookalike);
    for (std::int64_t t = lookalike.End + Gap + 400; t + 2000 < last.End + 300 + Scene - 1000; t += 2600)
        film.push_back({t, t + 2000});
    const std::size_t firstRight = film.size();
    film.push_back({lookalike.Start + Scene, lookalike.End + Scene});
    film.push_back({lookalike.End + Scene + Gap, lookalike.End + Scene + Gap + 1800});
    for (const TCue& cue : MakeDialogue(22, 8 * 60000, film.back().End + 2500))
        film.push_back(cue);
    for (std::size_t i = 0; i < film.size(); ++i)
        if (i <= lastLeft || i >= firstRight) {
            const std::int64_t shift = i <= lastLeft ? 0 : Scene;
            made.Input.push_back({film[i].Start - shift, film[i].End - shift});
            made.TrueStartMs.push_back(double(film[i].Start));
        }
    made.Line = lastLeft + 1;
    return made;
}
