#include "core/Conversion.h"

#include "core/IntText.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"

std::int32_t ValueFromText(TFormat format, std::string_view text)
{
    return format == TFormat::MicroDvd ? TextToInt(text) : TimeToMs(text);
}

void ConvertSubs(const TSubList& subs, TFormat format, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                 TResultWarnings* warnings, TAnchors anchors)
{
    if (!warnings) {
        ConvertSubs(subs, format, AnchoredRange(ReferenceRange(subs, format), anchors), first, last, decimalSeparator,
                    addLine, nullptr);
        return;
    }
    // The whole list is at hand, so what only the whole conversion shows is noted here, once its lines are made.
    const TRangeFound found = FindReferenceRange(subs, format);
    ConvertSubs(subs, format, AnchoredRange(found.Range, anchors), first, last, decimalSeparator, addLine, warnings);
    warnings->NoteConversion(found, subs.Count(), first, last, anchors);
}

int FirstMapped(const TSubList& subs, TFormat format)
{
    for (int i = 0; i < subs.Count(); ++i) {
        if (format == TFormat::SubRip || !subs.IsKept(i))
            return i;
    }
    return -1;
}

bool CheckMapping(const TSubList& subs, TFormat format, TRange range, std::int32_t first, std::int32_t last)
{
    const int index = FirstMapped(subs, format);
    if (index < 0)
        return false;
    MapValue(subs.Items(index).Start, range, first, last);
    return true;
}

void AppendOutputLine(std::string& line, const TSub& sub, bool kept, TFormat format, const TRetimer& retimer,
                      std::string_view decimalSeparator, TResultWarnings* warnings, std::uint64_t index)
{
    // A kept line and a SubRip plain line are written back as they are, and the new values of a plain line are never
    // used. Mapping is pure and fails only on a zero width, which CheckMapping has met already, so they are not made.
    if (kept || (format == TFormat::SubRip && sub.Start <= 0)) {
        // A kept line has nothing to warn about, and is no subtitle to compare the next one with.
        if (warnings && !kept)
            warnings->Note(index, sub, 0, 0);
        line += sub.Text;
        return;
    }
    const std::int64_t newStart = retimer.NewValueOf(sub.Start);
    const std::int64_t newStop = retimer.NewValueOf(sub.Stop);
    if (warnings)
        warnings->Note(index, sub, newStart, newStop);
    if (format == TFormat::MicroDvd)
        AppendSubOutputLine(line, newStart, newStop, sub.Text, decimalSeparator);
    else
        AppendSrtOutputLine(line, sub, newStart, newStop);
}

void ConvertSubs(const TSubList& subs, TFormat format, TRange range, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                 TResultWarnings* warnings)
{
    // Kept lines before the first subtitle are not handed on before a zero width fails.
    CheckMapping(subs, format, range, first, last);
    const TRetimer retimer(range, first, last);
    std::string line;
    for (int i = 0; i < subs.Count(); ++i) {
        line.clear();
        AppendOutputLine(line, subs.Items(i), subs.IsKept(i), format, retimer, decimalSeparator, warnings, i);
        addLine(line);
    }
    if (warnings)
        warnings->NoteReadByStructure(subs);
}
