#include "cli/DryRun.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <optional>

#include "cli/FailureLine.h"
#include "core/ValueText.h"
#include "files/InputText.h"
#include "process/Workers.h"

namespace {

/// A result that goes nowhere: the conversion makes no bytes for it, only the warnings.
class TNowhere final : public TResultSink {
public:
    std::optional<TTextEncoding> Encoding() const override { return std::nullopt; }
    void Add(TResultPiece&) override {}
};

// The smallest SubRip value whose hours take three digits, which no typed value may have.
constexpr std::int64_t HundredHours = 360000000;

/// The index of the first subtitle that starts at value, when value is the Old of one of the job's points.
std::optional<std::int64_t> LineOfPoint(const TConverted& done, std::int32_t value)
{
    for (std::size_t k = 0; k < done.Points.size(); ++k) {
        if (done.Points[k].Old == value)
            return done.PointLines[k] >= 0 ? std::optional(done.PointLines[k]) : std::nullopt;
    }
    return std::nullopt;
}

/// "first anchor 00:00:18,000 (line 2, the smallest start) -> 00:00:20,000". An anchor of --first-at or --last-at
/// names the first subtitle that starts there; the two of --fps stand for no subtitle. A file without a subtitle has
/// no smallest or largest start to take.
std::string AnchorLine(const char* which, const TConverted& done, TFormat format, std::int32_t anchor,
                       std::int64_t foundIndex, const char* found, const char* given, bool fps, std::int32_t goesTo)
{
    if (!given && done.Found.Count == 0)
        return std::string("  ") + which + " anchor none, for no subtitle has a start -> " + ValueText(format, goesTo) +
               "\n";
    std::string line = std::string("  ") + which + " anchor " + ValueText(format, anchor) + " (";
    const std::optional<std::int64_t> index = fps               ? std::nullopt
                                              : given           ? LineOfPoint(done, anchor)
                                              : foundIndex >= 0 ? std::optional(foundIndex)
                                                                : std::nullopt;
    if (index)
        line += "line " + std::to_string(*index + 1) + ", ";
    line += given ? given : found;
    if (given && !fps && !index)
        line += "; no subtitle starts there";
    return line + ") -> " + ValueText(format, goesTo) + "\n";
}

/// "factor and offset ×1.039913, +1.282 s (23.976 → 25 fps)".
std::string FactorAndOffset(const TPairLine& pair, TFormat format)
{
    std::string text = "factor and offset " + RetimeLineText(pair.Line, format);
    if (pair.FrameRates)
        text += " (" + *pair.FrameRates + ")";
    return text;
}

/// What --dry-run says of a job of --first and --last, their anchors, or --fps: as it always did.
std::string ValuesLines(const TOptions& options, const TConverted& done, TFormat format)
{
    const TRange range = AnchoredRange(done.Found.Range, done.Values.Anchors);
    const char* const givenFirst = options.Fps ? "from --fps" : options.FirstAt ? "from --first-at" : nullptr;
    const char* const givenLast = options.Fps ? "from --fps" : options.LastAt ? "from --last-at" : nullptr;
    std::string lines = AnchorLine("first", done, format, range.Min, done.Found.MinIndex, "the smallest start",
                                   givenFirst, options.Fps.has_value(), done.Values.First);
    lines += AnchorLine("last", done, format, range.Max, done.Found.MaxIndex, "the largest start", givenLast,
                        options.Fps.has_value(), done.Values.Last);
    // Equal anchors have failed the conversion already, unless the list holds nothing to map.
    if (range.Min != range.Max && (done.Found.Count > 0 || (givenFirst && givenLast)))
        lines += "  " + FactorAndOffset(TSyncRetimer(done.Points, false).Lines(format).front(), format) + "\n";
    return lines;
}

/// What --dry-run says of a job of --point: each point with the line of the first subtitle that starts there, and
/// each pair's factor and offset.
std::string PointsLines(const TConverted& done, TFormat format)
{
    std::string lines;
    for (std::size_t k = 0; k < done.Points.size(); ++k) {
        const TSyncPoint point = done.Points[k];
        lines +=
            "  sync point " + ValueText(format, point.Old) + " (" +
            (done.PointLines[k] >= 0 ? "line " + std::to_string(done.PointLines[k] + 1) : "no subtitle starts there") +
            ") -> " + ValueText(format, point.New) + "\n";
    }
    for (const TPairLine& pair : TSyncRetimer(done.Points).Lines(format)) {
        lines += "  ";
        if (done.Points.size() > 1)
            lines += "between " + ValueText(format, pair.From.Old) + " and " + ValueText(format, pair.To.Old) + ": ";
        lines += FactorAndOffset(pair, format);
        if (done.Points.size() > 1 && pair.From.New == pair.To.New)
            lines += ", a cut: what lies between goes to " + ValueText(format, pair.From.New);
        lines += "\n";
    }
    return lines;
}

} // namespace

std::string DryRunReport(const TOptions& options, const TBatchShape& shape, const std::string& foundBy)
{
    const TFormat format = options.Format;
    TWorkers workers(shape.Threads);
    const TInputText input(options.Input, format,
                           TReading{shape.PieceBytes, &workers, true, MaxPaneText, false, shape.Threads + 1});
    TConversionSetup setup = ConversionSetupOf(options);
    setup.LocatePoints = true;
    TNowhere nowhere;
    const TConverted done = ConvertText(
        input, setup, [&] { return RetimeValuesOf(options, format); }, workers, nowhere);

    const TRangeFound& found = done.Found;
    std::string report = EscapeControls(options.Input) + ": " + std::to_string(found.Count) +
                         (found.Count == 1 ? " subtitle" : " subtitles");
    if (found.Count > 0) {
        report += ", starts from " + ValueText(format, found.Range.Min) + " on line " +
                  std::to_string(found.MinIndex + 1);
        // Starts of -2147483648 only leave M at -2147483647, where no subtitle starts.
        if (found.MaxIndex >= 0)
            report += " to " + ValueText(format, found.Range.Max) + " on line " + std::to_string(found.MaxIndex + 1);
    }
    report += "\n" + foundBy;
    report += ByPoints(options) ? PointsLines(done, format) : ValuesLines(options, done, format);
    if (done.Header && done.Header->Now.Changed)
        report += "  frame-rate header " + done.Header->Was + " -> " + done.Header->Now.Line +
                  " (by --fps: points leave the header as it is)\n";

    // The job as points, ready to paste: the two of the values, or those given. Two of one Old are a zero width,
    // which has failed already unless nothing is mapped, and then one of them does the same. Without a subtitle
    // only a given anchor is a point; any point then gives the same bytes, for nothing is re-timed.
    std::vector<TSyncPoint> points = done.Points;
    if (!ByPoints(options) && found.Count == 0) {
        points.clear();
        if (done.Values.Anchors.First)
            points.push_back({*done.Values.Anchors.First, done.Values.First});
        if (done.Values.Anchors.Last)
            points.push_back({*done.Values.Anchors.Last, done.Values.Last});
        std::stable_sort(points.begin(), points.end(), [](TSyncPoint a, TSyncPoint b) { return a.Old < b.Old; });
    }
    std::string arguments;
    std::optional<std::int32_t> untypable;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const TSyncPoint point = points[k];
        if (k > 0 && point.Old == points[k - 1].Old)
            continue;
        arguments += " --point " + SyncPointText(format, point);
        for (const std::int32_t value : {point.Old, point.New}) {
            if (format == TFormat::SubRip && std::llabs(value) >= HundredHours && !untypable)
                untypable = value;
        }
    }
    report += "  points:" + (arguments.empty() ? std::string(" none, for nothing is re-timed") : arguments) + "\n";
    if (untypable)
        report += "  note: these points cannot be pasted: " + ValueText(format, *untypable) +
                  " has 100 hours or more, which no typed value may have\n";
    for (const std::string& warning : done.Warnings.Texts())
        report += "  warning: " + warning + "\n";
    return report;
}
