/*
 * Keeps a time axis in milliseconds and the span of it in view, and works out what to draw of that
 * span in pixel columns. New weights or cues go through Measure, which finds FLength again and
 * lets Clamp bring FFrom and FSpan back onto the axis; View, Zoom, Scroll and Follow also call
 * Clamp once they have moved the view. The drawing methods only read this state, through XOf and
 * MsAt, and are given the width on each call. StripCues and StripClock make cues for the axis and
 * its tick labels.
 */
#include "textmodel/SyncStrip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

/// The width of one weight of the reference, in milliseconds.
constexpr double BinMs = 10;

/// Levels are drawn in steps of 1/64, so that columns of nearly one level are one bar.
float Quantized(double level)
{
    // 0.503 and 0.505 both become 0.5, so Bars can compare levels exactly. A level below 1/128
    // becomes 0 and is not drawn.
    return static_cast<float>(std::round(std::clamp(level, 0.0, 1.0) * 64) / 64);
}

} // namespace

void TSyncStrip::SetReference(std::vector<float> weights)
{
    FSums.assign(weights.size() + 1, 0.0);
    for (std::size_t i = 0; i < weights.size(); ++i)
        FSums[i + 1] = FSums[i] + std::clamp(double(weights[i]), 0.0, 1.0);
    Measure();
}

void TSyncStrip::SetCues(TStripTrack track, std::vector<TStripCue> cues)
{
    if (track == TStripTrack::Reference)
        return;
    // Bars and RecordAt stop at the first cue that starts too late, which is right only in this
    // order.
    std::sort(cues.begin(), cues.end(), [](const TStripCue& a, const TStripCue& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Record < b.Record;
    });
    FCues[track == TStripTrack::Before ? 0 : 1] = std::move(cues);
    Measure();
}

void TSyncStrip::SetPoints(std::vector<std::pair<double, double>> points)
{
    // The axis is not measured again: a point beyond its end does not lengthen it.
    FPoints = std::move(points);
}

void TSyncStrip::Measure()
{
    FLength = std::max(1000.0, double(FSums.empty() ? 0 : FSums.size() - 1) * BinMs);
    for (const std::vector<TStripCue>& cues : FCues)
        for (const TStripCue& cue : cues)
            FLength = std::max(FLength, cue.End);
    Clamp();
}

void TSyncStrip::Clamp()
{
    // FSpan comes first, since the limit of FFrom depends on it. The inner min keeps the lower
    // bound from exceeding the upper on an axis shorter than StripMinSpanMs, where std::clamp
    // would be undefined.
    FSpan = std::clamp(FSpan, std::min(StripMinSpanMs, FLength), FLength);
    FFrom = std::clamp(FFrom, 0.0, FLength - FSpan);
}

void TSyncStrip::View(double fromMs, double spanMs)
{
    FFrom = fromMs;
    FSpan = spanMs;
    Clamp();
}

void TSyncStrip::Zoom(double factor, double atMs)
{
    const double before = FSpan;
    // The span is limited before FFrom is worked out, so the ratio is the one that takes effect.
    // From 10000 with span 20000, factor 0.5 at 15000 gives span 10000 and FFrom 12500: 15000
    // stays a quarter of the way in, unless Clamp moves the view at an end of the axis.
    FSpan = std::clamp(FSpan * factor, std::min(StripMinSpanMs, FLength), FLength);
    FFrom = atMs - (atMs - FFrom) * FSpan / before;
    Clamp();
}

void TSyncStrip::Scroll(double ms)
{
    FFrom += ms;
    Clamp();
}

void TSyncStrip::Follow(double fromMs, double toMs)
{
    if (fromMs >= FFrom && toMs <= FFrom + FSpan)
        return;
    FFrom = toMs - fromMs > FSpan ? fromMs : (fromMs + toMs) / 2 - FSpan / 2;
    Clamp();
}

double TSyncStrip::XOf(double ms, int width) const noexcept
{
    return (ms - FFrom) * width / FSpan;
}

double TSyncStrip::MsAt(double x, int width) const noexcept
{
    return width > 0 ? FFrom + x * FSpan / width : FFrom;
}

std::vector<TStripBar> TSyncStrip::Bars(TStripTrack track, int width) const
{
    std::vector<TStripBar> bars;
    if (width <= 0)
        return bars;
    const auto add = [&](int x0, int x1, float level) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width);
        if (x1 <= x0 || level <= 0)
            return;
        // The max keeps a short cue that lies inside a longer one from shortening the bar.
        if (!bars.empty() && bars.back().X1 >= x0 && bars.back().Level == level)
            bars.back().X1 = std::max(bars.back().X1, x1);
        else
            bars.push_back({x0, x1, level});
    };
    if (track == TStripTrack::Reference) {
        if (FSums.size() < 2)
            return bars;
        const double end = double(FSums.size() - 1) * BinMs;
        // The weights' sum up to a time, each weight spread evenly over its 10 ms.
        const auto sumTo = [&](double ms) {
            // Weights 1 and 0.5 give the sums 0, 1, 1.5; at 15 ms that is 1 and half of 0.5, so
            // 1.25. At the very end there is no next sum and the part is 0.
            const double bins = std::clamp(ms / BinMs, 0.0, double(FSums.size() - 1));
            const auto whole = static_cast<std::size_t>(bins);
            const double part = whole + 1 < FSums.size() ? (FSums[whole + 1] - FSums[whole]) * (bins - double(whole))
                                                         : 0;
            return FSums[whole] + part;
        };
        for (int x = 0; x < width; ++x) {
            const double from = std::max(0.0, MsAt(x, width));
            const double to = std::min(end, MsAt(x + 1, width));
            if (to <= from)
                continue;
            // Divided by the time covered, not by the column's full width, so the column in which
            // the reference ends keeps the mean of what is there.
            add(x, x + 1, Quantized((sumTo(to) - sumTo(from)) * BinMs / (to - from)));
        }
        return bars;
    }
    const double viewEnd = FFrom + FSpan;
    for (const TStripCue& cue : FCues[track == TStripTrack::Before ? 0 : 1]) {
        if (cue.Start > viewEnd)
            break;
        const int x0 = static_cast<int>(std::floor(XOf(cue.Start, width)));
        add(x0, std::max(x0 + 1, static_cast<int>(std::ceil(XOf(cue.End, width)))), 1);
    }
    return bars;
}

std::optional<TStripBar> TSyncStrip::CurrentBar(TStripTrack track, int width) const
{
    if (!FCurrent)
        return std::nullopt;
    const std::optional<TStripCue> cue = CueOf(track, *FCurrent);
    if (!cue)
        return std::nullopt;
    // Rounded as in Bars, so the bar falls on the columns the cue has there.
    const int x0 = static_cast<int>(std::floor(XOf(cue->Start, width)));
    const int x1 = std::max(x0 + 1, static_cast<int>(std::ceil(XOf(cue->End, width))));
    if (x1 <= 0 || x0 >= width)
        return std::nullopt;
    return TStripBar{std::max(x0, 0), std::min(x1, width), 1};
}

std::vector<TStripTick> TSyncStrip::Ticks(int width, int minGap) const
{
    static constexpr std::array<double, 13> steps{1e3,   2e3,   5e3,   10e3,  15e3,   30e3,  60e3,
                                                  120e3, 300e3, 600e3, 900e3, 1800e3, 3600e3};
    std::vector<TStripTick> ticks;
    if (width <= 0)
        return ticks;
    double step = steps.back();
    // At 600 columns for 60000 ms and minGap 60, 5 s takes 50 columns and 10 s takes 100, so 10 s
    // is chosen. When no step is wide enough, the hour stays.
    for (const double s : steps)
        if (s * width / FSpan >= minGap) {
            step = s;
            break;
        }
    for (double t = std::ceil(FFrom / step) * step; t <= FFrom + FSpan; t += step)
        ticks.push_back({static_cast<int>(std::lround(XOf(t, width))), StripClock(t)});
    return ticks;
}

std::vector<TStripMark> TSyncStrip::Marks(int width) const
{
    std::vector<TStripMark> marks;
    for (const auto& [old, now] : FPoints) {
        const double a = XOf(old, width), b = XOf(now, width);
        // A point with one end left of the view and the other right of it still crosses it, so
        // only both ends on one side rule it out.
        if (std::max(a, b) < 0 || std::min(a, b) >= width)
            continue;
        // Far outside the view a column is kept within reach of the width, so that it cannot overflow.
        const auto column = [width](double x) {
            return static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6 + width)));
        };
        marks.push_back({column(a), column(b)});
    }
    return marks;
}

std::optional<int> TSyncStrip::RecordAt(TStripTrack track, double x, int width) const
{
    if (track == TStripTrack::Reference || width <= 0)
        return std::nullopt;
    std::optional<int> found;
    // Both the limit and the best so far: a cue exactly two columns away is too far, and of
    // several under x the first in order stays.
    double nearest = 2;
    for (const TStripCue& cue : FCues[track == TStripTrack::Before ? 0 : 1]) {
        const double x0 = XOf(cue.Start, width), x1 = std::max(XOf(cue.End, width), x0 + 1);
        if (x0 > x + nearest)
            break;
        const double distance = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
        if (distance < nearest) {
            nearest = distance;
            found = cue.Record;
        }
    }
    return found;
}

std::optional<TStripCue> TSyncStrip::CueOf(TStripTrack track, int record) const
{
    if (track == TStripTrack::Reference)
        return std::nullopt;
    for (const TStripCue& cue : FCues[track == TStripTrack::Before ? 0 : 1])
        if (cue.Record == record)
            return cue;
    return std::nullopt;
}

std::vector<TStripCue> StripCues(const TSubList& subs, TFormat format, double framesPerSecond,
                                 const TSyncRetimer* retimer)
{
    std::vector<TStripCue> cues;
    // Milliseconds per frame: 40 at 25 fps, so frame 250 lies at 10000. For MicroDVD
    // framesPerSecond must not be 0.
    const double scale = format == TFormat::MicroDvd ? 1000 / framesPerSecond : 1;
    for (int i = 0; i < subs.Count(); ++i) {
        const TSub& sub = subs.Items(i);
        if (!IsRetimed(sub, subs.IsKept(i), format))
            continue;
        const double start = double(retimer ? retimer->NewValueOf(sub.Start) : sub.Start) * scale;
        const double stop = double(retimer ? retimer->NewValueOf(sub.Stop) : sub.Stop) * scale;
        // A stop before the start becomes a cue of no length, which Bars still draws one column
        // wide.
        cues.push_back({start, std::max(start, stop), i});
    }
    return cues;
}

std::string StripClock(double ms)
{
    const auto seconds = static_cast<long long>(std::floor(std::max(0.0, ms) / 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}
