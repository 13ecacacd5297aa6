/*
 * Each row of a table becomes one test that compares the whole text NumberToText gives for a
 * 64-bit integer and a decimal separator. The rows sit in pairs around the borders where the form
 * or the rounding changes, so a shift by one digit shows up as a failure.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"

namespace {

// The separator is passed in every row, but it shows in the text only when an exponent form has
// digits after the first.
struct TRow {
    const char* Name;
    std::int64_t Value;
    const char* Separator;
    const char* Text;
};

// Up to fifteen digits the number stays plain; from 1000000000000000 on it is rounded to fifteen
// significant digits and loses its trailing zeros. A carry can raise the exponent: sixteen nines
// give 1E16, not 10E15. The smallest value is written as a subtraction because 9223372036854775808
// does not fit the signed 64-bit type.
const TRow rows[] = {
    {"Zero", 0, ".", "0"},
    {"Plain", 1250, ".", "1250"},
    {"Negative", -678, ".", "-678"},
    {"BelowInt32", -2147483649, ".", "-2147483649"},
    {"LargestPlain", 999999999999999, ".", "999999999999999"},
    {"SmallestPlainNegative", -999999999999999, ".", "-999999999999999"},
    {"SmallestExponent", 1000000000000000, ".", "1E15"},
    {"SmallestExponentNegative", -1000000000000000, ".", "-1E15"},
    {"TwoE15", 2000000000000000, ".", "2E15"},
    {"SixteenthDigitRoundsUp", 1234567890123456, ".", "1.23456789012346E15"},
    {"SeparatorFromCaller", 1234567890123456, ",", "1,23456789012346E15"},
    {"SeparatorUnusedInPlainForm", 1250, ",", "1250"},
    {"SixteenthDigitFiveRoundsUp", 1000000000000005, ".", "1.00000000000001E15"},
    {"SixteenthDigitFourStays", 1000000000000004, ".", "1E15"},
    {"FifteenNinesCarry", 9999999999999999, ".", "1E16"},
    {"TrailingZerosDropped", -7909182271883000, ".", "-7.909182271883E15"},
    {"NineteenDigits", 4611686018427387904, ".", "4.61168601842739E18"},
    // The 19th digit is rounded off first, and its carry reaches the 16th digit.
    {"NineteenthDigitCarriesToSixteenth", 1000000000000004995, ".", "1.00000000000001E18"},
    {"NineteenthDigitBelowHalf", 1000000000000004994, ".", "1E18"},
    {"MaxInt64", 9223372036854775807, ".", "9.22337203685478E18"},
    {"MinInt64", -9223372036854775807 - 1, ".", "-9.22337203685478E18"},
};

void PrintTo(const TRow& row, std::ostream* os)
{
    *os << row.Value << " with " << RowText(row.Separator);
}

class NumberText : public testing::TestWithParam<TRow> {};

TEST_P(NumberText, Writes)
{
    EXPECT_EQ(NumberToText(GetParam().Value, GetParam().Separator), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Values, NumberText, testing::ValuesIn(rows), TCaseName());

} // namespace
