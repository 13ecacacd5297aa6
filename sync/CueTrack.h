// Cues as time intervals, and the tracks of 10 ms bins that the matching compares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// One cue on screen, in milliseconds: from Start up to End.
struct TCue {
    std::int64_t Start = 0;
    std::int64_t End = 0;
};

/// The width of one bin of a track, in milliseconds.
inline constexpr std::int64_t TrackBinMs = 10;

/// The longest time a track covers: 12 hours, longer than any film. Cues beyond it take no part in a match.
inline constexpr std::int64_t MaxTrackMs = std::int64_t(12) * 3600 * 1000;

/// What a reference says about each 10 ms of its time: how sure it is that speech (or a cue) is there, from 0 to 1.
/// Bin i covers [i * 10 ms, (i + 1) * 10 ms).
struct TTrack {
    std::vector<float> Weights;

    /// The time the track covers, in milliseconds.
    std::int64_t LengthMs() const noexcept { return static_cast<std::int64_t>(Weights.size()) * TrackBinMs; }
};

/// The track of a list of cues: each bin holds the share of it that some cue covers, so overlapping cues count once.
/// {0-25 ms} -> 1, 1, 0.5. A cue that ends before it starts covers nothing; times below 0 and from MaxTrackMs on
/// are left out.
TTrack TrackOfCues(std::span<const TCue> cues);

/// The cues in order of their starts (then of their ends), with the index each had in the list given.
struct TSortedCues {
    std::vector<TCue> Cues;
    std::vector<std::size_t> Index;
};
TSortedCues SortCues(std::span<const TCue> cues);
