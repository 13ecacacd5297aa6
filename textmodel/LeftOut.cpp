#include "textmodel/LeftOut.h"

#include <algorithm>
#include <vector>

#include "core/Blanks.h"

namespace {

/// Whether a SubRip record is a timing line that takes part in the rule.
bool IsTiming(const TSubList& subs, int index)
{
    return IsRetimed(subs.Items(index), false, TFormat::SubRip);
}

/// Whether a SubRip record is the counter line of the timing line after it.
bool IsCounter(const TSubList& subs, int index)
{
    return index >= 0 && index + 1 < subs.Count() && !IsTiming(subs, index) && IsTiming(subs, index + 1) &&
           !IsBlankLine(subs.Items(index).Text);
}

} // namespace

std::pair<int, int> SubtitleLines(const TSubList& subs, TFormat format, int record)
{
    if (format == TFormat::MicroDvd)
        return {record, record};
    const int first = IsCounter(subs, record - 1) ? record - 1 : record;
    int next = record + 1;
    while (next < subs.Count() && !IsTiming(subs, next))
        ++next;
    // The next subtitle begins with its counter line, when it has one.
    if (next < subs.Count() && next - 1 > record && IsCounter(subs, next - 1))
        --next;
    return {first, next - 1};
}

TSubList ListWithout(const TSubList& subs, TFormat format, std::span<const int> records)
{
    std::vector<std::pair<int, int>> gone;
    for (const int record : records)
        if (record >= 0 && record < subs.Count())
            gone.push_back(SubtitleLines(subs, format, record));
    std::sort(gone.begin(), gone.end());
    const TSubList::TReadByStructure byStructure = subs.ReadByStructure();
    TSubList kept;
    bool structureNoted = byStructure.TimeCodes == 0;
    auto range = gone.begin();
    for (int i = 0; i < subs.Count(); ++i) {
        while (range != gone.end() && range->second < i)
            ++range;
        if (range != gone.end() && range->first <= i)
            continue;
        const TSub& sub = subs.Items(i);
        if (subs.IsKept(i))
            kept.AddKept(sub.Text);
        else
            kept.Add(sub.Start, sub.Stop, sub.Text);
        if (!structureNoted && i >= byStructure.FirstIndex) {
            kept.NoteReadByStructure(static_cast<int>(byStructure.TimeCodes));
            structureNoted = true;
        }
    }
    return kept;
}
