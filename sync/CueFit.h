// How well a cue fits the reference where it is placed, learnt from the reference itself: what the reference holds
// under a cue and in the silence between two cues of one line, zone by zone, against what it holds anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sync/CueTrack.h"

/// Cues first to last (in order of their starts) that move by one offset: new time = rate * old time + Offset.
struct TCueLine {
    std::size_t First = 0;
    std::size_t Last = 0;
    double Offset = 0;
};

/// The fit of cues placed on a reference, as a log likelihood ratio: how much likelier the reference's levels under
/// a placement are if the placement is right than if the cue sat anywhere. The reference's level in each 10 ms bin
/// is weighed by the zone the bin falls in: inside a cue or in a gap between two cues of one line, by the nearer edge
/// (a start or an end) and the distance to it (under 100, 300 or 700 ms, or farther). So the model learns, from the
/// lines it is given, how sharply speech begins at a start, how long it lingers before an end (or, against a correctly
/// timed subtitle, that the ends align), and how silent the pauses are; a poor detector gives weak odds, not wrong ones.
/// Bins lie closer together than a detector's own reach, so a fit overstates the odds: TLineFits scales them.
class TCueFit {
public:
    /// The levels of the reference a bin is sorted into.
    static constexpr int Levels = 16;
    static constexpr int Zones = 14;

    /// Learns from the lines given, taken as right (a few wrong cues among them blur the model a little).
    TCueFit(const TTrack& reference, std::span<const TCue> cues, double rate, std::span<const TCueLine> lines);

    /// The fit of a cue from s to e, in the reference's milliseconds, over the part of it from from to to: the part
    /// on screen with an earlier cue of its line is held by that one's fit already.
    double Cue(double s, double e, double from = -1e300, double to = 1e300) const noexcept;
    /// The fit of the gap between the end of one cue and the start of the next cue of its line; 0 when they touch.
    double Gap(double end, double start) const noexcept;

    /// Where the film holds a scene more between the end of one line's last cue and the start of the next line's
    /// first: the log of how likely the pause between them (length, the old time times the rate) is, summed over where
    /// in the old time the scene may start. It starts in straddleMs of old time while a cue is still on screen (the
    /// pause's silence then follows it) or in any bin of the pause (binOldMs of old time each, its silence partly
    /// before the scene and partly after), each weighed by the odds of the silence it leaves at scale. Nats plus the
    /// log of old milliseconds.
    double PauseOdds(double end, double start, double length, double scale, double straddleMs, double binOldMs) const;

private:
    /// The ratios of the bins of a cue (inside) or a gap from s to e that lie in [from, to).
    double Sum(double s, double e, bool inside, double from, double to) const noexcept;
    void Count(double s, double e, double from, bool inside,
               std::array<std::array<double, Levels>, Zones>& counts) const;

    std::vector<std::uint8_t> FLevel;
    std::array<std::array<float, Levels>, Zones> FRatio{};
};

/// The latest end of the few cues before cue q (in order of their starts), where the gap before q starts: a cue that
/// another still on screen hides ends no gap. Below any time for q = 0.
double EndBefore(std::span<const TCue> cues, std::size_t q);

/// The share of cues whose fit tells nothing of where they belong: a line the detector missed, a credit, an
/// advertisement. Such a cue costs its line at most the log of this, and tells the odds scale nothing.
inline constexpr double StrayShare = 0.03;

/// What a list of margins (the fit of a right placement less that of a wrong one) says about the odds: the scale b
/// that makes StrayShare / 2 + (1 - StrayShare) / (1 + exp(-b * margin)) the chance that the better fit is the right
/// one, by maximum likelihood, at most 20 / (the median size of the margins). {} -> 1.
double OddsScaleOf(std::span<const double> margins);
