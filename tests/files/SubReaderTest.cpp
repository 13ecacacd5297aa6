#include "files/SubReader.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/files/TempFolder.h"
#include "tests/files/Unprivileged.h"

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
        {"CtrlZTabAndBomAreOrdinary", "\xef\xbb\xbf" "a\x1a\tb", "\xef\xbb\xbf" "a\x1a\tb"},
    }),
    [](const auto& info) { return std::string(info.param.Name); });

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
    const TUnprivileged outcome = RunUnprivileged([] {
        TTempFolder folder;
        const std::string name = folder.Write("locked.sub", "{1}{2}a\r\n");
        ::chmod(name.c_str(), 0);
        EXPECT_THAT([&] { ReadSubText(name); }, ThrowsMessage<TError>(StrEq("Cannot open file " + name)));
        return !testing::Test::HasFailure();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        GTEST_SKIP() << "root cannot become an unprivileged user here";
    EXPECT_EQ(outcome, TUnprivileged::Passed);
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
