// "Shift by..." and "Change frame rate...": what they read, and the sync points they fill the list with.
#include "textmodel/RetimeModes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(RetimeModes, ReadsAShiftWithOneSign)
{
    const struct {
        TFormat Format;
        const char* Text;
        std::int64_t Shift;
    } rows[] = {
        {TFormat::SubRip, "+00:00:02,500", 2500},
        {TFormat::SubRip, "-00:00:01,000", -1000},
        {TFormat::SubRip, "00:01:00,000", 60000},
        // The structure of a time code is read as in the boxes.
        {TFormat::SubRip, "-0:00:01.500", -1500},
        {TFormat::MicroDvd, "-25", -25},
        {TFormat::MicroDvd, "+$10", 16},
        {TFormat::MicroDvd, "2147483647", 2147483647},
        {TFormat::MicroDvd, "-2147483647", -2147483647},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(ReadShift(row.Format, row.Text), row.Shift);
    }
}

TEST(RetimeModes, RejectsAShiftAsTheBoxesDo)
{
    const struct {
        TFormat Format;
        const char* Text;
        const char* Message;
    } rows[] = {
        {TFormat::MicroDvd, "", "'' is not a valid integer value"},
        {TFormat::MicroDvd, "+", "'' is not a valid integer value"},
        {TFormat::MicroDvd, "+-25", "'-25' is not a valid integer value"},
        {TFormat::MicroDvd, "2.5", "'2.5' is not a valid integer value"},
        {TFormat::SubRip, "+2,5", "'2,' is not a valid integer value"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_THAT([&] { ReadShift(row.Format, row.Text); }, ThrowsMessage<TError>(StrEq(row.Message)));
    }
}

TEST(RetimeModes, ShiftIsOnePointAtTheSmallestStart)
{
    TSubList subs;
    subs.Add(0, 0, "1");
    subs.Add(120000, 121000, "");
    subs.Add(0, 0, "2");
    subs.Add(18000, 20000, "");
    EXPECT_EQ(ShiftPoint(subs, TFormat::SubRip, -10000), (TPointEntry{18000, 3, "00:00:08,000", {}}));
    // Where the smallest start would leave 32 bits, the value 0 takes its place; the shift is the same.
    TSubList frames;
    frames.Add(18000, 18100, "a");
    EXPECT_EQ(ShiftPoint(frames, TFormat::MicroDvd, 2147483647 - 17999),
              (TPointEntry{0, std::nullopt, "2147465648", {}}));
    EXPECT_EQ(ShiftPoint(TSubList(), TFormat::MicroDvd, 25), (TPointEntry{0, std::nullopt, "25", {}}));
    // A time code has two digits of hours: a start shifted to 100 hours is typed as 0 shifted instead.
    EXPECT_EQ(ShiftPoint(subs, TFormat::SubRip, 359982000), (TPointEntry{0, std::nullopt, "99:59:42,000", {}}));
    EXPECT_THAT([&] { ShiftPoint(subs, TFormat::MicroDvd, 2147483648); },
                ThrowsMessage<TError>(StrEq("A shift of 2147483648 frames goes beyond the values a file can hold")));
    EXPECT_THAT([&] { ShiftPoint(subs, TFormat::SubRip, 360000000); },
                ThrowsMessage<TError>(StrEq("The sync point 00:00:00,000=100:00:00,000 has a time of 100 hours or "
                                            "more, which a time code cannot be typed with")));
}

TEST(RetimeModes, RatesReadAsTheBatchToolReadsThem)
{
    const TRateChange pal = ReadRateChange(" 25 ", "23.976");
    EXPECT_EQ(pal.From, (TRateFraction{25, 1}));
    EXPECT_EQ(pal.To, (TRateFraction{24000, 1001}));
    EXPECT_EQ(pal.Factor.Num, 1001);
    EXPECT_EQ(pal.Factor.Den, 960);
    EXPECT_EQ(RateChangeSentence(" 25 ", "23.976"), "The file was timed for 25 fps; the video runs at 23.976 fps");
    EXPECT_THAT([] { ReadRateChange("25", "25 fps"); },
                ThrowsMessage<TError>(StrEq("'25 fps' is not a frame rate such as 23.976, 25 or 24000/1001")));
    EXPECT_THAT([] { ReadRateChange("", "x"); },
                ThrowsMessage<TError>(StrEq("'' is not a frame rate such as 23.976, 25 or 24000/1001")));
    EXPECT_THAT([] { ReadRateChange("2147483647", "2/3"); },
                ThrowsMessage<TError>(StrEq("The change from 2147483647 to 2/3 fps gives a factor whose terms do not "
                                            "fit in 32 bits")));
}

TEST(RetimeModes, RateChangeIsTheBatchToolsTwoPoints)
{
    TSubList subs;
    subs.Add(0, 0, "1");
    subs.Add(960, 2000, "");
    const TRateChange rates = ReadRateChange("25", "23.976");
    // Times are multiplied by 1001 / 960; the point at 960 is the subtitle that starts there.
    EXPECT_EQ(RatePoints(subs, TFormat::SubRip, rates, "n"),
              (TPointList{{0, std::nullopt, "00:00:00,000", "n"}, {960, 1, "00:00:01,001", "n"}}));
    // Frame numbers the other way: by 960 / 1001.
    EXPECT_EQ(RatePoints(TSubList(), TFormat::MicroDvd, rates, ""),
              (TPointList{{0, std::nullopt, "0", ""}, {1001, std::nullopt, "960", ""}}));
    // Terms that large are frame numbers still, but no time code.
    const TRateChange odd = ReadRateChange("2000000000", "1999999999");
    EXPECT_EQ(RatePoints(TSubList(), TFormat::MicroDvd, odd, "").back(),
              (TPointEntry{2000000000, std::nullopt, "1999999999", ""}));
    EXPECT_THAT([&] { RatePoints(TSubList(), TFormat::SubRip, odd, ""); },
                ThrowsMessage<TError>(StrEq("The sync point 555:33:19,999=555:33:20,000 has a time of 100 hours or "
                                            "more, which a time code cannot be typed with")));
}

} // namespace
