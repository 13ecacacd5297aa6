// What a converted result holds that cannot be right, cannot be loaded again or is probably not what was meant,
// counted kind by kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FrameRate.h"
#include "core/Retime.h"
#include "core/SubList.h"
#include "core/SyncPoints.h"

/// Where a stray cue, such as an advertisement, may have taken an end of the range: the record of the smallest start
/// when it lies in the second half of the lines, of the largest when in the first; -1 for none. Line k of n lies in
/// the first half when 2k < n + 1 and in the second when 2k > n + 1, so a middle line lies in neither.
struct TStrayCues {
    std::int64_t Smallest = -1;
    std::int64_t Largest = -1;
};

/// The stray cues of the range found in a list of that many lines, the first at index 0.
TStrayCues FindStrayCues(const TRangeFound& found, std::int64_t lines);

/// The warnings of one result, or of one piece of it. Kinds of the whole conversion: nothing was re-timed, the first
/// value after the last or the first anchor after the last (when the other pair runs the usual way), the first value
/// equal to the last, pairs of sync points that run backwards, the smallest start in the second half of the file or
/// the largest in its first, a frame-rate header that a change of rate kept as it was.
/// Kinds of lines, each with its count and first line: subtitles squeezed by a cut, cut by cut; new values below zero,
/// values that Load cannot read back (SubRip time codes of 100 hours or more, MicroDVD frame numbers outside 32 bits,
/// exponent form included), SubRip timing lines with a start of 0 or less, which are kept unchanged, subtitles that now
/// end before they start, values that differed and now are equal (a factor so small that it collapses them: a
/// subtitle that now starts with the one before it, or ends as it starts), and SubRip time codes read by their
/// structure.
class TResultWarnings {
public:
    /// The warnings of output lines numbered from firstLine on.
    explicit TResultWarnings(TFormat format, std::int64_t firstLine = 1) : FFormat(format), FFirstLine(firstLine) {}

    /// Notes the output line of the record at index (counted from 0 in its piece) with the record's new values;
    /// the new values of a SubRip plain line are never written and are not looked at. A subtitle squeezed by a cut
    /// (NoteCut) is told of there, so it counts as no collapse, nor does the one after it.
    void Note(std::int64_t index, const TSub& sub, std::int64_t newStart, std::int64_t newStop, bool squeezed = false);
    /// Notes that the subtitle at index starts in the cut of pair, the sync points from and to that share New
    /// (TSyncRetimer::CutOf), and so goes to their New with every other subtitle of that cut.
    void NoteCut(std::int64_t index, std::size_t pair, TSyncPoint from, TSyncPoint to);
    /// Notes the time codes of a list read by their structure, the list's first record at index firstIndex.
    void NoteReadByStructure(const TSubList& subs, std::int64_t firstIndex = 0);
    /// Notes that the record at index had this many time codes (0 to 2) read by their structure.
    void NoteReadByStructure(std::int64_t index, int timeCodes);
    /// Notes what only the whole conversion shows, from the range found in a list of that many lines (the first at
    /// index 0), the two values and the anchors given. An anchor given says nothing of where that end of the range
    /// lies, and anchors running the other way from the values reverse the order as well.
    void NoteConversion(const TRangeFound& found, std::int64_t lines, std::int32_t first, std::int32_t last,
                        TAnchors anchors = {});
    /// NoteConversion for a job of sync points given (sorted by Old): nothing was re-timed, and each pair whose New
    /// falls where its Old rises.
    void NoteConversion(const TRangeFound& found, std::int64_t lines, std::span<const TSyncPoint> points);
    /// NoteConversion of a job's values: of its sync points when it gives them, else of its first and last value
    /// and their anchors.
    void NoteConversion(const TRangeFound& found, std::int64_t lines, const TRetimeValues& values);
    /// Notes that a change of frame rate kept the frame-rate header at index as it is, for it names the new rate
    /// already (namesNew) or neither rate (ChangeHeaderRate).
    void NoteKeptFrameRateHeader(std::int64_t index, std::string_view header, const TRateChange& change, bool namesNew);
    /// Adds the warnings of a piece of the result that comes after this one.
    void Merge(const TResultWarnings& later);
    /// Whether the result holds nothing to warn about.
    bool Empty() const noexcept;
    /// One sentence per kind found, in the order above, without a final period:
    /// "2 new values are below zero, the first on line 5". The window's box and the batch tool share them.
    std::vector<std::string> Texts() const;

private:
    struct TKind {
        long long Count = 0;
        std::int64_t FirstLine = 0;
        void Add(std::int64_t line, long long count = 1);
        void Merge(const TKind& later);
    };
    /// The subtitles squeezed by one cut.
    struct TCut {
        std::size_t Pair = 0;
        TSyncPoint From;
        TSyncPoint To;
        TKind Squeezed;
    };

    TFormat FFormat;
    std::int64_t FFirstLine;
    bool FNothingRetimed = false;
    bool FFirstAfterLast = false;
    bool FFirstAnchorAfterLast = false;
    bool FFirstEqualsLast = false;
    // The line of the smallest start when it lies in the second half, of the largest when in the first; else 0.
    std::int64_t FSmallestLate = 0;
    std::int64_t FLargestEarly = 0;
    // What is said of a frame-rate header kept as it was.
    std::optional<std::string> FKeptHeader;
    // Pairs of sync points that run backwards, in order.
    std::vector<std::pair<TSyncPoint, TSyncPoint>> FBackwards;
    // The cuts that squeeze a subtitle, by pair.
    std::vector<TCut> FCuts;
    TKind FBelowZero;
    TKind FUnreadable;
    TKind FKeptTiming;
    TKind FEndsBeforeStart;
    TKind FStartsWithTheOneBefore;
    TKind FEndsAsItStarts;
    TKind FByStructure;
    /// A re-timed subtitle's start, before and after, and its line.
    struct TStart {
        std::int32_t Old = 0;
        std::int64_t New = 0;
        std::int64_t Line = 0;
        bool Squeezed = false;
    };
    /// Whether next, the re-timed subtitle after last, now starts with it though they started apart.
    static bool StartsWithTheOneBefore(const TStart& last, const TStart& next);
    // The first and the last re-timed subtitle noted, so that the piece after this one is compared across the seam.
    std::optional<TStart> FFirstRetimed;
    std::optional<TStart> FLastRetimed;
};
