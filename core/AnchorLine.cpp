#include "core/AnchorLine.h"

#include "core/Blanks.h"
#include "core/ValueText.h"

namespace {

/// Whether a SubRip record is a timing line that takes part in the rule.
bool IsTiming(const TSubList& subs, int index)
{
    return IsRetimed(subs.Items(index), false, TFormat::SubRip);
}

/// Whether a SubRip record is a blank line, which ends a block.
bool IsBlank(const TSubList& subs, int index)
{
    return !IsTiming(subs, index) && IsBlankLine(subs.Items(index).Text);
}

} // namespace

int SubtitleOfLine(const TSubList& subs, TFormat format, int line)
{
    if (line < 0 || line >= subs.Count())
        return -1;
    if (format == TFormat::MicroDvd)
        return subs.IsKept(line) ? -1 : line;
    if (IsTiming(subs, line))
        return line;
    if (IsBlank(subs, line))
        return -1;
    // A counter line belongs to the timing line after it.
    if (line + 1 < subs.Count() && IsTiming(subs, line + 1))
        return line + 1;
    for (int above = line - 1; above >= 0 && !IsBlank(subs, above); --above)
        if (IsTiming(subs, above))
            return above;
    return -1;
}

int SubtitleNumber(const TSubList& subs, TFormat format, int record)
{
    if (record < 0 || record >= subs.Count() || !IsRetimed(subs.Items(record), subs.IsKept(record), format))
        return 0;
    int number = 0;
    for (int i = 0; i <= record; ++i)
        if (IsRetimed(subs.Items(i), subs.IsKept(i), format))
            ++number;
    return number;
}

std::string SubtitleText(const TSubList& subs, TFormat format, int record)
{
    std::string text = "#";
    text += std::to_string(SubtitleNumber(subs, format, record));
    text += " (line ";
    text += std::to_string(record + 1);
    return text + ")";
}

namespace {

/// The subtitle whose start comes next after the record's in the direction of step (+1 above, -1 below), or -1.
int NextInOrder(const TSubList& subs, TFormat format, int record, int step)
{
    if (record < 0 || record >= subs.Count())
        return -1;
    const std::int64_t from = subs.Items(record).Start;
    int next = -1;
    for (int i = 0; i < subs.Count(); ++i) {
        if (!IsRetimed(subs.Items(i), subs.IsKept(i), format))
            continue;
        const std::int64_t start = subs.Items(i).Start;
        if ((start - from) * step > 0 && (next < 0 || (start - subs.Items(next).Start) * step < 0))
            next = i;
    }
    return next;
}

} // namespace

int NextByStart(const TSubList& subs, TFormat format, int record)
{
    return NextInOrder(subs, format, record, +1);
}

int PreviousByStart(const TSubList& subs, TFormat format, int record)
{
    return NextInOrder(subs, format, record, -1);
}

std::string AnchorLineText(const char* which, const TSubList& subs, TFormat format, int record, bool chosen)
{
    std::string text = std::string(which) + ": " + SubtitleText(subs, format, record) + ", " +
                       ValueText(format, subs.Items(record).Start);
    if (!chosen)
        text += std::string(" (") + (std::string_view(which) == "First" ? "smallest" : "largest") + " start)";
    return text;
}
