#include "files/SubReader.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/files/TempFolder.h"

namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

struct TTextRow {
    const char* Name;
    std::string Bytes;
    std::string Text;
};

class SubTextTest : public testing::TestWithParam<TTextRow> {};

TEST_P(SubTextTest, FileBecomesCrLfText)
{
    TTempFolder folder;
    EXPECT_EQ(ReadSubText(folder.Write("film.sub", GetParam().Bytes)), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    SubReader, SubTextTest,
    testing::ValuesIn(std::vector<TTextRow>{
        {"LfBreaks", "{1}{2}a\n{3}{4}b\n", "{1}{2}a\r\n{3}{4}b\r\n"},
        {"CrLfBreaks", "{1}{2}a\r\n{3}{4}b\r\n", "{1}{2}a\r\n{3}{4}b\r\n"},
        {"LoneCrBreaks", "{1}{2}a\r{3}{4}b\r", "{1}{2}a\r\n{3}{4}b\r\n"},
        {"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
        {"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
        {"CutBeforeFirstNul", "a\nb\nc\0d\ne"s, "a\r\nb\r\nc"},
        {"NulFirstGivesEmptyText", "\0abc"s, ""},
        {"Empty", "", ""},
        {"CtrlZAndTabAreOrdinary", "a\x1a\tb", "a\x1a\tb"},
    }),
    [](const auto& info) { return std::string(info.param.Name); });

struct TFormRow {
    const char* Name;
    std::string Bytes;
    std::string Text;
    TTextEncoding Encoding;
    bool Mark;
};

class SubFileTest : public testing::TestWithParam<TFormRow> {};

TEST_P(SubFileTest, TextAndFormOfTheFile)
{
    TTempFolder folder;
    const TSubText file = ReadSubFile(folder.Write("film.sub", GetParam().Bytes));
    EXPECT_EQ(file.Text, GetParam().Text);
    EXPECT_EQ(file.Form.Encoding, GetParam().Encoding);
    EXPECT_EQ(file.Form.Mark, GetParam().Mark);
}

INSTANTIATE_TEST_SUITE_P(
    SubReader, SubFileTest,
    testing::ValuesIn(std::vector<TFormRow>{
        {"EightBitWithoutMark", "{1}{2}a\n", "{1}{2}a\r\n", TTextEncoding::EightBit, false},
        {"MarkSetAside", "\xef\xbb\xbf{1}{2}a\r\n", "{1}{2}a\r\n", TTextEncoding::EightBit, true},
        {"OnlyTheFirstMarkIsSetAside", "\xef\xbb\xbf\xef\xbb\xbf" "a", "\xef\xbb\xbf" "a", TTextEncoding::EightBit, true},
        {"MarkElsewhereIsText", "a\n\xef\xbb\xbf" "b", "a\r\n\xef\xbb\xbf" "b", TTextEncoding::EightBit, false},
        {"MarkAlone", "\xef\xbb\xbf", "", TTextEncoding::EightBit, true},
        {"NulRightAfterMark", "\xef\xbb\xbf\0{1}{2}a"s, "", TTextEncoding::EightBit, true},
        {"Utf16LeWithMark", "\xff\xfe{\0" "1\0}\0\xe9\0\n\0"s, "{1}\xc3\xa9\r\n", TTextEncoding::Utf16Le, true},
        {"Utf16BeWithoutMark", "\0{\0" "1\0}\0\r\0\n"s, "{1}\r\n", TTextEncoding::Utf16Be, false},
        // U+0000 ends the text as a NUL byte does.
        {"Utf16NulEndsTheText", "a\0\n\0\0\0b\0"s, "a\r\n", TTextEncoding::Utf16Le, false},
    }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SubReader, FaultyUtf16IsRefused)
{
    TTempFolder folder;
    const struct {
        std::string Bytes;
        const char* Message;
    } rows[] = {
        {"\xff\xfe{\0" "1"s, "Invalid UTF-16 text: odd number of bytes"},
        {"{\0" "1\0\x00\xdc"s, "Invalid UTF-16 text: unpaired surrogate at byte offset 4"},
        {"\xff\xfe\0\0{\0\0\0"s, "UTF-32 text is not supported"},
        {"\0\0\xfe\xff\0\0\0{"s, "UTF-32 text is not supported"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Message);
        EXPECT_THAT([&] { ReadSubFile(folder.Write("film.sub", row.Bytes)); },
                    ThrowsMessage<TError>(StrEq(row.Message)));
    }
}

TEST(SubReader, TextReadsIntoLinesLikeThePane)
{
    struct TRow {
        std::string Text;
        std::vector<std::string> Lines;
    };
    const TRow rows[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\r\n\r\n", {"a", "b", ""}}, // two final breaks give an empty last line
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.Text));
        std::vector<std::string> lines;
        ForEachTextLine(row.Text, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, row.Lines);
    }
}

TEST(SubReader, OpenFailuresNameTheFile)
{
    TTempFolder folder;
    for (const std::string& name : {folder / "missing.sub", folder / "no-folder/film.sub", folder.Path().string()}) {
        SCOPED_TRACE(name);
        EXPECT_THAT([&] { ReadSubText(name); }, ThrowsMessage<TError>(StrEq("Cannot open file " + name)));
    }
}

TEST(SubReader, UnreadableFileCannotBeOpened)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    TTempFolder folder;
    const std::string name = folder.Write("locked.sub", "{1}{2}a\r\n");
    ::chmod(name.c_str(), 0);
    EXPECT_THAT([&] { ReadSubText(name); }, ThrowsMessage<TError>(StrEq("Cannot open file " + name)));
}

TEST(SubReader, ReadFailureAfterOpenNamesTheFile)
{
    // Reading the process's own memory at address 0 fails with EIO once the file is open.
    const std::string name = "/proc/self/mem";
    EXPECT_THAT([&] { ReadSubText(name); }, ThrowsMessage<TError>(StrEq("Cannot read file " + name)));
}

TEST(SubReader, CapacityCountsTheCrLfText)
{
    TTempFolder folder;
    // Five bytes on disk become six in the pane.
    const std::string name = folder.Write("film.sub", "ab\ncd");
    EXPECT_EQ(ReadSubText(name, 6), "ab\r\ncd");
    EXPECT_THAT([&] { ReadSubText(name, 5); }, ThrowsMessage<TError>(StrEq("Text exceeds memo capacity")));
}

} // namespace
