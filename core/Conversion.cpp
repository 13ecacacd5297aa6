#include "core/Conversion.h"

#include "core/IntText.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"

std::int32_t ValueFromText(TFormat format, std::string_view text)
{
    return format == TFormat::MicroDvd ? TextToInt(text) : TimeToMs(text);
}

void ConvertSubs(const TSubList& subs, TFormat format, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(const std::string&)>& addLine,
                 TResultWarnings* warnings)
{
    ConvertSubs(subs, format, ReferenceRange(subs, format), first, last, decimalSeparator, addLine, warnings);
}

void ConvertSubs(const TSubList& subs, TFormat format, TRange range, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(const std::string&)>& addLine,
                 TResultWarnings* warnings)
{
    const TRetimer retimer(range, first, last);
    for (int i = 0; i < subs.Count(); ++i) {
        const TSub& sub = subs.Items(i);
        // A SubRip plain line is written back as it is and its new values are never used. Mapping is pure and
        // fails only on a zero width, which the first record always meets, so after it they need not be computed.
        if (format == TFormat::SubRip && sub.Start <= 0 && i > 0) {
            if (warnings)
                warnings->Note(i, sub, 0, 0);
            addLine(sub.Text);
            continue;
        }
        // Both values are mapped for every other record, so a zero width fails at the first one.
        std::int64_t newStart = retimer.NewValueOf(sub.Start);
        std::int64_t newStop = retimer.NewValueOf(sub.Stop);
        if (warnings)
            warnings->Note(i, sub, newStart, newStop);
        addLine(format == TFormat::MicroDvd ? SubOutputLine(newStart, newStop, sub.Text, decimalSeparator)
                                            : SrtOutputLine(sub, newStart, newStop));
    }
}
