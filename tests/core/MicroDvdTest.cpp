/*
 * Checks how MicroDVD lines are split, parsed, classified and written. Tables hold accepted and
 * refused lines with the exact record or message expected, and oddly shaped lines have a fixed
 * outcome too. A randomised test then compares ParseSubLine with a second route through
 * SplitSubLine and TextToInt, which holds the direct reading to the same results as the cut.
 */
#include "core/MicroDvd.h"

#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Blanks.h"
#include "core/Error.h"
#include "core/IntText.h"
#include "tests/core/CaseName.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

TEST(SplitSubLine, CutsTextAndHead)
{
    TSubLineParts parts = SplitSubLine("{100}{200}Hello");
    EXPECT_EQ(parts.Text, "Hello");
    // The head holds both numbers with one blank in place of the inner braces; its first blank is
    // what separates start from stop.
    EXPECT_EQ(parts.Head, "100 200");
}

struct TParsed {
    const char* Name;
    const char* Line;
    std::int32_t Start;
    std::int32_t Stop;
    const char* Text;
};

// The first character is dropped unseen, so 100}{200}x starts at 0, read from 00. Only the first
// two closing braces count; what follows the second is text, braces and all. In {100}{ 200}x the
// head gets two blanks, and the second stays with the stop text, where TextToInt skips it.
const TParsed parsedRows[] = {
    {"Normal", "{100}{200}Hello", 100, 200, "Hello"},
    {"SecondBraceLast", "{100}{200}", 100, 200, ""},
    {"BracesInTextStay", "{1}{2}{y:i}Text", 1, 2, "{y:i}Text"},
    {"OnlyFirstTwoBracesCount", "{100}{200}a}b", 100, 200, "a}b"},
    {"SignedFrames", "{-5}{10}x", -5, 10, "x"},
    {"HexadecimalFrames", "{$10}{$20}x", 16, 32, "x"},
    {"BlankBeforeFirstClose", "{100 }{200}x", 100, 200, "x"},
    {"BlankAfterSecondOpen", "{100}{ 200}x", 100, 200, "x"},
    {"FirstCharacterDroppedWhateverItIs", "100}{200}x", 0, 200, "x"},
    {"OneCloseLosesLastDigit", "{100}{200", 100, 20, ""},
    {"NoLineIsSpecial", "{1}{1}23.976", 1, 1, "23.976"},
    {"TextBytesKept", "{1}{2}\xE9t\xE9\r", 1, 2, "\xE9t\xE9\r"},
};

void PrintTo(const TParsed& row, std::ostream* os)
{
    *os << RowText(row.Line);
}

class ParseSubLineAccepts : public testing::TestWithParam<TParsed> {};

TEST_P(ParseSubLineAccepts, AppendsRecord)
{
    TSubList subs;
    ParseSubLine(GetParam().Line, subs);
    ASSERT_EQ(subs.Count(), 1);
    EXPECT_EQ(subs.Items(0).Start, GetParam().Start);
    EXPECT_EQ(subs.Items(0).Stop, GetParam().Stop);
    EXPECT_EQ(subs.Items(0).Text, GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(MicroDvd, ParseSubLineAccepts, testing::ValuesIn(parsedRows), TCaseName());

struct TRejected {
    const char* Name;
    const char* Line;
    const char* Message;
};

// A blank right after the first brace makes the start empty, because the head is cut at its first
// blank. A line without a closing brace, or with its only one at the very start or end, is refused
// whole; in the other rows the message names the number that failed, start before stop.
const TRejected rejectedRows[] = {
    {"EmptyEndText", "{100}{}x", "'' is not a valid integer value"},
    {"BlankFirstEmptiesStartText", "{ 100}{200}x", "'' is not a valid integer value"},
    {"EmptyBraces", "{}{}x", "'' is not a valid integer value"},
    {"TrailingBlankInEnd", "{100}{200 }x", "'200 ' is not a valid integer value"},
    {"DoubleOpen", "{{100}{200}x", "'{200' is not a valid integer value"},
    {"SecondCloseMissing", "{100}Hello", "'Hel' is not a valid integer value"},
    {"EndBeyondInt", "{2147483647}{2147483648}x", "'2147483648' is not a valid integer value"},
    {"StartReadBeforeEnd", "{a}{b}x", "'a' is not a valid integer value"},
    {"EmptyLine", "", "'' is not a valid MicroDVD line"},
    {"NoBraces", "Hello", "'Hello' is not a valid MicroDVD line"},
    {"CloseOnlyAtEnd", "{100}", "'{100}' is not a valid MicroDVD line"},
    {"CloseOnlyAtStart", "}100", "'}100' is not a valid MicroDVD line"},
};

void PrintTo(const TRejected& row, std::ostream* os)
{
    *os << RowText(row.Line);
}

class ParseSubLineRejects : public testing::TestWithParam<TRejected> {};

TEST_P(ParseSubLineRejects, AppendsNothing)
{
    TSubList subs;
    // The record put in first shows that a failed line neither adds one nor disturbs what the list
    // already holds.
    ParseSubLine("{1}{2}kept", subs);
    EXPECT_THAT([&] { ParseSubLine(GetParam().Line, subs); }, ThrowsMessage<TError>(StrEq(GetParam().Message)));
    ASSERT_EQ(subs.Count(), 1);
    EXPECT_EQ(subs.Items(0).Text, "kept");
}

INSTANTIATE_TEST_SUITE_P(MicroDvd, ParseSubLineRejects, testing::ValuesIn(rejectedRows), TCaseName());

struct TLineKind {
    const char* Name;
    const char* Line;
    bool Blank;
    bool Header;
};

// Only spaces and tabs make a line blank. A header is exactly {1}{1} and digits, with at most one
// point or comma that has digits on both sides; a surrounding blank, a sign or a padded frame
// number is enough to make it an ordinary line.
const TLineKind lineKindRows[] = {
    {"Empty", "", true, false},
    {"SpacesAndTabs", " \t \t", true, false},
    {"FormFeedIsNoBlank", "\f", false, false},
    {"NoBreakSpaceIsNoBlank", "\xC2\xA0", false, false},
    {"HeaderWholeNumber", "{1}{1}25", false, true},
    {"HeaderWithPoint", "{1}{1}23.976", false, true},
    {"HeaderWithComma", "{1}{1}29,97", false, true},
    {"HeaderOneDigit", "{1}{1}0", false, true},
    {"TrailingBlank", "{1}{1}25 ", false, false},
    {"LeadingBlank", " {1}{1}25", false, false},
    {"Letters", "{1}{1}25fps", false, false},
    {"OtherEnd", "{1}{2}25", false, false},
    {"OtherStart", "{0}{1}25", false, false},
    {"NoDigits", "{1}{1}", false, false},
    {"SeparatorWithoutDigits", "{1}{1}25.", false, false},
    {"SeparatorFirst", "{1}{1}.976", false, false},
    {"TwoSeparators", "{1}{1}23.97.6", false, false},
    {"SignedRate", "{1}{1}+25", false, false},
    {"PaddedFrames", "{01}{1}25", false, false},
};

void PrintTo(const TLineKind& row, std::ostream* os)
{
    *os << RowText(row.Line);
}

class SubLineKind : public testing::TestWithParam<TLineKind> {};

TEST_P(SubLineKind, BlankOrHeader)
{
    EXPECT_EQ(IsBlankLine(GetParam().Line), GetParam().Blank);
    EXPECT_EQ(IsFrameRateHeader(GetParam().Line), GetParam().Header);
}

INSTANTIATE_TEST_SUITE_P(MicroDvd, SubLineKind, testing::ValuesIn(lineKindRows), TCaseName());

/// ParseSubLine reads lines of the usual shape straight from the line; on every line it must give what the cut of
/// SplitSubLine gives: the same record, or the same message.
TEST(ParseSubLine, UsualShapeReadsAsTheCutDoes)
{
    // The fixed seed gives the same lines on each run, since the standard sets the output of
    // std::mt19937, so a mismatch can be repeated.
    std::mt19937 random(20261224);
    // Braces are repeated to come up more often, 5 of the 13 characters, so that more lines get as
    // far as the numbers.
    const std::string alphabet = "{{}}}0123 -x$";
    const auto viaCut = [](std::string_view line) -> std::string {
        try {
            const TSubLineParts parts = SplitSubLine(line);
            const std::string_view head = parts.Head;
            const std::size_t blank = head.find(' ');
            // The start is converted first, so it is the one named when both numbers are bad.
            // Without a blank it is empty, TextToInt throws and the stop is not reached.
            const std::int32_t start =
                TextToInt(blank == std::string_view::npos ? std::string_view() : head.substr(0, blank));
            const std::int32_t stop = TextToInt(blank == std::string_view::npos ? head : head.substr(blank + 1));
            return std::to_string(start) + " " + std::to_string(stop) + " " + std::string(parts.Text);
        } catch (const TError& error) {
            return error.what();
        }
    };
    // Gives the record in the same form as viaCut, or else the message, so that one string
    // comparison covers both outcomes.
    const auto parsed = [](std::string_view line) -> std::string {
        TSubList subs;
        try {
            ParseSubLine(line, subs);
            const TSub& sub = subs.Items(0);
            return std::to_string(sub.Start) + " " + std::to_string(sub.Stop) + " " + std::string(sub.Text);
        } catch (const TError& error) {
            return error.what();
        }
    };
    for (int i = 0; i < 200000; ++i) {
        std::string line;
        const std::size_t length = random() % 12;
        for (std::size_t k = 0; k < length; ++k)
            line += alphabet[random() % alphabet.size()];
        ASSERT_EQ(parsed(line), viaCut(line)) << "line '" << line << "'";
    }
}

TEST(SubOutputLine, WritesBothValuesAndText)
{
    EXPECT_EQ(SubOutputLine(150, 250, "Hello"), "{150}{250}Hello");
    // The values are not bound to 32 bits: -21474836480 is written in full. The next call has a
    // value of 16 digits, which goes out rounded to 15 in exponent form with the separator passed
    // last: 1234567890123456 becomes 1,23456789012346E15.
    EXPECT_EQ(SubOutputLine(-21474836480, 0, "{y:i}a}b"), "{-21474836480}{0}{y:i}a}b");
    EXPECT_EQ(SubOutputLine(0, 1234567890123456, "x", ","), "{0}{1,23456789012346E15}x");
}

} // namespace
