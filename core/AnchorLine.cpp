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

std::string AnchorLineText(const char* which, int record, std::int32_t start, TFormat format, bool chosen)
{
    std::string text = std::string(which) + ": line " + std::to_string(record + 1) + ", " + ValueText(format, start);
    if (!chosen)
        text += std::string(" (") + (std::string_view(which) == "First" ? "smallest" : "largest") + " start)";
    return text;
}
