#include "cli/DryRun.h"

#include "cli/FailureLine.h"
#include "core/Conversion.h"
#include "files/Loading.h"

namespace {

/// The index of the first qualifying record that starts at value, or -1.
int FirstStartingAt(const TSubList& subs, TFormat format, std::int32_t value)
{
    for (int i = 0; i < subs.Count(); ++i) {
        if (subs.Items(i).Start == value && IsRetimed(subs.Items(i), subs.IsKept(i), format))
            return i;
    }
    return -1;
}

/// "first anchor 00:00:18,000 (line 2, the smallest start) -> 00:00:20,000". An anchor of --first-at or --last-at
/// names the first subtitle that starts there; the two of --fps stand for no subtitle.
std::string AnchorLine(const char* which, const TSubList& subs, TFormat format, std::int32_t anchor, int foundIndex,
                       const char* found, const char* given, bool fps, std::int32_t goesTo)
{
    std::string line = std::string("  ") + which + " anchor " + ValueText(format, anchor) + " (";
    const int index = fps ? -1 : given ? FirstStartingAt(subs, format, anchor) : foundIndex;
    if (index >= 0)
        line += "line " + std::to_string(index + 1) + ", ";
    line += given ? given : found;
    if (given && !fps && index < 0)
        line += "; no subtitle starts there";
    return line + ") -> " + ValueText(format, goesTo) + "\n";
}

} // namespace

std::string DryRunReport(const TOptions& options)
{
    const TFormat format = options.Format;
    std::string original;
    TSubList subs;
    LoadSubtitles(options.Input, format, original, subs);
    const TRetimeValues values = RetimeValuesOf(options, format);
    const TRangeFound found = FindReferenceRange(subs, format);
    const TRange range = AnchoredRange(found.Range, values.Anchors);
    TResultWarnings warnings(format);
    // The tool reads no regional settings: the number text form always uses ".".
    ConvertSubs(subs, format, values, ".", [](std::string_view) {}, &warnings);

    const char* const givenFirst = options.Fps ? "from --fps" : options.FirstAt ? "from --first-at" : nullptr;
    const char* const givenLast = options.Fps ? "from --fps" : options.LastAt ? "from --last-at" : nullptr;
    std::string report = EscapeControls(options.Input) + ": " + std::to_string(found.Count) +
                         (found.Count == 1 ? " subtitle" : " subtitles");
    if (found.Count > 0) {
        report += ", starts from " + ValueText(format, found.Range.Min) + " on line " + std::to_string(found.MinIndex + 1);
        // Starts of -2147483648 only leave M at -2147483647, where no subtitle starts.
        if (found.MaxIndex >= 0)
            report += " to " + ValueText(format, found.Range.Max) + " on line " + std::to_string(found.MaxIndex + 1);
    }
    report += "\n";
    report += AnchorLine("first", subs, format, range.Min, found.MinIndex, "the smallest start", givenFirst,
                         options.Fps.has_value(), values.First);
    report += AnchorLine("last", subs, format, range.Max, found.MaxIndex, "the largest start", givenLast,
                         options.Fps.has_value(), values.Last);
    // Equal anchors have failed the conversion already, unless the list holds nothing to map.
    if (range.Min != range.Max) {
        const TPairLine pair = TSyncRetimer(values, found.Range).Lines(format).front();
        report += "  factor and offset " + RetimeLineText(pair.Line, format);
        if (pair.FrameRates)
            report += " (" + *pair.FrameRates + ")";
        report += "\n";
    }
    for (const std::string& warning : warnings.Texts())
        report += "  warning: " + warning + "\n";
    return report;
}
