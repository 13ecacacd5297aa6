/*
 * Matches subtitle files to one reference and puts what the search found into words. The
 * constructor stores the sync settings and the reference it reads; each Match then searches one
 * input against them, turns the result into sync points and writes the report with a retimer over
 * those same points. SearchOptions serves both steps, so reference and inputs are searched under
 * the same settings. Cues travel through here as indices counted from 0 and are printed as numbers
 * counted from 1.
 */
#include "cli/SyncTo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/FailureLine.h"
#include "cli/ProgressLine.h"
#include "core/Error.h"
#include "core/FrameRate.h"
#include "core/ValueText.h"
#include "files/FormatHint.h"
#include "files/InputText.h"
#include "media/AutoSync.h"

std::optional<TSyncDefaults> AutoSyncDefaults()
{
    // A default-made options object supplies the numbers, so they follow its initialisers and need
    // no second copy here.
    const TSyncOptions search;
    return TSyncDefaults{search.MaxSplits, search.SplitPenalty};
}

namespace {

double RateValue(const std::optional<TRateFraction>& rate, std::optional<double> otherwise = std::nullopt)
{
    // Both parts become doubles before the division, which keeps the fraction: 24000 over 1001
    // gives 23.976.
    return rate ? double(rate->Num) / double(rate->Den) : otherwise.value_or(0);
}

/// What the search is told by the command line; progress goes to line.
TAutoSyncOptions SearchOptions(const TSyncToOptions& sync, TProgressLine& line)
{
    // An option the user left out is not assigned below, so the search's own default stands; the
    // audio stream is the exception and gets -1.
    TAutoSyncOptions options;
    if (sync.RefFps)
        options.RefFps = RateValue(sync.RefFps);
    if (sync.InputFps)
        options.InputFps = RateValue(sync.InputFps);
    options.AudioStream = sync.AudioStream.value_or(-1);
    if (sync.MaxSplits)
        options.Match.MaxSplits = *sync.MaxSplits;
    if (sync.SplitPenalty)
        options.Match.SplitPenalty = *sync.SplitPenalty;
    // The callback holds line by reference, so the options must not be used once that progress
    // line is gone.
    options.Match.Progress = [&line](std::string_view stage, double share) { line.Show(stage, share); };
    return options;
}

/// The subtitles of cues, indices into INPUT's re-timed records, as their numbers in runs: "2-401", "2-200, 202-401",
/// with the lines they stand on: " (lines 6 to 1600)", " (line 6)".
std::string SubtitlesText(std::vector<std::size_t> cues, const TSubtitleCues& input)
{
    // Runs are found by comparing neighbours, which needs ascending order; cues is a copy, so the
    // caller's list keeps its own. It must not be empty, as front and back are read below.
    std::sort(cues.begin(), cues.end());
    std::string runs;
    for (std::size_t i = 0; i < cues.size();) {
        std::size_t j = i;
        // j moves to the last index of an unbroken run: indices 1, 2, 3, 7 give "2-4, 8".
        while (j + 1 < cues.size() && cues[j + 1] == cues[j] + 1)
            ++j;
        runs += (runs.empty() ? "" : ", ") + std::to_string(cues[i] + 1);
        if (j > i)
            runs += "-" + std::to_string(cues[j] + 1);
        i = j + 1;
    }
    const std::uint64_t first = input.Cues[cues.front()].Line, last = input.Cues[cues.back()].Line;
    return (cues.size() == 1 ? "subtitle " : "subtitles ") + runs +
           (first == last ? " (line " + std::to_string(first) + ")"
                          : " (lines " + std::to_string(first) + " to " + std::to_string(last) + ")");
}

/// "the film's sound", "its frame-rate header": where a MicroDVD INPUT's rate came from, as AutoSync chose it.
std::string InputRateSource(const TSyncToOptions& sync, const TAutoSync& found)
{
    if (sync.InputFps)
        return "--input-fps";
    if (found.Input.HeaderRate)
        return "its frame-rate header";
    return found.RefIsFilm ? "the film's video" : "the frame rate of the reference";
}

/// The dry run's lines on a match.
std::string Report(const TSyncToOptions& sync, const TAutoSync& found, const TSyncRetimer& points)
{
    const TSyncResult& result = found.Result;
    const TFormat format = found.Input.Format;
    std::string lines = "  synced to " + EscapeControls(sync.Ref) +
                        (found.RefIsFilm ? ", the film's sound" : ", a subtitle's cues") + ": confidence " +
                        ConfidenceText(result.Confidence) + " (the match scores " + ConfidenceText(result.Confidence) +
                        " times as high as the best wrong one)\n";
    lines += "  rate " + SyncRateText(result.Rate) + "\n";
    if (format == TFormat::MicroDvd) {
        char fps[32];
        // Six significant digits without trailing zeros: 23.976024 prints as 23.976, and 25 as 25.
        std::snprintf(fps, sizeof fps, "%.6g", found.InputFps);
        lines += std::string("  frames read at ") + fps + " fps (" + InputRateSource(sync, found) + ")\n";
    }
    for (std::size_t k = 0; k < result.Segments.size(); ++k) {
        const TSyncSegment& part = result.Segments[k];
        const std::string name = "part " + std::to_string(k + 1);
        // The split line names the part's first subtitle, so a part without cues gets none; it is
        // still listed below, which keeps the part numbers consecutive.
        if (k > 0 && !part.Cues.empty()) {
            const std::size_t first = *std::min_element(part.Cues.begin(), part.Cues.end());
            lines += "  split before subtitle " + std::to_string(first + 1) + " (line " +
                     std::to_string(found.Input.Cues[first].Line) + "): the film ";
            lines += part.ShiftMs < 0
                         ? "lacks " + LengthText(part.ShiftMs) + " here (a cut)"
                         : "holds " + LengthText(part.ShiftMs) + " more here (an inserted scene or a break)";
            // The line says that these cues share one new value, so mapping the first of them is
            // enough.
            if (!part.CutCues.empty())
                lines +=
                    "; " + SubtitlesText(part.CutCues, found.Input) + ", of the scene it lacks, all go to " +
                    ValueText(format, std::int32_t(points.NewValueOf(found.Input.Cues[part.CutCues.front()].Start)));
            lines += "\n";
        }
        lines += "  " + name + ": " +
                 (part.Cues.empty() ? std::string("no subtitle") : SubtitlesText(part.Cues, found.Input)) +
                 ", offset " + OffsetText(part.OffsetMs);
        // k is this part's index from 0 and so also the number of the part before it: at k = 1,
        // "part 2" is compared with part 1.
        if (k > 0)
            lines += ", " + LengthText(part.ShiftMs) + (part.ShiftMs < 0 ? " earlier" : " later") + " than part " +
                     std::to_string(k);
        lines += "\n";
    }
    for (const std::size_t stray : result.Strays) {
        const TSubtitleCue& cue = found.Input.Cues[stray];
        lines += "  stray: subtitle " + std::to_string(stray + 1) + " (line " + std::to_string(cue.Line) + ") at " +
                 ValueText(format, cue.Start) + " matches nothing\n";
    }
    for (const TUncertainCue& cue : result.Uncertain)
        lines += "  " + UncertainNote(found, cue) + "\n";
    return lines;
}

} // namespace

// Defined here, so that the header needs none of the search's types.
struct TSyncToReference::TState {
    TSyncToOptions Sync;
    TSyncReference Reference;
};

TSyncToReference::TSyncToReference(const TOptions& options) : FState(std::make_unique<TState>())
{
    // The settings are copied because Match needs them later; options.SyncTo must hold a value.
    FState->Sync = *options.SyncTo;
    const std::string& ref = FState->Sync.Ref;
    TProgressLine line;
    const TAutoSyncOptions search = SearchOptions(FState->Sync, line);
    try {
        FState->Reference = ReadSyncReference(ref, search);
    } catch (const TError& failure) {
        // The progress line is wiped first, so that the error message does not land on it.
        line.Clear();
        // As the window tells it; --format does not change REF's format, which goes by its extension alone.
        throw ReferenceFailure(failure, ref);
    }
}

// The destructor stands where TState is complete, which unique_ptr needs to delete it.
TSyncToReference::~TSyncToReference() = default;

TSyncFound TSyncToReference::Match(const TOptions& one) const
{
    TProgressLine line;
    // Built anew for each call, since the progress callback refers to this call's own line.
    const TAutoSyncOptions search = SearchOptions(FState->Sync, line);
    TAutoSync found;
    try {
        found = AutoSync(one.Input, one.Format, FState->Reference, search);
    } catch (const TError& failure) {
        line.Clear();
        // A line of INPUT that does not read fails as the re-timing would fail on it.
        if (!failure.Line())
            throw;
        // The temporary input text lives until the whole expression is done, so its pieces stay
        // valid while the hint is worked out.
        throw WithFormatHint(failure, one.Format, HeadOfText(TInputText(one.Input, one.Format).Pieces()),
                             THintFor::BatchTool);
    }
    // ReliablePoints runs outside the try block, so the progress line has to be gone before it can
    // throw.
    line.Clear();
    TSyncFound sync;
    sync.Points = ReliablePoints(found, one.Input, FState->Sync.Ref);
    // Points must be set by now, because the report maps cut cues through them.
    sync.Report = Report(FState->Sync, found, TSyncRetimer(sync.Points));
    return sync;
}
