/*
 * Puts the result of an automatic sync into words. SyncReadout writes its lines in a fixed order:
 * reference and confidence, rate, the frame rate for MicroDVD, then the parts with the splits
 * before them, strays and uncertain subtitles. Cues are named by their index in found.Input.Cues,
 * and a cue's Line less one is the record that a click acts on. SyncPointNotes works apart from it
 * and gives one note for each entry of found.Points.
 */
#include "textmodel/SyncReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ValueText.h"

namespace {

/// The subtitle of a cue, as the window names it: "#12 (line 45)". Cue i is the (i + 1)-th re-timed record.
std::string Subtitle(const TAutoSync& found, std::size_t cue)
{
    return "#" + std::to_string(cue + 1) + " (line " + std::to_string(found.Input.Cues[cue].Line) + ")";
}

/// The subtitles of cues in runs, with the lines they stand on: "#2–#200, #202–#401 (lines 6 to 1600)", the first
/// few runs and then "…".
std::string Subtitles(const TAutoSync& found, std::vector<std::size_t> cues)
{
    constexpr int ShownRuns = 4;
    // cues must not be empty, as front() and back() are read below; both callers test for that.
    std::sort(cues.begin(), cues.end());
    std::string runs;
    int shown = 0;
    for (std::size_t i = 0; i < cues.size();) {
        std::size_t j = i;
        while (j + 1 < cues.size() && cues[j + 1] == cues[j] + 1)
            ++j;
        // The fifth run is replaced by the ellipsis, while the line range below still spans the
        // cues left out.
        if (shown++ == ShownRuns) {
            runs += ", …";
            break;
        }
        runs += (runs.empty() ? "#" : ", #") + std::to_string(cues[i] + 1);
        if (j > i)
            runs += "–#" + std::to_string(cues[j] + 1);
        i = j + 1;
    }
    const std::uint64_t first = found.Input.Cues[cues.front()].Line, last = found.Input.Cues[cues.back()].Line;
    return runs + (first == last ? " (line " + std::to_string(first) + ")"
                                 : " (lines " + std::to_string(first) + " to " + std::to_string(last) + ")");
}

/// Where a MicroDVD file's rate came from, in words.
const char* RateSourceText(TRateSource source, bool refIsFilm)
{
    switch (source) {
    case TRateSource::Given:
        return "as given";
    case TRateSource::Header:
        return "its frame-rate header";
    case TRateSource::Reference:
        return refIsFilm ? "the film's video" : "the reference's frame rate";
    }
    return "";
}

} // namespace

std::vector<TReadoutLine> SyncReadout(const TAutoSync& found, const std::string& refName, TRateSource rateSource,
                                      std::span<const TSyncPoint> points, std::span<const int> dropped)
{
    const TSyncResult& result = found.Result;
    const TFormat format = found.Input.Format;
    std::vector<TReadoutLine> lines;
    const auto say = [&](std::string text, TReadoutAction action = TReadoutAction::None, int record = -1) {
        lines.push_back({std::move(text), action, record});
    };
    say("Synced to " + refName + (found.RefIsFilm ? ", the film's sound" : ", a subtitle's cues") + ": confidence " +
        ConfidenceText(result.Confidence));
    say("Rate " + SyncRateText(result.Rate));
    if (format == TFormat::MicroDvd) {
        char fps[32];
        // Six significant digits: 24000/1001 is shown as 23.976 and 25 as 25.
        std::snprintf(fps, sizeof fps, "%.6g", found.InputFps);
        say(std::string("Frames read at ") + fps + " fps (" + RateSourceText(rateSource, found.RefIsFilm) + ")");
    }
    const std::optional<TSyncRetimer> rule =
        points.empty() ? std::nullopt
                       : std::optional<TSyncRetimer>(std::vector<TSyncPoint>(points.begin(), points.end()));
    for (std::size_t k = 0; k < result.Segments.size(); ++k) {
        const TSyncSegment& part = result.Segments[k];
        // The first part has no split before it, and a part without subtitles has none to name the
        // split by; its "Part" line still follows.
        if (k > 0 && !part.Cues.empty()) {
            const std::size_t first = *std::min_element(part.Cues.begin(), part.Cues.end());
            std::string text = "Split before " + Subtitle(found, first) + ": the film ";
            text += part.ShiftMs < 0
                        ? "lacks " + LengthText(part.ShiftMs) + " here (a cut)"
                        : "holds " + LengthText(part.ShiftMs) + " more here (an inserted scene or a break)";
            if (!part.CutCues.empty()) {
                text += "; " + Subtitles(found, part.CutCues) + ", of the scene it lacks";
                if (rule) {
                    const std::size_t cut = *std::min_element(part.CutCues.begin(), part.CutCues.end());
                    const std::int64_t to = rule->NewValueOf(found.Input.Cues[cut].Start);
                    // ValueText is given 32 bits, so a mapped value beyond them is left out of the
                    // sentence rather than cut.
                    if (to >= INT32_MIN && to <= INT32_MAX)
                        text += ", go to " + ValueText(format, static_cast<std::int32_t>(to));
                }
            }
            say(std::move(text));
        }
        say("Part " + std::to_string(k + 1) + ": " +
            (part.Cues.empty() ? std::string("no subtitle") : Subtitles(found, part.Cues)) + ", offset " +
            OffsetText(part.OffsetMs));
    }
    for (const std::size_t stray : result.Strays) {
        const TSubtitleCue& cue = found.Input.Cues[stray];
        const int record = static_cast<int>(cue.Line) - 1;
        const bool left = std::find(dropped.begin(), dropped.end(), record) != dropped.end();
        say("Stray: " + Subtitle(found, stray) + " at " + ValueText(format, cue.Start) + " matches nothing" +
                (left ? ", left out of the result" : ""),
            left ? TReadoutAction::Keep : TReadoutAction::Drop, record);
    }
    // A subtitle beside a split that the other side fits nearly as well: the user looks at it, and moves its point.
    for (const TUncertainCue& uncertain : result.Uncertain) {
        if (uncertain.Cue >= found.Input.Cues.size())
            continue;
        std::string text = "Uncertain: " + Subtitle(found, uncertain.Cue) + " could belong to either side";
        // Split is the index of the part after the split, so 0 has no split before it. Where that
        // part does not exist or has no subtitle, the sentence ends without naming the split.
        if (uncertain.Split > 0 && uncertain.Split < result.Segments.size() &&
            !result.Segments[uncertain.Split].Cues.empty()) {
            const std::vector<std::size_t>& after = result.Segments[uncertain.Split].Cues;
            text += " of the split before #" + std::to_string(*std::min_element(after.begin(), after.end()) + 1);
        }
        say(std::move(text), TReadoutAction::Show, static_cast<int>(found.Input.Cues[uncertain.Cue].Line) - 1);
    }
    return lines;
}

std::vector<std::string> SyncPointNotes(const TAutoSync& found, const std::string& refName)
{
    const TSyncResult& result = found.Result;
    std::vector<std::string> notes;
    const std::string from = "Sync to " + refName + ": ";
    for (std::size_t j = 0; j < found.Points.size(); ++j) {
        // found.Points and result.Points are matched by index; a point past the end of the latter
        // is noted with the first part.
        const TSyncPointMs* point = j < result.Points.size() ? &result.Points[j] : nullptr;
        // Two old times with one new time enclose a cut: old 60000 and 90000 give a length of
        // 30000 ms.
        if (point && point->SameNewAsBefore && j > 0) {
            notes.push_back(from + "the end of a cut of " + LengthText(point->OldMs - result.Points[j - 1].OldMs));
            continue;
        }
        // The part whose line the point lies on.
        std::size_t part = 0;
        if (point)
            for (std::size_t k = 1; k < result.Segments.size(); ++k) {
                // The offset left once the rate is taken out tells the part: at rate 1, 100000 ->
                // 72000 gives -28000, and the part whose OffsetMs is nearest to that is taken. On
                // a tie the earlier part stays.
                const double offset = point->NewMs - result.Rate * point->OldMs;
                if (std::abs(result.Segments[k].OffsetMs - offset) < std::abs(result.Segments[part].OffsetMs - offset))
                    part = k;
            }
        // With no segments the note says part 1 and offset 0, so that Segments[0] is not read.
        notes.push_back(from + "part " + std::to_string(part + 1) + ", offset " +
                        OffsetText(result.Segments.empty() ? 0 : result.Segments[part].OffsetMs));
    }
    return notes;
}
