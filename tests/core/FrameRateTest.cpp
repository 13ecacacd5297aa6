/*
 * Checks how frame rates are named, read, written and changed, mostly through tables of exact
 * expectations. Text is read into a fraction of whole numbers, so those results compare without a
 * tolerance; one comes in only where a factor is matched to a pair of rates or a rounded decimal
 * to its fraction. The header tests build their input through ReadFrameRate, so a fault in reading
 * shows up there as well.
 */
#include "core/FrameRate.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"

namespace {

struct TPairRow {
    const char* Name;
    // Decides the direction of the pair: going from 23.976 to 25 fps multiplies SubRip times by
    // 960 / 1001 but MicroDVD frame numbers by 1001 / 960.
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
    // Both branches compare the optional itself, so a missing pair fails the test instead of being
    // dereferenced.
    if (row.Pair)
        EXPECT_EQ(pair, std::string(row.Pair));
    else
        EXPECT_EQ(pair, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(FrameRate, FrameRatePairTable, testing::ValuesIn(pairRows), TCaseName());

struct TRateRow {
    const char* Name;
    const char* Text;
    // std::nullopt where the text must be refused rather than read in part.
    std::optional<TRateFraction> Rate;
};

void PrintTo(const TRateRow& row, std::ostream* os)
{
    *os << RowText(row.Text);
}

class FrameRateText : public testing::TestWithParam<TRateRow> {};

TEST_P(FrameRateText, ReadsAsTheExactRate)
{
    EXPECT_EQ(ReadFrameRate(GetParam().Text), GetParam().Rate);
}

// The usual NTSC decimals stand for their exact fractions: 23.976 gives 24000 / 1001, not 2997 /
// 125. A decimal that is not one of them is taken by its digits, so 23.97 gives 2397 / 100. A
// whole number of 18 digits is still read, the one with 19 is refused.
INSTANTIATE_TEST_SUITE_P(FrameRate, FrameRateText,
                         testing::ValuesIn(std::vector<TRateRow>{
                             {"NtscDecimal", "23.976", TRateFraction{24000, 1001}},
                             {"NtscDecimalMoreZeros", "29.9700", TRateFraction{30000, 1001}},
                             {"NtscFraction", "60000/1001", TRateFraction{60000, 1001}},
                             {"Whole", "25", TRateFraction{25, 1}},
                             {"WholeWithZeroDecimals", "25.0", TRateFraction{25, 1}},
                             {"OtherDecimalTakenExactly", "23.97", TRateFraction{2397, 100}},
                             {"FractionInLowestTerms", "50/2", TRateFraction{25, 1}},
                             {"BelowOne", "0.5", TRateFraction{1, 2}},
                             {"EighteenDigits", "999999999999999999", TRateFraction{999999999999999999, 1}},
                             {"Empty", "", std::nullopt},
                             {"Zero", "0", std::nullopt},
                             {"PointWithoutDecimals", "25.", std::nullopt},
                             {"PointFirst", ".5", std::nullopt},
                             {"Signed", "+25", std::nullopt},
                             {"ZeroDenominator", "25/0", std::nullopt},
                             {"DecimalFraction", "23.976/1", std::nullopt},
                             {"NineteenDigits", "1234567890123456789", std::nullopt},
                             {"Blank", "25 ", std::nullopt},
                         }),
                         TCaseName());

// The text of a rate reads back as that very rate wherever a decimal can say it.
TEST(WrittenFrameRate, ReadsBackAsTheRate)
{
    const struct {
        TRateFraction Rate;
        const char* Text;
        // False where the decimals are rounded: 1 / 3 is written 0.333, which as a decimal means
        // 333 / 1000.
        bool ReadsBack;
    } rows[] = {
        {{24000, 1001}, "23.976", true},
        {{30000, 1001}, "29.97", true},
        {{25, 1}, "25", true},
        {{1199, 50}, "23.98", true},
        {{1, 8}, "0.125", true},
        {{1, 3}, "0.333", false},
        {{2, 3}, "0.667", false},
        {{1999999, 1000000}, "1.999999", true},
        // Rounded to three decimals, a rate just below a whole one carries into it.
        {{99999, 100001}, "1.000", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        // The leading :: picks the function under test; without it the name would find the fixture
        // class FrameRateText of this namespace.
        EXPECT_EQ(::FrameRateText(row.Rate), row.Text);
        if (row.ReadsBack) {
            EXPECT_EQ(ReadFrameRate(row.Text), row.Rate);
        }
    }
}

struct THeaderRow {
    const char* Name;
    const char* From;
    const char* To;
    const char* Header;
    const char* Written;
    // The two flags are separate answers. Both are false when the header names neither rate, and
    // NamesNew alone is true when it holds the new rate already and nothing has to be rewritten.
    bool Changed;
    bool NamesNew;
};

void PrintTo(const THeaderRow& row, std::ostream* os)
{
    *os << RowText(row.Header) << " from " << row.From << " to " << row.To;
}

class ChangeHeaderRateTable : public testing::TestWithParam<THeaderRow> {};

TEST_P(ChangeHeaderRateTable, NamesTheNewRateInTheHeadersForm)
{
    const THeaderRow& row = GetParam();
    // Both results are dereferenced unchecked, so From and To of a row must be rates that
    // ReadFrameRate accepts.
    const TRateChange change{*ReadFrameRate(row.From), *ReadFrameRate(row.To), {}};
    const THeaderRate header = ChangeHeaderRate(row.Header, change);
    EXPECT_EQ(header.Line, row.Written);
    EXPECT_EQ(header.Changed, row.Changed);
    EXPECT_EQ(header.NamesNew, row.NamesNew);
}

// The header is matched by the rate it names, not by its spelling: 23.9760 matches 23.976, whereas
// 23.98 is a different rate and stays. The new rate takes over the header's comma, so 25,0 becomes
// 29,97. When nothing is changed, the line comes back as it was given.
INSTANTIATE_TEST_SUITE_P(FrameRate, ChangeHeaderRateTable,
                         testing::ValuesIn(std::vector<THeaderRow>{
                             {"Whole", "25", "23.976", "{1}{1}25", "{1}{1}23.976", true, false},
                             {"WholeWithAZero", "25", "23.976", "{1}{1}25.0", "{1}{1}23.976", true, false},
                             {"NtscDecimalToWhole", "23.976", "25", "{1}{1}23.976", "{1}{1}25", true, false},
                             {"FractionNamesTheSameRate", "24000/1001", "25", "{1}{1}23.976", "{1}{1}25", true, false},
                             {"MoreZerosNameTheSameRate", "23.976", "24", "{1}{1}23.9760", "{1}{1}24", true, false},
                             {"CommaStaysAComma", "25", "29.97", "{1}{1}25,0", "{1}{1}29,97", true, false},
                             {"OtherRateTakenExactly", "29.97", "23.98", "{1}{1}29,97", "{1}{1}23,98", true, false},
                             {"NamesTheNewRateAlready", "25", "23.976", "{1}{1}23.976", "{1}{1}23.976", false, true},
                             {"NamesNeither", "25", "23.976", "{1}{1}30", "{1}{1}30", false, false},
                             {"CloseIsNotTheSame", "23.976", "25", "{1}{1}23.98", "{1}{1}23.98", false, false},
                             {"ZeroNamesNoRate", "25", "24", "{1}{1}0", "{1}{1}0", false, false},
                         }),
                         TCaseName());

TEST(RateChangeFactor, IsFromOverToWhileItFits32Bits)
{
    // 25 / (24000 / 1001) is 25025 / 24000, and dividing both by 25 gives 1001 / 960.
    const auto factor = RateChangeFactor({25, 1}, {24000, 1001});
    ASSERT_TRUE(factor);
    EXPECT_EQ(factor->Num, 1001);
    EXPECT_EQ(factor->Den, 960);
    // Here the denominator would be 2147483647 * 2147483646; in the next case the numerator
    // 12345678901 shares no factor with 25. Neither fits 32 bits even in lowest terms, so no
    // factor is given.
    EXPECT_FALSE(RateChangeFactor({1, 2147483647}, {2147483646, 1}));
    EXPECT_FALSE(RateChangeFactor({12345678901, 1}, {25, 1}));
}

TEST(StandardFrameRates, MeanTheNtscFractions)
{
    for (const TFrameRate& rate : StandardFrameRates()) {
        SCOPED_TRACE(rate.Text);
        // The text is the rate to three decimals at most: 24000 / 1001 = 23.976...
        EXPECT_NEAR(std::stod(rate.Text), double(rate.Num) / rate.Den, 0.0005);
    }
}

} // namespace
