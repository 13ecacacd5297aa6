/*
 * Checks how a file name yields its extension and how an extension selects a subtitle format. A
 * table of names drives ExtractFileExt through one parameterized test, while FormatOfExt and
 * EndsWithExt are checked directly. Extraction keeps the case as written, and the other two
 * compare without regard to ASCII case.
 */
#include "files/FileExt.h"
#include "tests/core/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct TExtRow {
    const char* Name;
    const char* FileName;
    const char* Ext;
};

// A slash, backslash or colon after the last dot leaves no extension, so "a.b:film" gives "". The
// result includes the dot: "film." gives "." but "film" gives "".
const TExtRow ExtRows[] = {
    {"WindowsPath", "C:\\subs\\film.sub", ".sub"},
    {"PosixPath", "/home/u/film.srt", ".srt"},
    {"CaseKept", "film.SRT", ".SRT"},
    {"LastDotWins", "film.sub.srt", ".srt"},
    {"DotOnlyInBackslashFolder", "C:\\subs.old\\film", ""},
    {"DotOnlyInSlashFolder", "/subs.old/film", ""},
    {"DotBeforeDriveColon", "a.b:film", ""},
    {"NoDotAtAll", "film", ""},
    {"TrailingDot", "film.", "."},
    {"DotFileIsAllExtension", "/x/.srt", ".srt"},
    {"Empty", "", ""},
};

void PrintTo(const TExtRow& row, std::ostream* os)
{
    *os << RowText(row.FileName);
}

class ExtractFileExtTest : public testing::TestWithParam<TExtRow> {};

TEST_P(ExtractFileExtTest, FromLastDotUnlessSeparatorFollows)
{
    EXPECT_EQ(ExtractFileExt(GetParam().FileName), GetParam().Ext);
}

// Each Name becomes part of a test name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(FileExt, ExtractFileExtTest, testing::ValuesIn(ExtRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileExt, FormatMatchesInAnyAsciiCase)
{
    for (const char* sub : {".sub", ".SUB", ".Sub", ".sUb"}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(FormatOfExt(sub), TFormat::MicroDvd);
    }
    for (const char* srt : {".srt", ".SRT", ".Srt"}) {
        SCOPED_TRACE(srt);
        EXPECT_EQ(FormatOfExt(srt), TFormat::SubRip);
    }
    // Only ASCII letters are folded: a Turkish dotless or dotted i is no "i", and no other letter is "s".
    for (const char* other : {"", ".", "sub", ".sub ", ".txt", ".su", ".subs", ".\xC5\xBFub", ".sr\xC5\xA3"}) {
        // The bytes C5 BF are U+017F, the long s, which full Unicode case folding would turn into
        // "s".
        SCOPED_TRACE(other);
        EXPECT_EQ(FormatOfExt(other), std::nullopt);
    }
}

TEST(FileExt, EndsWithExtAsciiCaseAside)
{
    EXPECT_TRUE(EndsWithExt("/x/film.srt", ".srt"));
    EXPECT_TRUE(EndsWithExt("/x/film.SRT", ".srt"));
    EXPECT_TRUE(EndsWithExt("film.Sub", ".sub"));
    EXPECT_TRUE(EndsWithExt("film", ""));
    EXPECT_TRUE(EndsWithExt(".srt", ".srt"));
    EXPECT_FALSE(EndsWithExt("film.sub", ".srt"));
    EXPECT_FALSE(EndsWithExt("film", ".srt"));
    // The name is one character shorter than the extension, so there is no suffix of that length
    // to compare.
    EXPECT_FALSE(EndsWithExt("srt", ".srt"));
    EXPECT_FALSE(EndsWithExt("film.srt ", ".srt"));
}

} // namespace
