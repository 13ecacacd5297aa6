/*
 * Gathers what is worth telling the user about a re-timed file and turns it into English
 * sentences. The Note methods record facts as counts with a first line, as flags or as single
 * values, and Texts words them at the end. A file may be handled in pieces, each with its own
 * object; Merge then joins a piece with the one that follows it. Records and pieces must come in
 * file order, because the first line of a kind is the one noted first and each re-timed start is
 * compared with the one before it.
 */
#include "core/ResultWarnings.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "core/ValueText.h"

namespace {

// The smallest SubRip value whose hours take three digits: "100:00:00,000".
constexpr std::int64_t HundredHours = 360000000;

bool FitsIn32Bits(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

/// "1 new value is below zero, on line 5" or "3 new values are below zero, the first on line 5".
std::string Sentence(long long count, std::int64_t line, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many) +
           (count == 1 ? ", on line " : ", the first on line ") + std::to_string(line);
}

} // namespace

// Only the first call sets the line, so it is the lowest one just when lines arrive in ascending
// order. A count above 1 stands for several finds of which the first is on this line.
void TResultWarnings::TKind::Add(std::int64_t line, long long count)
{
    if (Count == 0)
        FirstLine = line;
    Count += count;
}

void TResultWarnings::TKind::Merge(const TKind& later)
{
    // A kind still empty here takes over the later line; otherwise its own line comes first in the
    // file and stays.
    if (Count == 0)
        FirstLine = later.FirstLine;
    Count += later.Count;
}

// Starts 1000 and 1001 that both become 500 count, while two starts of 1000 do not, since they
// coincided before. Squeezed subtitles are left out because the cut sentence in Texts already says
// that they start together.
bool TResultWarnings::StartsWithTheOneBefore(const TStart& last, const TStart& next)
{
    return !last.Squeezed && !next.Squeezed && last.Old != next.Old && last.New == next.New;
}

void TResultWarnings::Note(std::int64_t index, const TSub& sub, std::int64_t newStart, std::int64_t newStop,
                           bool squeezed)
{
    const std::int64_t line = FFirstLine + index;
    // Records that are not re-timed return before FLastRetimed is touched, so the next re-timed
    // subtitle is compared with the last re-timed one, across any lines between them.
    if (!IsRetimed(sub, false, FFormat)) {
        // A timing line that is not re-timed keeps itself whole; any other plain line holds no arrow.
        if (sub.Text.find("-->") != std::string::npos)
            FKeptTiming.Add(line);
        return;
    }
    // Start and end count separately: a subtitle going to -50 and -10 adds two values below zero,
    // both on the same line.
    for (const std::int64_t value : {newStart, newStop}) {
        if (value < 0)
            FBelowZero.Add(line);
        if (FFormat == TFormat::SubRip ? value >= HundredHours : !FitsIn32Bits(value))
            FUnreadable.Add(line);
    }
    // A subtitle that ended before it started already is no news.
    if (newStop < newStart && sub.Stop >= sub.Start)
        FEndsBeforeStart.Add(line);
    // Values that differed and are now equal, as under --fps 1:2147483647, where every value goes to 0.
    if (newStop == newStart && sub.Stop != sub.Start && !squeezed)
        FEndsAsItStarts.Add(line);
    // The start is kept with its old and new value because Merge needs the same comparison across
    // the border of two pieces. FFirstRetimed is set once, and that first subtitle has nothing
    // before it to be compared with here.
    const TStart start{sub.Start, newStart, line, squeezed};
    if (!FLastRetimed)
        FFirstRetimed = start;
    else if (StartsWithTheOneBefore(*FLastRetimed, start))
        FStartsWithTheOneBefore.Add(line);
    // This must follow the comparison above, or each subtitle would be compared with itself.
    FLastRetimed = start;
}

void TResultWarnings::NoteCut(std::int64_t index, std::size_t pair, TSyncPoint from, TSyncPoint to)
{
    // FCuts stays sorted by Pair with one entry for each pair: the search stops at the first entry
    // not below pair, which is either the entry itself or the place to insert it. The points of
    // the first call for a pair are the ones kept.
    auto cut = std::find_if(FCuts.begin(), FCuts.end(), [&](const TCut& c) { return c.Pair >= pair; });
    if (cut == FCuts.end() || cut->Pair != pair)
        cut = FCuts.insert(cut, TCut{pair, from, to, {}});
    cut->Squeezed.Add(FFirstLine + index);
}

// The index in the result counts from the start of subs, so firstIndex, the place of that list's
// first record, is added to reach the line. All time codes of the list go in with one call.
void TResultWarnings::NoteReadByStructure(const TSubList& subs, std::int64_t firstIndex)
{
    const TSubList::TReadByStructure read = subs.ReadByStructure();
    if (read.TimeCodes > 0)
        FByStructure.Add(FFirstLine + firstIndex + read.FirstIndex, read.TimeCodes);
}

void TResultWarnings::NoteReadByStructure(std::int64_t index, int timeCodes)
{
    if (timeCodes > 0)
        FByStructure.Add(FFirstLine + index, timeCodes);
}

void TResultWarnings::NoteConversion(const TRangeFound& found, std::int64_t lines, std::int32_t first,
                                     std::int32_t last, TAnchors anchors)
{
    // An empty file comes back empty, which says so itself.
    if (lines == 0)
        return;
    if (found.Count == 0) {
        // Without a subtitle in the range the two values change nothing, so nothing else is worth a word.
        FNothingRetimed = true;
        return;
    }
    // The order comes out reversed when exactly one of the two pairs runs backwards.
    const TRange range = AnchoredRange(found.Range, anchors);
    const bool anchorsReversed = range.Min > range.Max;
    // At most one of these three flags is set. Values 200 to 100 set the first, unless the anchors
    // run backwards too: then the two reversals cancel out and neither order flag is set. Equal
    // values set only the last.
    FFirstAfterLast = first > last && !anchorsReversed;
    FFirstAnchorAfterLast = anchorsReversed && first < last;
    FFirstEqualsLast = first == last;
    // An end the user named is no stray cue.
    const TStrayCues stray = FindStrayCues(found, lines);
    // The stored line also serves as the flag: 0 means that there is nothing to report, both in
    // Merge and in Texts.
    if (!anchors.First && stray.Smallest >= 0)
        FSmallestLate = FFirstLine + stray.Smallest;
    if (!anchors.Last && stray.Largest >= 0)
        FLargestEarly = FFirstLine + stray.Largest;
}

TStrayCues FindStrayCues(const TRangeFound& found, std::int64_t lines)
{
    // No record has the largest start when every start is -2147483648.
    TStrayCues stray;
    // Compares the 1-based position with the middle, (lines + 1) / 2, doubled to stay in whole
    // numbers. Of 10 lines, index 5 is late (12 > 11) and index 4 is early (10 < 11); of 9 lines,
    // the middle index 4 is neither (10 against 10).
    if (found.MinIndex >= 0 && 2 * (found.MinIndex + 1) > lines + 1)
        stray.Smallest = found.MinIndex;
    if (found.MaxIndex >= 0 && 2 * (found.MaxIndex + 1) < lines + 1)
        stray.Largest = found.MaxIndex;
    return stray;
}

// With sync points no stray cues are looked for, and of the range found only the count matters.
void TResultWarnings::NoteConversion(const TRangeFound& found, std::int64_t lines, std::span<const TSyncPoint> points)
{
    if (lines == 0)
        return;
    if (found.Count == 0) {
        FNothingRetimed = true;
        return;
    }
    FBackwards.clear();
    // Only the new values are compared, so a pair means reversed order just when the points are
    // sorted by their old values. Equal new values do not count as backwards. Writing i + 1 on the
    // left keeps an empty span from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (points[i + 1].New < points[i].New)
            FBackwards.emplace_back(points[i], points[i + 1]);
    }
}

// Sync points take precedence: when there are any, First, Last and Anchors are not looked at.
void TResultWarnings::NoteConversion(const TRangeFound& found, std::int64_t lines, const TRetimeValues& values)
{
    if (values.Points.empty())
        NoteConversion(found, lines, values.First, values.Last, values.Anchors);
    else
        NoteConversion(found, lines, std::span<const TSyncPoint>(values.Points));
}

void TResultWarnings::NoteKeptFrameRateHeader(std::int64_t index, std::string_view header, const TRateChange& change,
                                              bool namesNew)
{
    FKeptHeader = "the frame-rate header " + std::string(header) + " on line " + std::to_string(FFirstLine + index) +
                  (namesNew
                       ? " names the new rate already"
                       : " names neither " + FrameRateText(change.From) + " nor " + FrameRateText(change.To) + " fps") +
                  ", so it is kept as it is";
}

// The later object must cover the piece directly after this one. Flags hold if either piece set
// them, single values of this piece win over later ones, and counts add up.
void TResultWarnings::Merge(const TResultWarnings& later)
{
    FNothingRetimed = FNothingRetimed || later.FNothingRetimed;
    FFirstAfterLast = FFirstAfterLast || later.FFirstAfterLast;
    FFirstAnchorAfterLast = FFirstAnchorAfterLast || later.FFirstAnchorAfterLast;
    FFirstEqualsLast = FFirstEqualsLast || later.FFirstEqualsLast;
    if (FSmallestLate == 0)
        FSmallestLate = later.FSmallestLate;
    if (FLargestEarly == 0)
        FLargestEarly = later.FLargestEarly;
    if (!FKeptHeader)
        FKeptHeader = later.FKeptHeader;
    // Taken whole or not at all, so pairs that both pieces noted are not listed twice.
    if (FBackwards.empty())
        FBackwards = later.FBackwards;
    // The same sorted search as in NoteCut, so a cut whose subtitles lie in both pieces ends up as
    // one entry with the joint count.
    for (const TCut& cut : later.FCuts) {
        auto mine = std::find_if(FCuts.begin(), FCuts.end(), [&](const TCut& c) { return c.Pair >= cut.Pair; });
        if (mine == FCuts.end() || mine->Pair != cut.Pair)
            FCuts.insert(mine, cut);
        else
            mine->Squeezed.Merge(cut.Squeezed);
    }
    FBelowZero.Merge(later.FBelowZero);
    FUnreadable.Merge(later.FUnreadable);
    FKeptTiming.Merge(later.FKeptTiming);
    FEndsBeforeStart.Merge(later.FEndsBeforeStart);
    // The first subtitle of the later piece follows the last one of this.
    if (FLastRetimed && later.FFirstRetimed && StartsWithTheOneBefore(*FLastRetimed, *later.FFirstRetimed))
        FStartsWithTheOneBefore.Add(later.FFirstRetimed->Line);
    // Comes after the border check above: the border line precedes any other that the later piece
    // noted, so it has to be added first to become the first line.
    FStartsWithTheOneBefore.Merge(later.FStartsWithTheOneBefore);
    FEndsAsItStarts.Merge(later.FEndsAsItStarts);
    FByStructure.Merge(later.FByStructure);
    if (!FFirstRetimed)
        FFirstRetimed = later.FFirstRetimed;
    // A piece without re-timed subtitles leaves the last one in place, so the next piece is still
    // compared with the right predecessor.
    if (later.FLastRetimed)
        FLastRetimed = later.FLastRetimed;
}

// Asks Texts itself, so the two cannot disagree about sentences that are held back; it costs as
// much as building them all.
bool TResultWarnings::Empty() const noexcept
{
    return Texts().empty();
}

// The order is fixed: first what concerns the whole conversion, then the cuts, then the kinds
// counted by line.
std::vector<std::string> TResultWarnings::Texts() const
{
    std::vector<std::string> texts;
    if (FNothingRetimed)
        texts.push_back(FFormat == TFormat::SubRip
                            ? "nothing was re-timed: the file holds no timing line with a start above zero"
                            : "nothing was re-timed: the file holds no MicroDVD subtitle");
    if (FFirstAfterLast)
        texts.push_back("the first value lies after the last value, so the subtitles come out in reverse order");
    if (FFirstAnchorAfterLast)
        texts.push_back("the first anchor lies after the last anchor, so the subtitles come out in reverse order");
    if (FFirstEqualsLast)
        texts.push_back("the first value equals the last value, so every subtitle starts and ends at that value");
    for (const auto& [from, to] : FBackwards)
        texts.push_back("the sync points " + SyncPointText(FFormat, from) + " and " + SyncPointText(FFormat, to) +
                        " run backwards, so the subtitles they re-time come out in reverse order");
    if (FSmallestLate > 0)
        texts.push_back("the smallest start, on line " + std::to_string(FSmallestLate) +
                        ", lies in the second half of the file: the first value went to it, which may be a stray "
                        "cue such as an advertisement");
    if (FLargestEarly > 0)
        texts.push_back("the largest start, on line " + std::to_string(FLargestEarly) +
                        ", lies in the first half of the file: the last value went to it, which may be a stray "
                        "cue such as an advertisement");
    if (FKeptHeader)
        texts.push_back(*FKeptHeader);
    for (const TCut& cut : FCuts) {
        const std::string points = "the cut of the sync points " + ValueText(FFormat, cut.From.Old) + " and " +
                                   ValueText(FFormat, cut.To.Old) + ", which both go to " +
                                   ValueText(FFormat, cut.From.New) + ": ";
        const std::string where = " at " + ValueText(FFormat, cut.From.New) + " now";
        texts.push_back(Sentence(cut.Squeezed.Count, cut.Squeezed.FirstLine,
                                 "subtitle falls in " + points + "it starts" + where,
                                 "subtitles fall in " + points + "they all start" + where));
    }
    if (FBelowZero.Count > 0)
        texts.push_back(Sentence(FBelowZero.Count, FBelowZero.FirstLine, "new value is below zero",
                                 "new values are below zero"));
    // The wording follows the format because Note applies a different limit to each: 100 hours for
    // time codes, the 32-bit range for frame numbers.
    if (FUnreadable.Count > 0) {
        if (FFormat == TFormat::SubRip)
            texts.push_back(Sentence(FUnreadable.Count, FUnreadable.FirstLine,
                                     "time code has 100 hours or more and cannot be loaded again",
                                     "time codes have 100 hours or more and cannot be loaded again"));
        else
            texts.push_back(Sentence(FUnreadable.Count, FUnreadable.FirstLine,
                                     "frame number lies outside 32 bits and cannot be loaded again",
                                     "frame numbers lie outside 32 bits and cannot be loaded again"));
    }
    if (FKeptTiming.Count > 0)
        texts.push_back(Sentence(FKeptTiming.Count, FKeptTiming.FirstLine,
                                 "timing line with a start of 0 or less was kept unchanged",
                                 "timing lines with a start of 0 or less were kept unchanged"));
    if (FEndsBeforeStart.Count > 0)
        texts.push_back(Sentence(FEndsBeforeStart.Count, FEndsBeforeStart.FirstLine,
                                 "re-timed subtitle now ends before it starts",
                                 "re-timed subtitles now end before they start"));
    // Equal values say already that every value is the same.
    if (FStartsWithTheOneBefore.Count > 0 && !FFirstEqualsLast)
        texts.push_back(Sentence(FStartsWithTheOneBefore.Count, FStartsWithTheOneBefore.FirstLine,
                                 "re-timed subtitle now starts with the one before it, though they started apart",
                                 "re-timed subtitles now start with the one before them, though they started apart"));
    if (FEndsAsItStarts.Count > 0 && !FFirstEqualsLast)
        texts.push_back(Sentence(FEndsAsItStarts.Count, FEndsAsItStarts.FirstLine,
                                 "re-timed subtitle now ends as it starts, though it lasted before",
                                 "re-timed subtitles now end as they start, though they lasted before"));
    if (FByStructure.Count > 0)
        texts.push_back(Sentence(FByStructure.Count, FByStructure.FirstLine,
                                 "time code was read by its structure (written as hh:mm:ss,mmm on output)",
                                 "time codes were read by their structure (written as hh:mm:ss,mmm on output)"));
    return texts;
}
