// The window's list of sync points: its rows, and how it is read into the core's points.
#include "textmodel/SyncPointList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"

namespace {

/// A SubRip list of four subtitles, the third starting with the second.
TSubList Film()
{
    TSubList subs;
    subs.Add(0, 0, "1");
    subs.Add(18000, 20000, "");
    subs.Add(0, 0, "Hello");
    subs.Add(0, 0, "");
    subs.Add(60000, 62000, "");
    subs.Add(60000, 61000, "");
    subs.Add(0, 0, "00:00:00,000 --> 00:00:01,000");
    subs.Add(120000, 125000, "");
    return subs;
}

/// The error that reading the list fails with, its message and its row.
std::pair<std::string, std::uint64_t> Failure(const TPointList& points, TFormat format)
{
    try {
        ReadSyncPoints(points, format);
    } catch (const TError& failure) {
        return {failure.what(), failure.Line().value_or(0)};
    }
    return {"no failure", 0};
}

TEST(SyncPointList, RowsOfSubtitlesAndOfValues)
{
    const TSubList subs = Film();
    EXPECT_EQ(PointOfRecord(subs, TFormat::SubRip, 4), (TPointEntry{60000, 4, "00:01:00,000", {}}));
    // A value takes the first subtitle that starts there; a plain line starting at 0 is none.
    EXPECT_EQ(PointOfValue(subs, TFormat::SubRip, {60000, 61000}, "note"),
              (TPointEntry{60000, 4, "00:01:01,000", "note"}));
    EXPECT_EQ(PointOfValue(subs, TFormat::SubRip, {0, 0}), (TPointEntry{0, std::nullopt, "00:00:00,000", {}}));
    // Numbers count the subtitles up to the row's, in one pass whatever the rows' order.
    const TPointList rows{PointOfRecord(subs, TFormat::SubRip, 7), PointOfValue(subs, TFormat::SubRip, {5, 5}),
                          PointOfRecord(subs, TFormat::SubRip, 1), PointOfRecord(subs, TFormat::SubRip, 5)};
    EXPECT_EQ(SubtitleNumbers(subs, TFormat::SubRip, rows), (std::vector<int>{4, 0, 1, 3}));
}

TEST(SyncPointList, RowsKeepTheOrderOfTheirOldValues)
{
    TPointList points;
    EXPECT_EQ(InsertPoint(points, {300, 3, "a", {}}), 0u);
    EXPECT_EQ(InsertPoint(points, {100, 1, "b", {}}), 0u);
    // One Old again goes after the rows that have it.
    EXPECT_EQ(InsertPoint(points, {300, 4, "c", {}}), 2u);
    EXPECT_EQ(InsertPoint(points, {200, 2, "d", {}}), 1u);
    EXPECT_EQ(RowOfRecord(points, 4), 3);
    EXPECT_EQ(RowOfRecord(points, 9), -1);
}

TEST(SyncPointList, EndsOfTheBoxesBecomeRowsOnceEach)
{
    const TSubList subs = Film();
    // The last end comes first by its start; one subtitle as both ends is one row, with the first end's value.
    EXPECT_EQ(PointsOfEnds(subs, TFormat::SubRip, {{7, "02:00:00,000"}, {1, "00:00:20,000"}}),
              (TPointList{{18000, 1, "00:00:20,000", {}}, {120000, 7, "02:00:00,000", {}}}));
    EXPECT_EQ(PointsOfEnds(subs, TFormat::SubRip, {{4, "1"}, {4, "2"}}), (TPointList{{60000, 4, "1", {}}}));
}

TEST(SyncPointList, ReadsTheNewValuesSortedByOld)
{
    const TPointList points{{18000, 1, "00:00:20,000", {}},
                            {120000, 7, "0:02:00", {}},
                            {60000, std::nullopt, " 00:01:02,500", {}}};
    EXPECT_EQ(ReadSyncPoints(points, TFormat::SubRip),
              (std::vector<TSyncPoint>{{18000, 20000}, {60000, 62500}, {120000, 120000}}));
    EXPECT_EQ(ReadSyncPoints({{10, 0, "$64", {}}}, TFormat::MicroDvd), (std::vector<TSyncPoint>{{10, 100}}));
}

TEST(SyncPointList, FailureNamesTheRow)
{
    const struct {
        const char* Name;
        TPointList Points;
        TFormat Format;
        std::string Message;
        std::uint64_t Row;
    } rows[] = {
        {"BadFrameNumber",
         {{10, 0, "100", {}}, {20, 1, "2oo", {}}},
         TFormat::MicroDvd,
         "'2oo' is not a valid integer value",
         2},
        {"EmptyNewValue", {{10, 0, "", {}}}, TFormat::MicroDvd, "'' is not a valid integer value", 1},
        {"BadTimeField", {{18000, 1, "00:00:2x,000", {}}}, TFormat::SubRip, "'2x' is not a valid integer value", 1},
        // The first bad row is named, though a later one is bad too.
        {"FirstOfTwoBad",
         {{10, 0, "x", {}}, {20, 1, "y", {}}},
         TFormat::MicroDvd,
         "'x' is not a valid integer value",
         1},
        {"SameOldValue",
         {{5, 0, "1", {}}, {10, 1, "100", {}}, {10, 2, "200", {}}},
         TFormat::MicroDvd,
         "the sync points 10=100 and 10=200 have the same old value",
         3},
        {"SamePointTwice",
         {{60000, 4, "00:01:00,000", {}}, {60000, 5, "00:01:00,000", {}}},
         TFormat::SubRip,
         "the sync point 00:01:00,000=00:01:00,000 is given twice",
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Failure(row.Points, row.Format), std::pair(row.Message, row.Row));
    }
}

} // namespace
