#include "files/FileExt.h"

#include <gtest/gtest.h>

namespace {

struct TExtRow {
    const char* Name;
    const char* FileName;
    const char* Ext;
};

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

class ExtractFileExtTest : public testing::TestWithParam<TExtRow> {};

TEST_P(ExtractFileExtTest, FromLastDotUnlessSeparatorFollows)
{
    EXPECT_EQ(ExtractFileExt(GetParam().FileName), GetParam().Ext);
}

INSTANTIATE_TEST_SUITE_P(FileExt, ExtractFileExtTest, testing::ValuesIn(ExtRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileExt, FormatMatchesByteForByte)
{
    EXPECT_EQ(FormatOfExt(".sub"), TFormat::MicroDvd);
    EXPECT_EQ(FormatOfExt(".srt"), TFormat::SubRip);
    for (const char* other : {".SUB", ".Srt", "", ".", "sub", ".sub ", ".txt"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(FormatOfExt(other), std::nullopt);
    }
}

} // namespace
