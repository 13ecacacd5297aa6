#include "sync/SplitPlace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

/// Only the cues this near the split the search found are looked at.
constexpr std::size_t Reach = 150;

/// One way to share the cues near a split: q1 the first off the left line, q2 the first on the right one.
struct TWay {
    std::size_t Q1 = 0;
    std::size_t Q2 = 0;
    double CutAt = 0;
    /// The split's own log odds, and with the fits of the lines.
    double Own = 0;
    double Weight = 0;
};

/// The way q1, q2 with the split's own log odds, or none when the cues leave it no room: for a cut of the old time L,
/// the cues before q1 start before it (a cue may last past a cut), those from q2 on start at its end or later, those
/// between start in it.
std::optional<TWay> Weigh(const TLineFits& fits, const TCueLine& left, const TCueLine& right, std::size_t q1,
                          std::size_t q2)
{
    const std::span<const TCue> cues = fits.Cues();
    const double rate = fits.Rate();
    const auto start = [&](std::size_t i) { return double(cues[i].Start); };
    const auto on = [&](const TCueLine& line, double old) { return rate * old + line.Offset; };
    const double end = EndBefore(cues, q1);
    const double length = (left.Offset - right.Offset) / rate;
    if (length <= 0) {
        // A scene more: it starts somewhere between the starts of the last cue on the left and the first on the
        // right, as likely at any old time as at any other.
        if (q2 != q1)
            return std::nullopt;
        const double pause = std::max(0.0, start(q1) - end);
        const double straddle = std::max(0.0, std::min(end, start(q1)) - start(q1 - 1)) + PriorMs;
        const double odds = fits.Fit().PauseOdds(on(left, end), on(right, start(q1)), rate * pause, fits.OddsScale(),
                                                 straddle, TrackBinMs / rate);
        return TWay{q1, q1, start(q1), odds - std::log(fits.SlotTotal()), 0};
    }
    double low = start(q1 - 1) + 1;
    double high = start(q2) - length;
    if (q2 > q1) {
        low = std::max(low, start(q2 - 1) - length + 1);
        high = std::min(high, start(q1));
    }
    if (low > high)
        return std::nullopt;
    // The film runs on across the cut: from the left line's last end to the right line's first start is a gap like
    // any other.
    const double across = fits.Fit().Gap(on(left, end), on(right, start(q2)));
    // The cut after the ends of the cues before it where there is room.
    return TWay{q1, q2, std::clamp(end, low, high),
                fits.OddsScale() * across + std::log((high - low + PriorMs) / fits.SlotTotal()), 0};
}

} // namespace

TLineFits::TLineFits(const TCueFit& fit, std::span<const TCue> cues, double rate, std::span<const TCueLine> lines)
    : FFit(fit), FCues(cues), FRate(rate)
{
    for (const TCueLine& line : lines)
        if (!Row(line.Offset))
            FRows.push_back(MakeRow(line.Offset));
    // The fit of cue i on a line as the odds weigh it against another line: the cue and half of each gap beside it.
    const auto unit = [&](const TRow& row, std::size_t i) {
        return row.Shown[i] + row.Gap[i] / 2 + (i > 0 ? row.Gap[i - 1] / 2 : 0);
    };
    std::vector<double> margins;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const TRow* a = Row(lines[k].Offset);
        const TRow* b = Row(lines[k + 1].Offset);
        for (std::size_t i = lines[k].First + 1; i < lines[k].Last && i < cues.size(); ++i)
            margins.push_back(unit(*a, i) - unit(*b, i));
        for (std::size_t i = lines[k + 1].First + 1; i < lines[k + 1].Last && i < cues.size(); ++i)
            margins.push_back(unit(*b, i) - unit(*a, i));
    }
    FOddsScale = OddsScaleOf(margins);
    // A cue that fits nowhere is a stray rather than a wrong one: it costs its line the odds of a stray at most.
    FStrayFit = std::log(StrayShare) / FOddsScale;
    for (TRow& row : FRows)
        SumRow(row);
    FSlotTotal = PriorMs;
    if (!cues.empty())
        FSlotTotal += double(cues.back().Start - cues.front().Start) + double(cues.size() - 1) * PriorMs;
    std::vector<double> own;
    for (const TCueLine& line : lines) {
        const TRow* row = Row(line.Offset);
        for (std::size_t i = line.First; i <= line.Last && i < cues.size(); ++i)
            own.push_back(FOddsScale * (row->Sum[i + 1] - row->Sum[i]));
    }
    if (!own.empty()) {
        const auto quarter = own.begin() + static_cast<std::ptrdiff_t>(own.size() * 3 / 4);
        std::nth_element(own.begin(), quarter, own.end());
        FWellMatched = std::max(0.0, *quarter);
    }
}

TLineFits::TRow TLineFits::MakeRow(double offset) const
{
    const auto on = [&](double old) { return FRate * old + offset; };
    const std::size_t n = FCues.size();
    TRow row{offset, std::vector<double>(n + 1, 0.0), std::vector<double>(n, 0.0), std::vector<double>(n, 0.0),
             std::vector<double>(n, 0.0)};
    for (std::size_t i = 0; i < n; ++i) {
        const double s = on(double(FCues[i].Start)), e = on(double(FCues[i].End));
        const double visible = i > 0 ? on(EndBefore(FCues, i)) : s;
        if (i + 1 < n)
            row.Gap[i] = FFit.Gap(on(EndBefore(FCues, i + 1)), on(double(FCues[i + 1].Start)));
        row.Shown[i] = FFit.Cue(s, e, visible);
        row.Hidden[i] = visible > s ? FFit.Cue(s, e, s, visible) : 0;
    }
    SumRow(row);
    return row;
}

void TLineFits::SumRow(TRow& row) const
{
    for (std::size_t i = 0; i < FCues.size(); ++i)
        row.Sum[i + 1] = row.Sum[i] + std::max(row.Shown[i], FStrayFit) + row.Gap[i];
}

const TLineFits::TRow* TLineFits::Row(double offset) const noexcept
{
    for (const TRow& row : FRows)
        if (row.Offset == offset)
            return &row;
    return nullptr;
}

double TLineFits::Run(double offset, std::size_t first, std::size_t last) const
{
    if (last < first || first >= FCues.size())
        return 0;
    last = std::min(last, FCues.size() - 1);
    if (const TRow* row = Row(offset))
        return row->Sum[last + 1] - row->Sum[first] - row->Gap[last] - std::max(row->Shown[first], FStrayFit) +
               std::max(row->Shown[first] + row->Hidden[first], FStrayFit);
    // A line not given: fitted now.
    const auto on = [&](double old) { return FRate * old + offset; };
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double s = on(double(FCues[i].Start));
        sum += std::max(FFit.Cue(s, on(double(FCues[i].End)), i > first ? on(EndBefore(FCues, i)) : s), FStrayFit);
        if (i < last)
            sum += FFit.Gap(on(EndBefore(FCues, i + 1)), on(double(FCues[i + 1].Start)));
    }
    return sum;
}

TSplitPlace PlaceSplit(const TLineFits& fits, const TCueLine& left, const TCueLine& right)
{
    const std::span<const TCue> cues = fits.Cues();
    TSplitPlace place{left.Last, right.First, double(cues[right.First].Start), SplitWeight(fits, left, right), {}};
    const std::size_t lo = std::max(left.First, left.Last > Reach ? left.Last - Reach : 0);
    const std::size_t hi = std::min(right.Last, right.First + Reach);
    if (hi <= lo)
        return place;
    const double scale = fits.OddsScale();
    const double length = (left.Offset - right.Offset) / fits.Rate();
    std::vector<TWay> ways;
    for (std::size_t q1 = lo + 1; q1 <= hi; ++q1)
        for (std::size_t q2 = q1; q2 <= (length > 0 ? hi : q1); ++q2) {
            // Later q2 only start later: none fits once the cut would have to end after them all.
            if (q2 > q1 && double(cues[q2 - 1].Start) - length + 1 > double(cues[q1].Start))
                break;
            if (std::optional<TWay> way = Weigh(fits, left, right, q1, q2)) {
                way->Weight = scale * (fits.Run(left.Offset, lo, q1 - 1) + fits.Run(right.Offset, q2, hi)) + way->Own;
                ways.push_back(*way);
            }
        }
    if (ways.empty())
        return place;

    // The chance of each way, and of each cue's place: on the left line, in the cut, or on the right line.
    const TWay* chosen = &ways.front();
    for (const TWay& way : ways)
        if (way.Weight > chosen->Weight)
            chosen = &way;
    const std::size_t n = hi - lo + 1;
    // toLeft[i]: the ways that send cue lo + i left, those whose q1 lies above it (summed from the top);
    // toRight[i]: those whose q2 lies at or below it (summed from the bottom).
    std::vector<double> toLeft(n + 1, 0.0), toRight(n + 1, 0.0);
    double total = 0;
    for (const TWay& way : ways) {
        const double p = std::exp(way.Weight - chosen->Weight);
        total += p;
        toLeft[way.Q1 - lo] += p;
        toRight[way.Q2 - lo] += p;
    }
    for (std::size_t i = n; i-- > 0;)
        toLeft[i] += toLeft[i + 1];
    for (std::size_t i = 1; i <= n; ++i)
        toRight[i] += toRight[i - 1];
    place.LeftLast = chosen->Q1 - 1;
    place.RightFirst = chosen->Q2;
    place.CutAt = chosen->CutAt;
    place.Weight = chosen->Own;
    for (std::size_t i = lo; i <= hi; ++i) {
        const double l = toLeft[i - lo + 1] / total, r = toRight[i - lo] / total;
        const double chance = i < chosen->Q1 ? l : i >= chosen->Q2 ? r : 1 - l - r;
        if (chance < DoubtBelow)
            place.Doubts.push_back({i, std::clamp(chance, 0.0, 1.0)});
    }
    return place;
}

double SplitWeight(const TLineFits& fits, const TCueLine& left, const TCueLine& right)
{
    if (left.Last + 1 > right.First || right.First >= fits.Cues().size())
        return -std::numeric_limits<double>::infinity();
    const std::optional<TWay> way = Weigh(fits, left, right, left.Last + 1, right.First);
    return way ? way->Own : -std::numeric_limits<double>::infinity();
}
