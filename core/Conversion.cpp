#include "core/Conversion.h"

#include "core/MicroDvd.h"
#include "core/SubRip.h"

namespace {

/// The lines of the list by the rule, the list's range already found.
void ConvertFound(const TSubList& subs, TFormat format, const TSyncRetimer& retimer, const TRangeFound& found,
                  std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                  TResultWarnings* warnings)
{
    // Kept lines before the first subtitle are not handed on before a zero width fails.
    retimer.CheckMapping(found);
    TSyncCursor cursor(retimer);
    std::string line;
    for (int i = 0; i < subs.Count(); ++i) {
        line.clear();
        AppendOutputLine(line, subs.Items(i), subs.IsKept(i), format, cursor, decimalSeparator, warnings, i);
        addLine(line);
    }
    if (warnings)
        warnings->NoteReadByStructure(subs);
}

} // namespace

void ConvertSubs(const TSubList& subs, TFormat format, const TRetimeValues& values, std::string_view decimalSeparator,
                 const std::function<void(std::string_view)>& addLine, TResultWarnings* warnings)
{
    const TRangeFound found = FindReferenceRange(subs, format);
    ConvertFound(subs, format, TSyncRetimer(values, found.Range), found, decimalSeparator, addLine, warnings);
    // The whole list is at hand, so what only the whole conversion shows is noted here, once its lines are made.
    if (warnings)
        warnings->NoteConversion(found, subs.Count(), values);
}

void ConvertSubs(const TSubList& subs, TFormat format, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                 TResultWarnings* warnings, TAnchors anchors)
{
    ConvertSubs(subs, format, TRetimeValues{first, last, anchors, {}}, decimalSeparator, addLine, warnings);
}

void ConvertSubs(const TSubList& subs, TFormat format, const TSyncRetimer& retimer, std::string_view decimalSeparator,
                 const std::function<void(std::string_view)>& addLine, TResultWarnings* warnings)
{
    ConvertFound(subs, format, retimer, FindReferenceRange(subs, format), decimalSeparator, addLine, warnings);
}

void AppendOutputLine(std::string& line, const TSub& sub, bool kept, TFormat format, TSyncCursor& cursor,
                      std::string_view decimalSeparator, TResultWarnings* warnings, std::uint64_t index)
{
    // A kept line and a SubRip plain line are written back as they are, and the new values of a plain line are never
    // used. Mapping is pure and fails only on a zero width, which CheckMapping has met already, so they are not made.
    if (!IsRetimed(sub, kept, format)) {
        // A kept line has nothing to warn about, and is no subtitle to compare the next one with.
        if (warnings && !kept)
            warnings->Note(index, sub, 0, 0);
        line += sub.Text;
        return;
    }
    const std::int64_t newStart = cursor.NewValueOf(sub.Start);
    bool squeezed = false;
    if (warnings) {
        if (const std::optional<std::size_t> cut = cursor.CutOf(sub.Start)) {
            const std::span<const TSyncPoint> points = cursor.Retimer().Points();
            warnings->NoteCut(index, *cut, points[*cut], points[*cut + 1]);
            squeezed = true;
        }
    }
    const std::int64_t newStop = cursor.NewValueOf(sub.Stop);
    if (warnings)
        warnings->Note(index, sub, newStart, newStop, squeezed);
    if (format == TFormat::MicroDvd)
        AppendSubOutputLine(line, newStart, newStop, sub.Text, decimalSeparator);
    else
        AppendSrtOutputLine(line, sub, newStart, newStop);
}
