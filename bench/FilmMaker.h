// Films made from a seed for the sync benchmarks: espeak-ng lines at their cues' times, a little early or late, over
// music and noise, muxed with black video by the ffmpeg command, and cached between runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sync/CueTrack.h"

/// What a film holds besides its lines.
struct TFilmRecipe {
    std::uint32_t Seed = 2031;
    double Minutes = 120;
    /// Music and noise levels under and between the lines, in dB against the speech's own level; off when not above
    /// -90.
    double MusicDb = -15;
    double NoiseDb = -15;
    /// The most a line starts before or after its cue, in milliseconds.
    std::int64_t LeadMs = 300;
    /// The video's frames a second.
    int VideoFps = 25;
};

/// A film made, and its truth: the cues (the times a correct subtitle has) and what was spoken when.
struct TFilm {
    std::string Path;
    std::string TruthSrt;
    std::vector<TCue> Cues;
    std::vector<TCue> Speech;
};

/// The folder the films are kept in between runs: $KALVERO_FILM_CACHE, else kalvero-sync-films in the temporary folder.
std::string FilmCacheFolder();

/// The film of a recipe, from the cache when it was made before, else made (which takes a minute or two for two hours
/// and needs espeak-ng and ffmpeg). Fails with std::runtime_error when a command fails.
TFilm MakeFilm(const TFilmRecipe& recipe);
