// The window's own text rules, free of Qt: the error box's period and what the boxes add to a message.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ui/ErrorText.h"

namespace {

// One case of the table below: the text handed to ErrorBoxText and the exact text it must return.
// Name labels the case in the test's name and in failure output.
struct TTextRow {
    const char* Name;
    std::string Input;
    std::string Expected;
};

// GoogleTest finds this overload through the row's namespace, so it has to stay beside TTextRow.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TTextRow& row, std::ostream* out)
{
    *out << row.Name;
}

std::string RowName(const testing::TestParamInfo<TTextRow>& info)
{
    // GoogleTest takes letters, digits and underscores here, and the names must differ within the
    // suite.
    return info.param.Name;
}

class ErrorBoxTextTest : public testing::TestWithParam<TTextRow> {};

TEST_P(ErrorBoxTextTest, AddsThePeriodAboveDot)
{
    // The last byte decides, compared with '.' (0x2E): '/' is 0x2F and gets a period, '-' is 0x2D
    // and gets none. The row ending in \xE9 expects a period too, so bytes count as unsigned; as a
    // signed char it would be negative and fall below the dot.
    EXPECT_EQ(ErrorBoxText(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(ErrorText, ErrorBoxTextTest,
                         testing::ValuesIn(std::vector<TTextRow>{
                             {"EndsInLetter", "'x' is not a valid integer value", "'x' is not a valid integer value."},
                             {"EndsInDigit", "I/O error 32", "I/O error 32."},
                             {"EndsInPeriod", "Stream write error.", "Stream write error."},
                             {"EndsInParenthesis", "List index out of bounds (0)", "List index out of bounds (0)"},
                             {"EndsInSpace", "stop ", "stop "},
                             {"EndsInExclamation", "stop!", "stop!"},
                             {"EndsInHyphen", "stop-", "stop-"},
                             {"EndsInSlash", "stop/", "stop/."},
                             {"EndsInControl", "stop\t", "stop\t"},
                             {"EndsInHighByte", "caf\xE9", "caf\xE9."},
                             {"Empty", "", ""},
                             {"LongQuotedTextShortened", "'" + std::string(150, 'x') + "' is not a valid MicroDVD line",
                              "'" + std::string(100, 'x') + "...' is not a valid MicroDVD line."},
                         }),
                         RowName);

TEST(ErrorText, AdditionGoesOnALineOfItsOwnAfterThePeriod)
{
    // The path ends in a letter, yet gets no period: the rule applies to the message alone.
    EXPECT_EQ(ErrorBoxText("File not found", "/subs/film.srt"), "File not found.\n/subs/film.srt");
    // An empty addition must not leave a line break behind.
    EXPECT_EQ(ErrorBoxText("List index out of bounds (0)", ""), "List index out of bounds (0)");
}

TEST(ErrorText, LoadFailureNamesTheLineOrTheFile)
{
    // With a line set, the addition gives that line and the file name without its directory; with
    // none set, the full path.
    TError rejected("'4x' is not a valid integer value");
    rejected.SetLine(3008);
    EXPECT_EQ(LoadFailureAddition(rejected, "/subs/film.srt"), "Line 3008 of film.srt.");
    EXPECT_EQ(LoadFailureAddition(TError("File not found"), "/subs/film.srt"), "/subs/film.srt");
    // A message that names the file already gets nothing more.
    EXPECT_EQ(LoadFailureAddition(TError("Cannot open file /subs/film.sub"), "/subs/film.sub"), "");
}

TEST(ErrorText, WarningBeginsWithACapital)
{
    EXPECT_EQ(Capitalized("the first value lies after the last"), "The first value lies after the last");
    // A first character that is not a letter stays as it is, and so does empty text.
    EXPECT_EQ(Capitalized("2 new values are below zero"), "2 new values are below zero");
    EXPECT_EQ(Capitalized(""), "");
}

} // namespace
