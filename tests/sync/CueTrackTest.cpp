/*
 * Checks how cues become a track of 10 ms bins and how sorting keeps their input positions.
 */
#include "sync/CueTrack.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Bin 0 of the second track is 0.9: its cues cover 0 to 4 and 5 to 10 ms.
TEST(CueTrack, BinsHoldTheShareThatCuesCover)
{
    EXPECT_EQ(TrackOfCues(std::vector<TCue>{{0, 25}}).Weights, (std::vector<float>{1, 1, 0.5f}));
    // Overlapping cues count once; a cue that ends before it starts, and time below 0, cover nothing.
    EXPECT_EQ(TrackOfCues(std::vector<TCue>{{15, 30}, {5, 20}, {50, 40}, {-30, 4}}).Weights,
              (std::vector<float>{0.9f, 1, 1}));
    EXPECT_TRUE(TrackOfCues({}).Weights.empty());
}

TEST(CueTrack, NothingBeyondTheLongestTrack)
{
    const TTrack track = TrackOfCues(std::vector<TCue>{{MaxTrackMs - 5, MaxTrackMs + 1000000}});
    EXPECT_EQ(track.LengthMs(), MaxTrackMs);
    EXPECT_EQ(track.Weights.back(), 0.5f);
}

TEST(CueTrack, SortKeepsWhereEachCueCameFrom)
{
    const std::vector<TCue> cues{{300, 400}, {100, 900}, {100, 200}};
    const TSortedCues sorted = SortCues(cues);
    // Equal starts are ordered by their ends, 200 before 900, so input cue 2 leads.
    EXPECT_EQ(sorted.Index, (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(sorted.Cues[0].End, 200);
}

} // namespace
