/*
 * Pins down which texts TextToInt takes as a 32-bit number and the exact message it throws for
 * others. One table pairs texts with values, the other pairs texts with messages, and a
 * parameterised test runs over each. Together they mark both sides of the range, such as
 * 2147483647 accepted and 2147483648 refused.
 */
#include "core/IntText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/core/CaseName.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

struct TAccepted {
    const char* Name;
    // A std::string rather than a C string, so that a row can hold a NUL with more bytes behind
    // it.
    std::string Text;
    std::int32_t Value;
};

// Hexadecimal digits fill the 32 bits as they stand, so $FFFFFFFF is -1 and $80000000 the smallest
// value, while a decimal must fit the signed range. The smallest value is spelled -2147483647 - 1
// because 2147483648 alone does not fit a 32-bit int.
const TAccepted acceptedRows[] = {
    {"LeadingBlanks", "  100", 100},
    {"PlusSign", "+5", 5},
    {"NegativeZero", "-0", 0},
    {"LeadingZeros", "007", 7},
    {"ManyLeadingZeros", "000000000000002147483647", 2147483647},
    {"MaxInt", "2147483647", 2147483647},
    {"MinInt", "-2147483648", -2147483647 - 1},
    {"BareXPrefix", "x1F", 31},
    {"BareUpperXPrefix", "X1f", 31},
    {"ZeroXPrefix", "0x1f", 31},
    {"ZeroUpperXPrefix", "0X1F", 31},
    {"HexDollarPrefix", "$10", 16},
    {"BlanksBeforePrefix", " $10", 16},
    {"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
    {"HexSignBitIsMinInt", "$80000000", -2147483647 - 1},
    {"HexLeadingZeros", "$000000000FF", 255},
    {"NulEndsText", std::string("12\0junk", 7), 12},
};

void PrintTo(const TAccepted& row, std::ostream* os)
{
    *os << RowText(row.Text);
}

class IntTextAccepts : public testing::TestWithParam<TAccepted> {};

TEST_P(IntTextAccepts, GivesValue)
{
    EXPECT_EQ(TextToInt(GetParam().Text), GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(IntText, IntTextAccepts, testing::ValuesIn(acceptedRows), TCaseName());

struct TRejected {
    const char* Name;
    std::string Text;
    const char* Message;
};

// Blanks are allowed only in front, and a sign does not go with a hexadecimal prefix. The message
// quotes the text as given, leading blanks included, up to the first NUL. The literal in the last
// row is split because the NUL escape and the 5 would otherwise be read as one octal escape.
const TRejected rejectedRows[] = {
    {"Empty", "", "'' is not a valid integer value"},
    {"BlanksOnly", "   ", "'   ' is not a valid integer value"},
    {"TrailingBlank", "100 ", "'100 ' is not a valid integer value"},
    {"LeadingBlanksKeptInMessage", "  1 ", "'  1 ' is not a valid integer value"},
    {"LeadingTab", "\t1", "'\t1' is not a valid integer value"},
    {"DecimalPoint", "1.0", "'1.0' is not a valid integer value"},
    {"Exponent", "1e3", "'1e3' is not a valid integer value"},
    {"BlankAfterSign", "- 5", "'- 5' is not a valid integer value"},
    {"SignOnly", "-", "'-' is not a valid integer value"},
    {"SignBeforeDollar", "-$10", "'-$10' is not a valid integer value"},
    {"SignBeforeZeroX", "+0x10", "'+0x10' is not a valid integer value"},
    {"DollarOnly", "$", "'$' is not a valid integer value"},
    {"ZeroXOnly", "0x", "'0x' is not a valid integer value"},
    {"BlankAfterPrefix", "$ 1", "'$ 1' is not a valid integer value"},
    {"LetterInDecimal", "12a", "'12a' is not a valid integer value"},
    {"BadHexDigit", "$1G", "'$1G' is not a valid integer value"},
    {"DoublePrefix", "0$1", "'0$1' is not a valid integer value"},
    {"OneBeyondMaxInt", "2147483648", "'2147483648' is not a valid integer value"},
    {"OneBelowMinInt", "-2147483649", "'-2147483649' is not a valid integer value"},
    {"FarBeyondInt64", "99999999999999999999999", "'99999999999999999999999' is not a valid integer value"},
    {"HexOneBeyondMax", "$100000000", "'$100000000' is not a valid integer value"},
    {"MessageStopsAtNul", std::string("1.5\0junk", 8), "'1.5' is not a valid integer value"},
    {"NulRightAfterBlank",
     std::string(" \0"
                 "5",
                 3),
     "' ' is not a valid integer value"},
};

void PrintTo(const TRejected& row, std::ostream* os)
{
    *os << RowText(row.Text);
}

class IntTextRejects : public testing::TestWithParam<TRejected> {};

TEST_P(IntTextRejects, WithExactMessage)
{
    // The lambda needs no capture because GetParam is static. The matcher also checks that the
    // exception is a TError.
    EXPECT_THAT([] { TextToInt(GetParam().Text); }, ThrowsMessage<TError>(StrEq(GetParam().Message)));
}

INSTANTIATE_TEST_SUITE_P(IntText, IntTextRejects, testing::ValuesIn(rejectedRows), TCaseName());

} // namespace
