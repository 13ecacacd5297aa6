// Sync points: values of the file known to belong at new values, and the rule that re-times every value by them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Retime.h"

/// A value of the file, Old, that goes to New: frame numbers for MicroDVD, milliseconds for SubRip.
struct TSyncPoint {
    std::int32_t Old = 0;
    std::int32_t New = 0;
    bool operator==(const TSyncPoint&) const = default;
};

/// What a job re-times by: the sync points given, or else the first and the last value, with the anchors that take
/// the place of the smallest and the largest start.
struct TRetimeValues {
    std::int32_t First = 0;
    std::int32_t Last = 0;
    TAnchors Anchors;
    std::vector<TSyncPoint> Points;
};

/// A point as the user types it, OLD=NEW: (SubRip, {300000, 270000}) -> "00:05:00,000=00:04:30,000".
std::string SyncPointText(TFormat format, TSyncPoint point);

/// The points given, sorted by Old. Two of one Old fail with one line naming both: "the sync points
/// 00:05:00,000=00:04:30,000 and 00:05:00,000=00:05:00,000 have the same old value", or "the sync point
/// 00:05:00,000=00:04:30,000 is given twice".
std::vector<TSyncPoint> SortSyncPoints(std::vector<TSyncPoint> points, TFormat format);

/// The points a job re-times by, sorted by Old: values.Points when any are given (as SortSyncPoints gives them), else
/// the two points that the first and the last value mean, the smallest start (or the first anchor) going to First and
/// the largest (or the last anchor) to Last: ({100, 300}, 1000, 2000) -> 100=1000, 300=2000; --fps 25:23.976 on
/// SubRip -> 0=0, 960=1001. Anchors given the other way round (300 to 2000, 100 to 1000) mean the same two points, so
/// they are re-timed from the lower one alike. Equal ends give two points of one Old: a zero width, which fails as
/// the rule does once a value is mapped.
std::vector<TSyncPoint> SyncPointsOf(const TRetimeValues& values, TRange found);

/// One pair of neighbouring points, From below To, and the straight line its rule draws; for one point alone, that
/// point as both and the shift (factor 1, offset New - Old).
struct TPairLine {
    TSyncPoint From;
    TSyncPoint To;
    TRetimeLine Line;
    /// The change of standard rates that the factor stands for (FrameRatePair), "23.976 → 25 fps", when one is near.
    std::optional<std::string> FrameRates;
};

/// The rule of a job's sync points, formed once and shared by every thread. One point shifts every value by
/// New - Old, exactly, in 64 bits. Two or more map a value v by the TRetimer of its pair (Old_i, Old_i+1, New_i,
/// New_i+1), where point i is the last with Old_i <= v; the first pair maps the values below the first point and the
/// last pair those above the last. Start and end of a subtitle each take their own pair, and a value at a point goes
/// to its New exactly.
class TSyncRetimer {
public:
    /// The rule of the points, taken in the order of their Old (as SortSyncPoints gives them, which also refuses two of
    /// one Old); a cut, a pair of two points that share New, is told of by CutOf when noteCuts. No point at all fails
    /// with "no sync point is given".
    explicit TSyncRetimer(std::vector<TSyncPoint> points, bool noteCuts = true);
    /// The rule of a job (SyncPointsOf): cuts are told of only when the job gives its points itself, for the two of its
    /// first and last value have warnings of their own.
    TSyncRetimer(const TRetimeValues& values, TRange found);

    std::span<const TSyncPoint> Points() const noexcept { return FPoints; }
    /// One less than the points; 0 for one point.
    std::size_t PairCount() const noexcept { return FPairs.size(); }
    /// The pair that maps value, looked for from hint (the pair of a value before): one or two steps while values
    /// rise. Always 0 for one or two points.
    std::size_t PairOf(std::int32_t value, std::size_t hint = 0) const noexcept
    {
        return FPairs.size() <= 1 ? 0 : PairAmong(value, hint);
    }
    /// The rule's mapped value, a double: MapValue of the value's pair (failing as it does on a zero width), or
    /// value + New - Old for one point.
    double MapValue(std::int32_t value) const;
    /// NewValue(MapValue(value)) by the value's pair, or value + New - Old for one point: 300 -> 1300 for 100=1100.
    std::int64_t NewValueOf(std::int32_t value) const { return NewValueOf(value, PairOf(value)); }
    /// NewValueOf by pair, which is PairOf(value).
    std::int64_t NewValueOf(std::int32_t value, std::size_t pair) const
    {
        return FPairs.empty() ? std::int64_t(value) + FShift : FPairs[pair].NewValueOf(value);
    }
    /// Maps the value that a conversion maps first (found.FirstMapped), so that a zero width fails before any line is
    /// made, with the fault that the conversion would meet.
    void CheckMapping(const TRangeFound& found) const;
    /// The cut that squeezes value, when cuts are told of: pair, which is PairOf(value), when its two points share New
    /// and value is neither of their Old; for 0=0, 100=50, 200=50: 150 -> pair 1, 100 and 200 -> none.
    std::optional<std::size_t> CutOf(std::int32_t value, std::size_t pair) const noexcept
    {
        return FNoteCuts ? CutAmong(value, pair) : std::nullopt;
    }
    /// The rule of pair, 0 .. PairCount() - 1.
    const TRetimer& Pair(std::size_t pair) const noexcept { return FPairs[pair]; }
    /// Whether CutOf tells of any cut.
    bool NotesCuts() const noexcept { return FNoteCuts; }
    /// Every pair's line, in order; one for one point. A zero width fails as TRetimer::Line does.
    std::vector<TPairLine> Lines(TFormat format) const;

private:
    std::size_t PairAmong(std::int32_t value, std::size_t hint) const noexcept;
    std::optional<std::size_t> CutAmong(std::int32_t value, std::size_t pair) const noexcept;

    std::vector<TSyncPoint> FPoints;
    std::vector<TRetimer> FPairs;
    std::int64_t FShift = 0;
    bool FNoteCuts = false;
};

/// One pass over the values of a file, which mostly rise: each value's pair is looked for from the last one's. A
/// cursor is one thread's; the retimer it reads is shared.
class TSyncCursor {
public:
    explicit TSyncCursor(const TSyncRetimer& retimer) noexcept
        : FRetimer(retimer),
          FOnlyPair(retimer.PairCount() == 1 ? &retimer.Pair(0) : nullptr),
          FNotesCuts(retimer.NotesCuts())
    {
    }
    /// The retimer must outlive the cursor.
    explicit TSyncCursor(const TSyncRetimer&&) = delete;

    /// TSyncRetimer::NewValueOf(value).
    std::int64_t NewValueOf(std::int32_t value)
    {
        // Two points, the first and last value's among them, have one pair and nothing to look for.
        if (FOnlyPair)
            return FOnlyPair->NewValueOf(value);
        FPair = FRetimer.PairOf(value, FPair);
        return FRetimer.NewValueOf(value, FPair);
    }
    /// TSyncRetimer::CutOf(value, its pair).
    std::optional<std::size_t> CutOf(std::int32_t value)
    {
        if (!FNotesCuts)
            return std::nullopt;
        FPair = FRetimer.PairOf(value, FPair);
        return FRetimer.CutOf(value, FPair);
    }
    const TSyncRetimer& Retimer() const noexcept { return FRetimer; }

private:
    const TSyncRetimer& FRetimer;
    const TRetimer* FOnlyPair;
    bool FNotesCuts;
    std::size_t FPair = 0;
};
