// The strip below the panes: its span in view, and what it draws of it.
#include "textmodel/SyncStrip.h"

#include <gtest/gtest.h>

namespace {

/// A strip of a reference of 100 s with speech from 10 s to 12 s and half-sure speech from 20 s to 21 s.
TSyncStrip SpeechStrip()
{
    std::vector<float> weights(10000, 0.0f);
    for (std::size_t i = 1000; i < 1200; ++i)
        weights[i] = 1.0f;
    for (std::size_t i = 2000; i < 2100; ++i)
        weights[i] = 0.5f;
    TSyncStrip strip;
    strip.SetReference(std::move(weights));
    return strip;
}

} // namespace

TEST(SyncStrip, TheSpanStaysOnTheAxis)
{
    TSyncStrip strip = SpeechStrip();
    EXPECT_EQ(strip.LengthMs(), 100000);
    // It starts with a minute from 0.
    EXPECT_EQ(strip.ViewFromMs(), 0);
    EXPECT_EQ(strip.ViewSpanMs(), StripStartSpanMs);
    strip.Scroll(-5000);
    EXPECT_EQ(strip.ViewFromMs(), 0);
    strip.Scroll(90000);
    EXPECT_EQ(strip.ViewFromMs(), 40000);
    // Zoomed out beyond the axis it shows the whole; zoomed in, no less than the shortest span.
    strip.Zoom(10, 50000);
    EXPECT_EQ(strip.ViewFromMs(), 0);
    EXPECT_EQ(strip.ViewSpanMs(), 100000);
    strip.Zoom(0.001, 50000);
    EXPECT_EQ(strip.ViewSpanMs(), StripMinSpanMs);
    EXPECT_EQ(strip.ViewFromMs(), 48000);
    // A cue beyond the reference lengthens the axis.
    strip.SetCues(TStripTrack::After, {{150000, 152000, 7}});
    EXPECT_EQ(strip.LengthMs(), 152000);
    // An axis shorter than the shortest span is shown whole.
    TSyncStrip brief;
    brief.SetCues(TStripTrack::Before, {{0, 1500, 0}});
    EXPECT_EQ(brief.ViewSpanMs(), 1500);
    EXPECT_EQ(brief.ViewFromMs(), 0);
}

TEST(SyncStrip, ZoomKeepsTheTimeUnderThePointer)
{
    TSyncStrip strip = SpeechStrip();
    strip.View(20000, 40000);
    const int width = 800;
    const double at = strip.MsAt(200, width);
    EXPECT_EQ(at, 30000);
    strip.Zoom(0.5, at);
    EXPECT_EQ(strip.ViewSpanMs(), 20000);
    EXPECT_DOUBLE_EQ(strip.XOf(at, width), 200);
}

TEST(SyncStrip, TheViewFollowsTheCaretsCue)
{
    TSyncStrip strip = SpeechStrip();
    strip.View(0, 20000);
    // In view: nothing moves.
    strip.Follow(5000, 6000);
    EXPECT_EQ(strip.ViewFromMs(), 0);
    // Out of view, or half out: centred on it.
    strip.Follow(50000, 52000);
    EXPECT_EQ(strip.ViewFromMs(), 41000);
    strip.Follow(50000, 62000);
    EXPECT_EQ(strip.ViewFromMs(), 46000);
    // Longer than the view: from its start. Near the end of the axis: as far as the axis goes.
    strip.Follow(10000, 40000);
    EXPECT_EQ(strip.ViewFromMs(), 10000);
    strip.Follow(99000, 99500);
    EXPECT_EQ(strip.ViewFromMs(), 80000);
}

TEST(SyncStrip, TheReferenceDrawsItsMeanInEachColumn)
{
    TSyncStrip strip = SpeechStrip();
    // 100 ms a column: the speech from 10 s fills columns 100 to 120, the half-sure speech from 20 s is drawn half.
    strip.View(0, 100000);
    EXPECT_EQ(strip.Bars(TStripTrack::Reference, 1000), (std::vector<TStripBar>{{100, 120, 1.0f}, {200, 210, 0.5f}}));
    // 10 s a column: the 2 s of speech are a fifth of column 1, the half-sure second a twentieth of column 2.
    EXPECT_EQ(strip.Bars(TStripTrack::Reference, 10), (std::vector<TStripBar>{{1, 2, 0.203125f}, {2, 3, 0.046875f}}));
    // Zoomed in, a 10 ms weight covers several columns, and only the columns in view are drawn.
    strip.View(11990, 4000);
    EXPECT_EQ(strip.Bars(TStripTrack::Reference, 400), (std::vector<TStripBar>{{0, 1, 1.0f}}));
    EXPECT_EQ(strip.Bars(TStripTrack::Reference, 0), std::vector<TStripBar>{});
}

TEST(SyncStrip, CuesAreAtLeastAColumnAndJoinWhereTheyMeet)
{
    TSyncStrip strip = SpeechStrip();
    // Given out of order: a cue of 20 ms, two that touch, one that overlaps them, one partly in view, one beyond.
    strip.SetCues(TStripTrack::Before, {{30000, 31000, 9},
                                        {10000, 10020, 2},
                                        {20000, 21000, 4},
                                        {21000, 22000, 5},
                                        {21500, 25000, 6},
                                        {-1000, 1000, 1},
                                        {70000, 71000, 11}});
    strip.View(0, 60000);
    EXPECT_EQ(strip.Bars(TStripTrack::Before, 600),
              (std::vector<TStripBar>{{0, 10, 1}, {100, 101, 1}, {200, 250, 1}, {300, 310, 1}}));
    // The other track is empty.
    EXPECT_EQ(strip.Bars(TStripTrack::After, 600), std::vector<TStripBar>{});
    // The cue under the pointer, within two columns of it; the nearest wins.
    EXPECT_EQ(strip.RecordAt(TStripTrack::Before, 100.5, 600), 2);
    EXPECT_EQ(strip.RecordAt(TStripTrack::Before, 102.5, 600), 2);
    EXPECT_EQ(strip.RecordAt(TStripTrack::Before, 103.5, 600), std::nullopt);
    EXPECT_EQ(strip.RecordAt(TStripTrack::Before, 309.5, 600), 9);
    EXPECT_EQ(strip.RecordAt(TStripTrack::Reference, 100.5, 600), std::nullopt);
    // The caret's subtitle, where it has a cue in view.
    strip.SetCurrent(9);
    EXPECT_EQ(strip.CurrentBar(TStripTrack::Before, 600), (TStripBar{300, 310, 1}));
    EXPECT_EQ(strip.CurrentBar(TStripTrack::After, 600), std::nullopt);
    strip.SetCurrent(11);
    EXPECT_EQ(strip.CurrentBar(TStripTrack::Before, 600), std::nullopt);
}

TEST(SyncStrip, TicksAreNamedAndSpacedByTheZoom)
{
    TSyncStrip strip;
    strip.SetCues(TStripTrack::Before, {{0, 7200000, 0}});
    // A minute over 600 columns: a tick every 10 s is 100 columns apart, the first that keeps 80.
    strip.View(3595000, 60000);
    EXPECT_EQ(strip.Ticks(600, 80), (std::vector<TStripTick>{{50, "1:00:00"},
                                                             {150, "1:00:10"},
                                                             {250, "1:00:20"},
                                                             {350, "1:00:30"},
                                                             {450, "1:00:40"},
                                                             {550, "1:00:50"}}));
    // Two hours over 600 columns: a tick every half hour is 150 apart.
    strip.View(0, 7200000);
    EXPECT_EQ(strip.Ticks(600, 80).size(), 5u);
    EXPECT_EQ(strip.Ticks(600, 80)[1], (TStripTick{150, "0:30:00"}));
    // Too narrow for even an hour's ticks: an hour apart all the same.
    EXPECT_EQ(strip.Ticks(60, 80).size(), 3u);
    EXPECT_EQ(StripClock(3723999), "1:02:03");
    EXPECT_EQ(StripClock(-5), "0:00:00");
}

TEST(SyncStrip, PointsAreMarkedWhereTheirLineCrossesTheView)
{
    TSyncStrip strip = SpeechStrip();
    strip.SetPoints({{5000, 7000}, {30000, 25000}, {80000, 80000}, {95000, 40000}});
    strip.View(0, 60000);
    // OLD on the track before, NEW on the track after; a point whose line runs into the view from outside counts.
    EXPECT_EQ(strip.Marks(600), (std::vector<TStripMark>{{50, 70}, {300, 250}, {950, 400}}));
}

TEST(SyncStrip, CuesOfTheListBeforeAndAfterTheRule)
{
    // A MicroDVD list at 25 fps: the header and a blank line are kept lines and no cues.
    TSubList subs;
    subs.AddKept("{1}{1}25");
    subs.Add(250, 300, "a");
    subs.AddKept("");
    subs.Add(500, 450, "b");
    EXPECT_EQ(StripCues(subs, TFormat::MicroDvd, 25).size(), 2u);
    EXPECT_EQ(StripCues(subs, TFormat::MicroDvd, 25)[0].Start, 10000);
    EXPECT_EQ(StripCues(subs, TFormat::MicroDvd, 25)[0].End, 12000);
    // An end before its start is drawn at the start.
    EXPECT_EQ(StripCues(subs, TFormat::MicroDvd, 25)[1].End, 20000);
    EXPECT_EQ(StripCues(subs, TFormat::MicroDvd, 25)[1].Record, 3);
    // After the rule: 250 -> 275, 500 -> 525 by the two points, each value by its pair.
    const TSyncRetimer rule(std::vector<TSyncPoint>{{250, 275}, {500, 525}});
    const std::vector<TStripCue> after = StripCues(subs, TFormat::MicroDvd, 25, &rule);
    EXPECT_EQ(after[0].Start, 11000);
    EXPECT_EQ(after[0].End, 13000);
    EXPECT_EQ(after[1].Start, 21000);
    // SubRip plain lines are no cues; times stay milliseconds whatever the rate.
    TSubList srt;
    srt.Add(0, 0, "1");
    srt.Add(18000, 20000, "");
    EXPECT_EQ(StripCues(srt, TFormat::SubRip, 25).size(), 1u);
    EXPECT_EQ(StripCues(srt, TFormat::SubRip, 25)[0].Start, 18000);
}
