// Where two neighbouring lines of cues meet: which cues take each line, which go to a cut, and how sure that is.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "sync/CueFit.h"
#include "sync/CueTrack.h"

/// The fit of every cue on each of a few lines, and of the gap after it, with the odds they stand for: what the
/// placement of splits between those lines weighs.
class TLineFits {
public:
    /// The fits of the cues (in order of their starts) on every line given, and the odds scale learnt from how each
    /// inner cue of a line fits its own line against the lines beside it.
    TLineFits(const TCueFit& fit, std::span<const TCue> cues, double rate, std::span<const TCueLine> lines);

    const TCueFit& Fit() const noexcept { return FFit; }
    std::span<const TCue> Cues() const noexcept { return FCues; }
    double Rate() const noexcept { return FRate; }

    /// The fit of the cues first to last on the line of the offset, with the gaps between them, first being the
    /// first cue of its line (so no earlier cue of the line hides a part of it); 0 when last < first.
    double Run(double offset, std::size_t first, std::size_t last) const;

    /// The log odds that one placement is right rather than another, per unit of the difference of their fits.
    double OddsScale() const noexcept { return FOddsScale; }
    /// The log odds a cue that matches well gains on its line: the least of the best quarter's.
    double WellMatched() const noexcept { return FWellMatched; }
    /// The time from each start to the next plus PriorMs, summed: where a split may lie, in milliseconds.
    double SlotTotal() const noexcept { return FSlotTotal; }

private:
    struct TRow {
        double Offset = 0;
        /// Sum[i]: the cues 0 .. i - 1 (each without the part an earlier cue hides, and no lower than a stray) with
        /// the gap after each; Gap[i]: the gap after cue i; Shown[i] and Hidden[i]: the fit of the part of cue i that
        /// no earlier cue hides, and of the part they do.
        std::vector<double> Sum;
        std::vector<double> Gap;
        std::vector<double> Shown;
        std::vector<double> Hidden;
    };
    TRow MakeRow(double offset) const;
    void SumRow(TRow& row) const;
    const TRow* Row(double offset) const noexcept;

    const TCueFit& FFit;
    std::span<const TCue> FCues;
    double FRate = 1;
    std::vector<TRow> FRows;
    double FOddsScale = 1;
    /// The fit of a stray: the log of StrayShare in units of fit.
    double FStrayFit = -1e300;
    double FWellMatched = 0;
    double FSlotTotal = 1;
};

/// The cues near a split placed as likely as not, as the chance of the place each was given.
struct TSplitDoubt {
    std::size_t Cue = 0;
    double Probability = 0;
};

/// Where two lines meet.
struct TSplitPlace {
    /// The last cue of the left line and the first of the right one; the cues between them go to the cut.
    std::size_t LeftLast = 0;
    std::size_t RightFirst = 0;
    /// A cut's start in old time: the film lacks the old time from CutAt on, as long as the two offsets differ.
    double CutAt = 0;
    /// The log odds of the split itself as placed, beside the fits of the two lines: the film's gap across it and the
    /// prior of where it lies (below 0: a split is one place among all a film's pauses). Below any number when the
    /// cues do not leave room for it.
    double Weight = 0;
    /// The cues whose place has a chance below DoubtBelow, in order.
    std::vector<TSplitDoubt> Doubts;
};

/// A split is as likely at any old time as at any other, so it lies between two cues as often as the time from one's
/// start to the next's, plus this many milliseconds: a split between two cues that start together is possible.
inline constexpr double PriorMs = 500;

/// A cue is named uncertain when the place it was given has a chance below this.
inline constexpr double DoubtBelow = 0.95;

/// Places the split between two neighbouring lines (the left one with the lower cues) by the whole neighbourhood at
/// both offsets: every way to share the cues near the split (and, where the right line has the lower offset, to send
/// some to the cut between them) is weighed by the fit of each cue on its line and of each gap between two cues of one
/// line, turned into odds, with a prior for a split in a longer time between two starts. A cut
/// leaves room for the cues it takes, and the film runs on across it, a gap like any other; a scene more lies within
/// the pause between the lines, whose silence falls partly before it and partly after it. The most likely way wins,
/// and its cues whose place has a chance below DoubtBelow are named. The lines as given when no way fits.
TSplitPlace PlaceSplit(const TLineFits& fits, const TCueLine& left, const TCueLine& right);

/// The Weight of the split between two lines as they meet now.
double SplitWeight(const TLineFits& fits, const TCueLine& left, const TCueLine& right);
