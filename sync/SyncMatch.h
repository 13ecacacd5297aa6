// The automatic sync's search: the offset, rate and splits that best match a file's cues to a reference track, and
// the sync points that re-time the file by them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "sync/CueTrack.h"

/// Told the stage of a search and the share of it done, from 0 to 1, on the thread that runs the search.
using TSyncProgress = std::function<void(std::string_view stage, double share)>;

/// A match of lower confidence is no reliable match, and both programs refuse it.
inline constexpr double MinReliableConfidence = 1.5;

/// How the search looks.
struct TSyncOptions {
    /// The most places where the film has a scene more or less than the subtitles; 0 gives one straight line.
    int MaxSplits = 4;
    /// What a split must gain to be made, counted in subtitles that match well (as the best quarter of them match the
    /// main line). Higher finds fewer splits.
    double SplitPenalty = 6.0;
    /// The most time the offset of one part may lie from that of the part that matches best, in milliseconds.
    std::int64_t MaxSplitShiftMs = 10 * 60 * 1000;
    /// The threads of the rate search; 0 takes one per usable processor.
    unsigned Threads = 0;
    TSyncProgress Progress;
};

/// A run of cues, in order of their starts, that moves by one offset: new time = Rate * old time + OffsetMs.
struct TSyncSegment {
    double OffsetMs = 0;
    /// The cues of the run, as indices into the input given, the earliest start first.
    std::vector<std::size_t> Cues;
    /// The new offset minus the one of the segment before (0 for the first): above 0 the film holds a scene more
    /// than the subtitles here (an inserted scene, an advertisement break), below 0 a scene less (a cut).
    double ShiftMs = 0;
    /// After a cut: the cues before this segment's that belong to the scene the film lacks, all moved to the cut.
    std::vector<std::size_t> CutCues;
};

/// A sync point OLD -> NEW in milliseconds before rounding. The second point of a cut has the same NEW as the one
/// before it: the subtitles between the two go to the cut.
struct TSyncPointMs {
    double OldMs = 0;
    double NewMs = 0;
    bool SameNewAsBefore = false;
};

/// A sync point in a subtitle file's own units: milliseconds for SubRip, frames for MicroDVD.
struct TFoundPoint {
    std::int64_t Old = 0;
    std::int64_t New = 0;
};

/// A cue next to a split whose side is uncertain: the other side (or the cut) fits it nearly as well.
struct TUncertainCue {
    /// The cue, as an index into the input given.
    std::size_t Cue = 0;
    /// The split it lies at: the one between Segments[Split - 1] and Segments[Split].
    std::size_t Split = 0;
    /// The chance that the place it was given is right: below 0.95.
    double Probability = 0;
};

/// What the search found.
struct TSyncResult {
    /// New time per old time, the same for every segment: 25 / 23.976 when a film of 23.976 frames a second is played
    /// at 25.
    double Rate = 1;
    std::vector<TSyncSegment> Segments;
    /// The points that give every segment its line, sorted by OLD, each OLD its own.
    std::vector<TSyncPointMs> Points;
    /// The cues that match nothing at their new place (an advertisement, a credit), as indices into the input, in order
    /// of their starts; the subtitles of a cut scene are the CutCues of the segment after the cut.
    std::vector<std::size_t> Strays;
    /// The cues next to a split that could as well belong to the other side, in order of their starts.
    std::vector<TUncertainCue> Uncertain;
    /// How much better the match is than the best wrong one: its score divided by that one's. About 1 when the
    /// reference has nothing to do with the cues; 0 when nothing matched.
    double Confidence = 0;
    /// The match's score and the best wrong one's, in seconds of cue time on speech, less time on none.
    double Score = 0;
    double WrongScore = 0;
};

/// Every ratio of two of the standard rates 23.976, 24, 24.975, 25, 29.97 and 30, and the ratios near 1 in steps of
/// 0.001 up to 0.005 away: the rates the search tries, sorted.
std::vector<double> CandidateRates();

/// Finds the best sync points for cues (milliseconds, in any order) against the reference track (a film's speech or a
/// correctly timed subtitle's cues). A cue starting below 0 or from MaxTrackMs on takes no part and is a stray.
TSyncResult MatchCues(std::span<const TCue> cues, const TTrack& reference, const TSyncOptions& options = {});

/// The points in a file's own units, each OLD its own: SubRip milliseconds, MicroDVD frames at framesPerSecond (which a
/// SubRip file ignores). Each rounded OLD gets the NEW of its own segment's line; a cut's two points keep one NEW.
std::vector<TFoundPoint> PointsInUnits(const TSyncResult& result, TFormat format, double framesPerSecond);

/// The new time of an old one by the points as the retiming rule places it, before rounding: the line through the
/// neighbouring pair, below the first point the first pair's, above the last the last pair's; one point moves every
/// time by its NEW - OLD.
double MapByPoints(std::span<const TSyncPointMs> points, double oldMs);
