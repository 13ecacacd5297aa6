/*
 * Turns cue times into the two forms the matching works on: a track of bins that holds the covered
 * share of each bin, and a list ordered by start that remembers each cue's old place. Both work on
 * copies, so the caller's cues keep their order.
 */
#include "sync/CueTrack.h"

#include <algorithm>
#include <numeric>

TTrack TrackOfCues(std::span<const TCue> cues)
{
    std::int64_t last = 0;
    for (const TCue& cue : cues)
        if (cue.End > std::max<std::int64_t>(cue.Start, 0))
            last = std::max(last, std::min(cue.End, MaxTrackMs));
    TTrack track;
    // Rounded up so that a partly covered last bin exists: an end at 25 ms gives 3 bins.
    track.Weights.assign(static_cast<std::size_t>((last + TrackBinMs - 1) / TrackBinMs), 0.0f);
    // Coverage in milliseconds per bin, from the union of the cues: sorted, overlaps merged.
    std::vector<TCue> sorted(cues.begin(), cues.end());
    std::sort(sorted.begin(), sorted.end(), [](const TCue& a, const TCue& b) { return a.Start < b.Start; });
    std::int64_t coveredTo = 0;
    for (const TCue& cue : sorted) {
        // Time already covered is skipped: after 0-25, a cue 20-40 adds only 25-40, so no bin
        // passes 1. This relies on the order by start.
        std::int64_t from = std::max({cue.Start, coveredTo, std::int64_t(0)});
        const std::int64_t to = std::min(cue.End, MaxTrackMs);
        if (to <= from)
            continue;
        coveredTo = to;
        while (from < to) {
            const std::int64_t bin = from / TrackBinMs;
            const std::int64_t binEnd = std::min(to, (bin + 1) * TrackBinMs);
            track.Weights[static_cast<std::size_t>(bin)] += static_cast<float>(binEnd - from) / TrackBinMs;
            from = binEnd;
        }
    }
    return track;
}

TSortedCues SortCues(std::span<const TCue> cues)
{
    TSortedCues sorted;
    sorted.Index.resize(cues.size());
    std::iota(sorted.Index.begin(), sorted.Index.end(), std::size_t(0));
    std::stable_sort(sorted.Index.begin(), sorted.Index.end(), [&](std::size_t a, std::size_t b) {
        // Cues equal in both times keep their list order, because the sort is stable.
        return cues[a].Start != cues[b].Start ? cues[a].Start < cues[b].Start : cues[a].End < cues[b].End;
    });
    sorted.Cues.reserve(cues.size());
    for (const std::size_t i : sorted.Index)
        sorted.Cues.push_back(cues[i]);
    return sorted;
}
