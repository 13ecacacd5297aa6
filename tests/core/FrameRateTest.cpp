#include "core/FrameRate.h"

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"

namespace {

struct TPairRow {
    const char* Name;
    TFormat Format;
    double Factor;
    const char* Pair; // nullptr: no pair
};

const TPairRow pairRows[] = {
    {"SubRipTimesShrink", TFormat::SubRip, 960.0 / 1001, "23.976 → 25 fps"},
    {"MicroDvdFramesGrow", TFormat::MicroDvd, 1001.0 / 960, "23.976 → 25 fps"},
    {"TheOtherWay", TFormat::SubRip, 1001.0 / 960, "25 → 23.976 fps"},
    {"JustWithinTolerance", TFormat::SubRip, 25.0 / 24 * 0.999501, "25 → 24 fps"},
    {"JustBeyondTolerance", TFormat::SubRip, 25.0 / 24 * 0.999499, nullptr},
    // 25 -> 23.976 lies 0.1 % above 25 -> 24: past the middle the other pair is the one within tolerance.
    {"PastTheMiddleTheNextPair", TFormat::SubRip, 25.0 / 24 * 1.000501, "25 → 23.976 fps"},
    {"BeforeTheMiddleTheFirstPair", TFormat::SubRip, 25.0 / 24 * 1.000499, "25 → 24 fps"},
    // 25 -> 50, 30 -> 60 and 29.97 -> 59.94 share one ratio: the first stands for them.
    {"SharedRatioGivesTheFirst", TFormat::MicroDvd, 2, "25 → 50 fps"},
    {"SharedRatioExactFractions", TFormat::SubRip, 0.8, "23.976 → 29.97 fps"},
    {"ThousandOneIsTheNtscStep", TFormat::SubRip, 1.001, "24 → 23.976 fps"},
    {"UnchangedRateIsNoPair", TFormat::SubRip, 1, nullptr},
    {"StretchOfNoRate", TFormat::SubRip, 1.039913, nullptr},
    {"NegativeFactor", TFormat::SubRip, -960.0 / 1001, nullptr},
};

void PrintTo(const TPairRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " factor " << testing::PrintToString(row.Factor);
}

class FrameRatePairTable : public testing::TestWithParam<TPairRow> {};

TEST_P(FrameRatePairTable, NamesThePair)
{
    const TPairRow& row = GetParam();
    const std::optional<std::string> pair = FrameRatePair(row.Factor, row.Format);
    if (row.Pair)
        EXPECT_EQ(pair, std::string(row.Pair));
    else
        EXPECT_EQ(pair, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(FrameRate, FrameRatePairTable, testing::ValuesIn(pairRows), TCaseName());

TEST(StandardFrameRates, MeanTheNtscFractions)
{
    for (const TFrameRate& rate : StandardFrameRates()) {
        SCOPED_TRACE(rate.Text);
        // The text is the rate to three decimals at most: 24000 / 1001 = 23.976...
        EXPECT_NEAR(std::stod(rate.Text), double(rate.Num) / rate.Den, 0.0005);
    }
}

} // namespace
