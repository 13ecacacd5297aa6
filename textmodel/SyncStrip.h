// The strip below the panes: a reference's speech (or cues) and the subtitles' cues before and after re-timing on one
// time axis, the span of it in view, and what the strip draws of that span at a width in pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/SubList.h"
#include "core/SyncPoints.h"

/// One cue on the axis, in milliseconds, and the record of the list it is.
struct TStripCue {
    double Start = 0;
    double End = 0;
    int Record = 0;
};

/// The three tracks, top to bottom.
enum class TStripTrack { Reference, Before, After };

/// A run of pixel columns from X0 up to X1 drawn at one level: the share of speech (or of cue) there, 0 to 1.
struct TStripBar {
    int X0 = 0;
    int X1 = 0;
    float Level = 1;
    bool operator==(const TStripBar&) const = default;
};

/// A labelled tick of the axis at column X.
struct TStripTick {
    int X = 0;
    std::string Text;
    bool operator==(const TStripTick&) const = default;
};

/// A sync point as the strip marks it: its old value on the track before, its new value on the track after and the
/// axis, both as columns (which may lie outside the width).
struct TStripMark {
    int OldX = 0;
    int NewX = 0;
    bool operator==(const TStripMark&) const = default;
};

/// The shortest span the strip shows, and the span it starts with.
inline constexpr double StripMinSpanMs = 4000;
inline constexpr double StripStartSpanMs = 60000;

/// What the strip shows. The axis runs from 0 to the end of whatever lies furthest on it; the span in view is kept
/// on the axis and no shorter than StripMinSpanMs, unless the axis is.
class TSyncStrip {
public:
    /// The reference: how sure it is of speech (or of a cue) in each 10 ms from 0 on, 0 to 1.
    void SetReference(std::vector<float> weights);
    /// The cues of a track below the reference, in any order.
    void SetCues(TStripTrack track, std::vector<TStripCue> cues);
    /// The sync points in milliseconds, old to new.
    void SetPoints(std::vector<std::pair<double, double>> points);
    /// The subtitle at the caret, drawn apart; none for a line of no subtitle.
    void SetCurrent(std::optional<int> record) { FCurrent = record; }
    std::optional<int> Current() const noexcept { return FCurrent; }

    /// The end of the axis: the reference's or the furthest cue end, whichever lies later; at least a second.
    double LengthMs() const noexcept { return FLength; }
    double ViewFromMs() const noexcept { return FFrom; }
    double ViewSpanMs() const noexcept { return FSpan; }
    /// Shows span milliseconds from fromMs, as far as the axis allows.
    void View(double fromMs, double spanMs);
    /// Makes the span factor times as long, the time atMs staying where it is on the screen: 0.5 zooms in.
    void Zoom(double factor, double atMs);
    /// Moves the span by ms, later for ms above 0.
    void Scroll(double ms);
    /// Brings fromMs to toMs into view, centred on it when any of it lies outside; a span longer than the view is
    /// shown from its start.
    void Follow(double fromMs, double toMs);

    /// The column of a time at a width in pixels, and the time of a column's left edge.
    double XOf(double ms, int width) const noexcept;
    double MsAt(double x, int width) const noexcept;

    /// What a track draws at a width: the reference the mean of its weights in each column, a cue track its cues,
    /// each at least one column wide and joined where they meet. Only what lies in view, in order of X0.
    std::vector<TStripBar> Bars(TStripTrack track, int width) const;
    /// The current subtitle's cue on a track, when it has one there and it lies in view.
    std::optional<TStripBar> CurrentBar(TStripTrack track, int width) const;
    /// The axis's ticks in view, at the first of 1 s, 2 s, 5 s, 10 s, 15 s, 30 s, 1, 2, 5, 10, 15 and 30 minutes and an
    /// hour whose ticks lie at least minGap columns apart, each named "H:MM:SS".
    std::vector<TStripTick> Ticks(int width, int minGap) const;
    /// The sync points whose mark crosses the view.
    std::vector<TStripMark> Marks(int width) const;
    /// The record of the cue of a track under column x, within two columns of it; the nearest when several are.
    std::optional<int> RecordAt(TStripTrack track, double x, int width) const;
    /// The cue of a record on a track, when it has one there.
    std::optional<TStripCue> CueOf(TStripTrack track, int record) const;

private:
    /// The end of the axis found again, and the span kept on it.
    void Measure();
    /// The span kept on the axis.
    void Clamp();

    // The reference's weights summed: Sums[i] is the sum of the first i weights.
    std::vector<double> FSums;
    std::vector<TStripCue> FCues[2];
    std::vector<std::pair<double, double>> FPoints;
    std::optional<int> FCurrent;
    double FLength = 1000;
    double FFrom = 0;
    double FSpan = StripStartSpanMs;
};

/// The cues of the list's re-timed records on the axis, in milliseconds: as they are, or as retimer maps them when
/// given. MicroDVD frames are placed at framesPerSecond (a SubRip list ignores it). A value the rule cannot map (a zero
/// width) fails as it does.
std::vector<TStripCue> StripCues(const TSubList& subs, TFormat format, double framesPerSecond,
                                 const TSyncRetimer* retimer = nullptr);

/// "H:MM:SS" of a time in milliseconds, the seconds cut: 3723999 -> "1:02:03".
std::string StripClock(double ms);
