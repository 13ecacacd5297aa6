/*
 * Checks a text pane that is filled by whole text or line by line and read back by line index.
 * Fixed tables pin the text that appends build and the lines that each kind of break gives. A
 * random test then compares the pane's lines with a plain splitter run over the pane's own text,
 * so it checks the line index and not what an append stores.
 */
#include "textmodel/PaneText.h"

#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/core/CaseName.h"

namespace {

using namespace std::string_literals;

/// The slow reference: cut the text at every LF, CR LF and lone CR; an empty last piece is no line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(piece);
            piece.clear();
            // CR LF is one break, so its LF is skipped here; otherwise "a\r\nb" would give an
            // empty line between a and b.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            piece += text[i];
        }
    }
    // Text after the last break is still a line, while a final break opens none: "a\r\n" gives one
    // line, "\r" one empty line.
    if (!piece.empty())
        lines.push_back(piece);
    return lines;
}

std::vector<std::string> PaneLines(const TPaneText& pane)
{
    std::vector<std::string> lines;
    for (int i = 0; i < pane.LineCount(); ++i)
        lines.push_back(pane.Line(i));
    return lines;
}

struct TAddRow {
    const char* Name;
    std::vector<std::string> Lines;
    std::string Text;
};

void PrintTo(const TAddRow& row, std::ostream* os)
{
    *os << RowLines(row.Lines);
}

class PaneAddLineTest : public testing::TestWithParam<TAddRow> {};

TEST_P(PaneAddLineTest, GivesText)
{
    TPaneText pane;
    for (const std::string& line : GetParam().Lines)
        pane.AddLine(line);
    EXPECT_EQ(pane.Text(), GetParam().Text);
}

// A non-empty text without a final break gets CR LF before the next line and none after it. So b,
// d, e with b cut at its NUL give "b", "b\r\nd", "b\r\nd\r\ne". The s suffix keeps the characters
// from the NUL on in the input.
INSTANTIATE_TEST_SUITE_P(PaneText, PaneAddLineTest,
                         testing::ValuesIn(std::vector<TAddRow>{
                             {"EveryLineGetsCrLf", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
                             {"NulLineLosesRestAndBreak", {"a", "b\0c"s, "d"}, "a\r\nb\r\nd"},
                             {"AfterNulLineBreakComesFirst", {"b\0c"s, "d", "e"}, "b\r\nd\r\ne"},
                             {"TwoNulLinesInARow", {"a\0x"s, "b\0y"s, "c"}, "a\r\nb\r\nc"},
                             {"NulFirstInEmptyPaneAddsNothing", {"\0x"s, "a"}, "a\r\n"},
                             {"CtrlZAndHighBytesKept", {"\x1a\xff\x80"}, "\x1a\xff\x80\r\n"},
                         }),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PaneText, SetTextCutsAtFirstNulAndClearEmpties)
{
    TPaneText pane;
    pane.SetText("a\r\nb\0c\r\nd"s);
    EXPECT_EQ(pane.Text(), "a\r\nb");
    // The b left by the cut has no break after it and still counts as a line.
    EXPECT_EQ(pane.LineCount(), 2);
    pane.Clear();
    EXPECT_EQ(pane.Text(), "");
    EXPECT_EQ(pane.LineCount(), 0);
}

TEST(PaneText, LinesByEveryKindOfBreak)
{
    struct TRow {
        const char* Text;
        std::vector<std::string> Lines;
    };
    const TRow rows[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}}, // LF CR is two breaks
        {"a\r\r\nb", {"a", "", "b"}}, // so is CR CR LF
        {"\r\n\r\n", {"", ""}},
        {"\r", {""}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.Text)));
        TPaneText pane;
        pane.SetText(row.Text);
        EXPECT_EQ(PaneLines(pane), row.Lines);
    }
}

TEST(PaneText, LineIsWholeBeyond4096)
{
    const std::string longLine(5000, 'x');
    TPaneText pane;
    pane.AddLine("a");
    pane.AddLine(longLine);
    EXPECT_EQ(pane.Line(1), longLine);
}

TEST(PaneText, LineOutsideTheTextFails)
{
    TPaneText pane;
    // The text is now "a\r\n", whose final break opens no second line, so 0 is the only valid
    // index.
    pane.AddLine("a");
    EXPECT_THAT([&] { pane.Line(1); }, testing::ThrowsMessage<TError>(testing::StrEq("List index out of bounds (1)")));
    EXPECT_THAT([&] { pane.Line(-1); },
                testing::ThrowsMessage<TError>(testing::StrEq("List index out of bounds (-1)")));
}

// Pins the lazy index: reading between appends must give what a fresh split gives, also when an appended LF joins a
// CR that ended the text at the last read.
TEST(PaneText, InterleavedAppendsAndReadsMatchAFreshSplit)
{
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::minstd_rand random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0'};
    for (int round = 0; round < 200; ++round) {
        TPaneText pane;
        pane.SetText(round % 2 ? "x\r" : "");
        for (int step = 0; step < 12; ++step) {
            std::string line;
            // Zero to three characters, so empty lines, lone breaks and cuts at NUL all come up.
            for (int n = static_cast<int>(random() % 4); n > 0; --n)
                line += alphabet[random() % sizeof alphabet];
            pane.AddLine(line);
            // Reading after only about half of the appends lets several of them pile up between
            // two reads.
            if (random() % 2 == 0) {
                SCOPED_TRACE(testing::PrintToString(pane.Text()));
                ASSERT_EQ(PaneLines(pane), SplitLines(pane.Text()));
            }
        }
        // Covers rounds whose last append was not followed by a read.
        SCOPED_TRACE(testing::PrintToString(pane.Text()));
        ASSERT_EQ(PaneLines(pane), SplitLines(pane.Text()));
    }
}

} // namespace
