#include "core/Extended.h"

#include <bit>
#include <random>

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"
#include "tests/core/NativeExtended.h"

namespace {

struct TQuotientRow {
    const char* Name;
    std::int32_t Dividend;
    std::int32_t Divisor;
    double Quotient;
};

// Quotients that the two roundings decide; these hold on every platform, whatever its long double.
const TQuotientRow quotientRows[] = {
    // Rounding once, straight to a double, would give 0x1.f3b7abf598399p-6.
    {"SecondRoundingMeetsTie", 50039, 1640605, 0x1.f3b7abf59839ap-6},
    {"SecondRoundingMeetsTieDown", 37085, 1894087, 0x1.40c9c35847a4ap-6},
    {"SecondRoundingMeetsTieLarge", 35818, 8519, 0x1.0d16447479c3cp+2},
    // The 64 bits end exactly on a half but the remainder is not 0, so they round up, away from the double's tie.
    {"RemainderBreaksTie", 1, 251682404, 0x1.110a5ae71ae8bp-28},
    {"RemainderBreaksTieNegative", -1, 251682404, -0x1.110a5ae71ae8bp-28},
    {"RemainderBreaksTieNegativeDivisor", 1, -686456898, -0x1.906e11bce6f27p-30},
    {"RemainderBreaksTieSmall", 1816, 1743345439, 0x1.179f62dab8031p-20},
    {"SmallestDivisor", -2147483647 - 1, -2147483647 - 1, 1.0},
    {"LargestQuotient", -2147483647 - 1, -1, 2147483648.0},
};

void PrintTo(const TQuotientRow& row, std::ostream* os)
{
    *os << row.Dividend << " / " << row.Divisor;
}

class ExtendedQuotientOf : public testing::TestWithParam<TQuotientRow> {};

TEST_P(ExtendedQuotientOf, RoundsTwice)
{
    EXPECT_EQ(ExtendedQuotient(GetParam().Dividend, GetParam().Divisor), GetParam().Quotient);
}

INSTANTIATE_TEST_SUITE_P(Extended, ExtendedQuotientOf, testing::ValuesIn(quotientRows), TCaseName());

struct TMulAddRow {
    const char* Name;
    std::int32_t Factor, Dividend, Divisor, Addend;
    double Sum;
};

const TMulAddRow mulAddRows[] = {
    // The exact sum is 2.5; the product of the stored sixth, kept at 64 bits, leaves it just above.
    {"ProductKeptAt64Bits", -45, 1, 6, 10, 2.5000000000000004},
    // Rounding the exact sum once, straight to a double, would give the neighbour.
    {"SumRoundsTwice", 763336, 593, 661, 898052, 0x1.8270c3df77ac6p+20},
    {"SumRoundsTwiceDown", -92099, 567, 498, 889617, 0x1.7f2ea9721ed7ep+19},
    {"CancellationIsPlusZero", -10, 1, 1, 10, 0.0},
    {"ZeroQuotientGivesAddend", 7, 0, -5, -3, -3.0},
};

void PrintTo(const TMulAddRow& row, std::ostream* os)
{
    *os << row.Factor << " * " << row.Dividend << " / " << row.Divisor << " + " << row.Addend;
}

class ExtendedMulAddOf : public testing::TestWithParam<TMulAddRow> {};

TEST_P(ExtendedMulAddOf, RoundsAt64BitsThenToDouble)
{
    const TMulAddRow& row = GetParam();
    double sum = ExtendedMulAdd(row.Factor, ExtendedQuotient(row.Dividend, row.Divisor), row.Addend);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(sum), std::bit_cast<std::uint64_t>(row.Sum)) << sum;
}

INSTANTIATE_TEST_SUITE_P(Extended, ExtendedMulAddOf, testing::ValuesIn(mulAddRows), TCaseName());

// Compares every step with the native 64-bit-significand arithmetic and reports the first few mismatches.
class NativeComparison : public testing::Test {
protected:
    void SetUp() override
    {
        if (!nativeExtendedAvailable)
            GTEST_SKIP() << "long double has no 64-bit significand here";
    }

    void Check(std::int32_t offset, std::int32_t width, std::int32_t span, std::int32_t first)
    {
        if (width == 0)
            return;
        ++FChecked;
        double mapped = ExtendedMulAdd(span, ExtendedQuotient(offset, width), first);
        double native = NativeMap(offset, width, span, first);
        std::int64_t newValue = RoundToEven(mapped);
        if (std::bit_cast<std::uint64_t>(mapped) == std::bit_cast<std::uint64_t>(native) &&
            newValue == NativeNewValue(native)) {
            return;
        }
        if (++FMismatches <= 5) {
            ADD_FAILURE() << "offset " << offset << ", width " << width << ", span " << span << ", first " << first
                          << ": mapped " << mapped << " (native " << native << "), new value " << newValue;
        }
    }

    std::int32_t Any() { return static_cast<std::int32_t>(FRandom()); }

    // A magnitude spread evenly over its bit length, 1 .. 2^31 - 1, with a random sign when asked.
    std::int32_t Spread(bool anySign)
    {
        int bits = 1 + static_cast<int>(FRandom() % 31);
        std::int32_t value = static_cast<std::int32_t>((FRandom() & ((std::uint64_t(1) << bits) - 1)) |
                                                       (std::uint64_t(1) << (bits - 1)));
        return anySign && (FRandom() & 1) ? -value : value;
    }

    std::mt19937_64 FRandom{20240611};
    long FChecked = 0;
    long FMismatches = 0;
};

TEST_F(NativeComparison, RandomInputs)
{
    for (int i = 0; i < 1000000; ++i) {
        switch (i % 4) {
        case 0:
            Check(Any(), Any(), Any(), Any());
            break;
        case 1:
            Check(Spread(true), Spread(true), Spread(true), Spread(true));
            break;
        // Frame and millisecond ranges as files have them.
        case 2:
            Check(Spread(false) % 8000000, 1 + Spread(false) % 8000000, Spread(true) % 9000000, Spread(false) % 400000);
            break;
        default:
            Check(Any(), 1 + static_cast<std::int32_t>(FRandom() % 64), Any(), Any());
            break;
        }
    }
    EXPECT_EQ(FMismatches, 0) << "of " << FChecked;
}

// s^-1 modulo w, for s and w without a common factor.
std::int64_t InverseModulo(std::int64_t s, std::int64_t w)
{
    std::int64_t r0 = w, r1 = ((s % w) + w) % w, t0 = 0, t1 = 1;
    while (r1 != 0) {
        std::int64_t q = r0 / r1;
        std::int64_t r2 = r0 - q * r1, t2 = t0 - q * t1;
        r0 = r1, r1 = r2, t0 = t1, t1 = t2;
    }
    return r0 == 1 ? ((t0 % w) + w) % w : -1;
}

// Offsets for which span * offset / width lies on or within a few parts of 1/width of an x.5;
// with the first value spread over every magnitude this reaches ties within a few units of the last place.
TEST_F(NativeComparison, NearTies)
{
    int setups = 0;
    while (setups < 50000) {
        std::int32_t width = Spread(true);
        std::int32_t span = Spread(true);
        std::int64_t w = width < 0 ? -std::int64_t(width) : width;
        std::int64_t inverse = InverseModulo(span, w);
        if (w < 4 || inverse < 0)
            continue;
        ++setups;
        std::int32_t first = Spread(true);
        for (std::int64_t r = w / 2 - 2; r <= w / 2 + 2; ++r) {
            // span * offset = r modulo w; an odd number of widths away makes it the far side of the range too.
            std::int64_t offset = (r % w) * inverse % w;
            for (std::int64_t candidate : {offset, offset - w, offset + w * static_cast<std::int64_t>(FRandom() % 3)}) {
                if (candidate >= INT32_MIN && candidate <= INT32_MAX) {
                    Check(static_cast<std::int32_t>(candidate), width, span, first);
                    Check(static_cast<std::int32_t>(candidate), width, span,
                          static_cast<std::int32_t>(FRandom() % 2000) - 1000);
                }
            }
        }
    }
    EXPECT_EQ(FMismatches, 0) << "of " << FChecked;
}

} // namespace
