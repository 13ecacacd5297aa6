// Fuzzes the reference-subtitle matching on cue lists made from the fuzz bytes: the subtitles, and the reference as
// the same cues moved, stretched, cut or left alone, with cues of its own. The search must give points sorted by OLD,
// each OLD its own, a confidence from 0 to 99.99, place every cue once, and name uncertain cues of its own splits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sync/SplitPlace.h"
#include "sync/SyncMatch.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzBytes bytes(data, size);
    const int count = bytes.Byte() % 64;
    const std::int64_t offset = bytes.Int32() % 300000;
    const double rate = 0.8 + bytes.Byte() / 640.0;
    std::vector<TCue> input, reference;
    std::int64_t t = bytes.Byte() * 100;
    for (int i = 0; i < count; ++i) {
        // Times that may run backwards, overlap or reach far: a cue list from any file.
        const std::int64_t start = t + (std::int64_t(bytes.Byte()) - 16) * 97;
        const std::int64_t end = start + (std::int64_t(bytes.Byte()) - 8) * 53;
        input.push_back({start, end});
        t = std::max<std::int64_t>(0, start) + 500;
        const std::uint8_t kind = bytes.Byte();
        if (kind % 4 != 0)
            reference.push_back({std::llround(double(start) * rate) + offset,
                                 std::llround(double(end) * rate) + offset});
        if (kind % 7 == 0)
            reference.push_back({std::int64_t(bytes.Int32() % 900000), std::int64_t(bytes.Int32() % 900000)});
    }
    TSyncOptions options;
    options.MaxSplits = bytes.Byte() % 6;
    options.SplitPenalty = bytes.Byte() / 16.0;
    options.MaxSplitShiftMs = 1000 + bytes.Byte() * 1000;
    options.Threads = 1;
    const TSyncResult result = MatchCues(input, TrackOfCues(reference), options);

    FUZZ_CHECK(result.Confidence >= 0 && result.Confidence <= 99.99);
    for (std::size_t i = 1; i < result.Points.size(); ++i)
        FUZZ_CHECK(result.Points[i].OldMs > result.Points[i - 1].OldMs);
    std::vector<int> placed(input.size(), 0);
    for (const TSyncSegment& segment : result.Segments) {
        for (const std::size_t i : segment.Cues)
            ++placed[i];
        for (const std::size_t i : segment.CutCues)
            ++placed[i];
    }
    for (const std::size_t i : result.Strays) {
        FUZZ_CHECK(i < input.size());
        const bool inSegment = placed[i] > 0;
        // A cue outside every track is a stray and in no segment; one inside may be both.
        if (!inSegment)
            ++placed[i];
    }
    for (const int times : placed)
        FUZZ_CHECK(times == 1);
    // An uncertain cue is a cue of the input next to a split, named once, as likely as not to lie where it was put.
    for (std::size_t k = 0; k < result.Uncertain.size(); ++k) {
        const TUncertainCue& cue = result.Uncertain[k];
        FUZZ_CHECK(cue.Cue < input.size());
        FUZZ_CHECK(cue.Split >= 1 && cue.Split < result.Segments.size());
        FUZZ_CHECK(cue.Probability >= 0 && cue.Probability < DoubtBelow);
        FUZZ_CHECK(k == 0 || cue.Cue != result.Uncertain[k - 1].Cue);
    }
    // Points in frames and in milliseconds stay sorted with OLDs of their own.
    for (const TFormat format : {TFormat::SubRip, TFormat::MicroDvd}) {
        const std::vector<TFoundPoint> points = PointsInUnits(result, format, 25);
        for (std::size_t i = 1; i < points.size(); ++i)
            FUZZ_CHECK(points[i].Old > points[i - 1].Old);
    }
    return 0;
}
