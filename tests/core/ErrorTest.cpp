/*
 * Checks how long quoted input is shortened in error messages and how an error carries its line
 * number. Each table row compares the whole result of ShortenQuoted, so the words around the
 * quotes are checked along with the cut. A separate test shows that setting the line leaves the
 * error's text alone.
 */
#include "core/Error.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"

namespace {

const std::string Long(150, 'x');

struct TShortenRow {
    const char* Name;
    std::string Message;
    std::string Shown;
};

// The limit is 100 bytes between the first and the last single quote, and quotes inside count as
// text. In QuotesInsideTheTextCount an a, a quote and 98 x make up the 100; the three dots come on
// top. With one quote or none nothing is cut.
const TShortenRow shortenRows[] = {
    {"ShortQuoteStays", "'{1}{x}a' is not a valid integer value", "'{1}{x}a' is not a valid integer value"},
    {"LimitStays", "'" + std::string(100, 'x') + "' is not a valid MicroDVD line",
     "'" + std::string(100, 'x') + "' is not a valid MicroDVD line"},
    {"OneBeyondIsCut", "'" + std::string(101, 'x') + "' is not a valid MicroDVD line",
     "'" + std::string(100, 'x') + "...' is not a valid MicroDVD line"},
    {"QuotesInsideTheTextCount", "'a'" + Long + "'b' is not a valid MicroDVD line",
     "'a'" + std::string(98, 'x') + "...' is not a valid MicroDVD line"},
    // Two bytes of "é" would be cut apart at the limit: the cut steps back before it.
    {"NoCharacterCutInPart", "'" + std::string(99, 'x') + "\xC3\xA9" + Long + "' is no line",
     "'" + std::string(99, 'x') + "...' is no line"},
    {"LongQuoteAtTheEnd", "--format must be sub or srt, not '" + Long + "'",
     "--format must be sub or srt, not '" + std::string(100, 'x') + "...'"},
    {"OneQuoteOnly", "it's " + Long, "it's " + Long},
    {"NoQuote", "Cannot open file /" + Long, "Cannot open file /" + Long},
    {"Empty", "", ""},
};

void PrintTo(const TShortenRow& row, std::ostream* os)
{
    *os << RowText(row.Message);
}

class ShortenQuotedTest : public testing::TestWithParam<TShortenRow> {};

TEST_P(ShortenQuotedTest, CutsOnlyALongQuotedText)
{
    EXPECT_EQ(ShortenQuoted(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Error, ShortenQuotedTest, testing::ValuesIn(shortenRows), TCaseName());

TEST(Error, LineIsNamedOnlyWhenSet)
{
    TError error("'x' is not a valid integer value");
    EXPECT_FALSE(error.Line().has_value());
    error.SetLine(1500);
    EXPECT_EQ(error.Line(), 1500u);
    EXPECT_STREQ(error.what(), "'x' is not a valid integer value");
}

} // namespace
