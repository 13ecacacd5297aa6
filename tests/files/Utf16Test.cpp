#include "files/Utf16.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/core/CaseName.h"

namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

struct TDetectRow {
    const char* Name;
    std::string First;
    TTextEncoding Encoding;
};

const std::vector<TDetectRow> detectRows = {
    {"LittleEndianMark", "\xFF\xFE{\0"s, TTextEncoding::Utf16Le},
    {"BigEndianMark", "\xFE\xFF\0{"s, TTextEncoding::Utf16Be},
    {"MarkAlone", "\xFF\xFE", TTextEncoding::Utf16Le},
    {"MarkAndOneByte", "\xFE\xFF\0"s, TTextEncoding::Utf16Be},
    {"LittleEndianWithoutMark", "1\0\r\0"s, TTextEncoding::Utf16Le},
    {"BigEndianWithoutMark", "\0{\0001"s, TTextEncoding::Utf16Be},
    {"Utf8Mark", "\xEF\xBB\xBF{", TTextEncoding::EightBit},
    {"PlainText", "{1}{", TTextEncoding::EightBit},
    {"SecondUnitNul", "1\0\0\0"s, TTextEncoding::EightBit},
    {"FirstUnitNul", "\0\0001\0"s, TTextEncoding::EightBit},
    {"BothBytesSet", "1\0\r\n"s, TTextEncoding::EightBit},
    {"ThreeBytesWithoutMark", "1\0\r"s, TTextEncoding::EightBit},
    {"Empty", "", TTextEncoding::EightBit},
};

void PrintTo(const TDetectRow& row, std::ostream* os)
{
    *os << RowText(row.First);
}

class DetectEncodingTest : public testing::TestWithParam<TDetectRow> {};

TEST_P(DetectEncodingTest, FromTheFirstFourBytes)
{
    EXPECT_EQ(DetectEncoding(GetParam().First), GetParam().Encoding);
}

INSTANTIATE_TEST_SUITE_P(Utf16, DetectEncodingTest, testing::ValuesIn(detectRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Utf16, Utf32IsRefused)
{
    for (const std::string& first : {"\xFF\xFE\0\0"s, "\0\0\xFE\xFF"s, "\xFF\xFE\0\0{\0\0\0"s}) {
        SCOPED_TRACE(testing::PrintToString(first));
        EXPECT_THAT([&] { DetectEncoding(first); }, ThrowsMessage<TError>(StrEq("UTF-32 text is not supported")));
    }
}

struct TCodeRow {
    const char* Name;
    std::string Le;
    std::string Be;
    std::string Utf8;
};

// U+00E9, U+20AC and U+1F600 take two, three and four UTF-8 bytes; the last is a surrogate pair in UTF-16.
const std::vector<TCodeRow> codeRows = {
    {"Ascii", "{\0001\0}\0"s, "\0{\0001\0}"s, "{1}"},
    {"MarkBecomesUtf8Mark", "\xFF\xFE" "a\0"s, "\xFE\xFF\0a"s, "\xEF\xBB\xBF" "a"},
    {"TwoAndThreeByteCharacters", "\xE9\0\xAC\x20"s, "\0\xE9\x20\xAC"s, "\xC3\xA9\xE2\x82\xAC"},
    {"SurrogatePair", "\x3D\xD8\x00\xDE"s, "\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
    {"NulAndLineBreaks", "a\0\0\0\r\0\n\0"s, "\0a\0\0\0\r\0\n"s, "a\0\r\n"s},
    {"Empty", "", "", ""},
};

void PrintTo(const TCodeRow& row, std::ostream* os)
{
    *os << RowText(row.Utf8);
}

class Utf16Code : public testing::TestWithParam<TCodeRow> {};

TEST_P(Utf16Code, DecodesAndEncodesBothByteOrders)
{
    const TCodeRow& row = GetParam();
    EXPECT_EQ(DecodeUtf16(row.Le, TTextEncoding::Utf16Le), row.Utf8);
    EXPECT_EQ(DecodeUtf16(row.Be, TTextEncoding::Utf16Be), row.Utf8);
    EXPECT_EQ(EncodeUtf16(row.Utf8, TTextEncoding::Utf16Le), row.Le);
    EXPECT_EQ(EncodeUtf16(row.Utf8, TTextEncoding::Utf16Be), row.Be);
}

INSTANTIATE_TEST_SUITE_P(Utf16, Utf16Code, testing::ValuesIn(codeRows),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TBadRow {
    const char* Name;
    std::string Le;
    const char* Message;
};

const std::vector<TBadRow> badRows = {
    {"OddByteCount", "a\0b"s, "Invalid UTF-16 text: odd number of bytes"},
    {"OneByte", "a", "Invalid UTF-16 text: odd number of bytes"},
    {"LoneLowSurrogate", "a\0\x00\xDC" "b\0"s, "Invalid UTF-16 text: unpaired surrogate at byte offset 2"},
    {"HighSurrogateBeforeOther", "a\0b\0\x3D\xD8" "c\0"s, "Invalid UTF-16 text: unpaired surrogate at byte offset 4"},
    {"HighSurrogateAtTheEnd", "a\0\x3D\xD8"s, "Invalid UTF-16 text: unpaired surrogate at byte offset 2"},
    {"HighSurrogateAndOddByte", "a\0\x3D\xD8\0"s, "Invalid UTF-16 text: odd number of bytes"},
};

void PrintTo(const TBadRow& row, std::ostream* os)
{
    *os << RowText(row.Le);
}

class Utf16Rejects : public testing::TestWithParam<TBadRow> {};

TEST_P(Utf16Rejects, NamesTheFault)
{
    EXPECT_THAT([&] { DecodeUtf16(GetParam().Le, TTextEncoding::Utf16Le); },
                ThrowsMessage<TError>(StrEq(GetParam().Message)));
}

INSTANTIATE_TEST_SUITE_P(Utf16, Utf16Rejects, testing::ValuesIn(badRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Utf16, TextThatIsNotUtf8CannotBeEncoded)
{
    for (const std::string& text : {"ab\xE9"s, "ab\xC3"s, "ab\xED\xA0\x80"s}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_THAT([&] { EncodeUtf16(text, TTextEncoding::Utf16Le); },
                    ThrowsMessage<TError>(StrEq("Cannot write the text as UTF-16: invalid UTF-8 at byte offset 2")));
    }
}

TEST(Utf16, PiecesCutBetweenCharactersGiveTheWholeText)
{
    const std::string le = "\xFF\xFE" "a\0\xE9\0\x3D\xD8\x00\xDE\xAC\x20\r\0\n\0"s;
    const std::string utf8 = DecodeUtf16(le, TTextEncoding::Utf16Le);
    // Every cut but the one inside the surrogate pair falls between two characters.
    for (const std::size_t cut : {0, 2, 4, 6, 10, 12, 14, 16}) {
        SCOPED_TRACE(cut);
        std::string out;
        EXPECT_FALSE(AppendUtf8OfUtf16(std::string_view(le).substr(0, cut), TTextEncoding::Utf16Le, 0, false, out));
        EXPECT_FALSE(AppendUtf8OfUtf16(std::string_view(le).substr(cut), TTextEncoding::Utf16Le, cut, true, out));
        EXPECT_EQ(out, utf8);
    }
}

TEST(Utf16, AFaultGivesTheTextBeforeItAndItsOffsetInTheFile)
{
    std::string out = "x";
    const std::optional<TError> fault = AppendUtf8OfUtf16("\0a\0b\0c\xDC\x00\0d"s, TTextEncoding::Utf16Be, 10, false, out);
    ASSERT_TRUE(fault);
    EXPECT_STREQ(fault->what(), "Invalid UTF-16 text: unpaired surrogate at byte offset 16");
    EXPECT_EQ(out, "xabc");
    // A byte left over counts only at the end of the text.
    out.clear();
    EXPECT_FALSE(AppendUtf8OfUtf16("a\0b"s, TTextEncoding::Utf16Le, 0, false, out));
    EXPECT_EQ(out, "a");
}

} // namespace
