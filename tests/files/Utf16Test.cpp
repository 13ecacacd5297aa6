/*
 * Checks encoding detection and the conversions between UTF-16 and UTF-8, first on byte strings
 * written by hand, then on generated ones. The later sweeps put one character or one fault at each
 * place of an ASCII run and take the expected result from a separate reference decoder or from the
 * way the input was built. Two ways of failing are held apart: AppendUtf8OfUtf16 returns its fault
 * and leaves the text before it in the output, while DecodeUtf16, EncodeUtf16 and
 * AppendUtf16OfUtf8 throw TError. The tests share only constant tables, so they can run in any
 * order.
 */
#include "files/Utf16.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/core/CaseName.h"
#include "tests/fuzz/References.h"

namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

struct TDetectRow {
    const char* Name;
    std::string First;
    TTextEncoding Encoding;
};

// Literals with a NUL need the s suffix, or the string would end at the first one. An octal escape
// takes at most three digits, so \0001 is a NUL and then the digit 1. Without a mark, both units
// must have their NUL on the same side: 31 00 0D 00 is little-endian, but 31 00 00 00, whose
// second unit is zero, stays EightBit, and so do three bytes.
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; without it a failing case would show the struct as raw bytes.
void PrintTo(const TDetectRow& row, std::ostream* os)
{
    *os << RowText(row.First);
}

class DetectEncodingTest : public testing::TestWithParam<TDetectRow> {};

TEST_P(DetectEncodingTest, FromTheFirstFourBytes)
{
    EXPECT_EQ(DetectEncoding(GetParam().First), GetParam().Encoding);
}

// The row's name becomes the end of the test's name, so it must be unique in its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Utf16, DetectEncodingTest, testing::ValuesIn(detectRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Utf16, Utf32IsRefused)
{
    // The first and third inputs also begin with FF FE, the UTF-16 little-endian mark, so FF FE 00
    // 00 must be told apart from that mark followed by a NUL character.
    for (const std::string& first : {"\xFF\xFE\0\0"s, "\0\0\xFE\xFF"s, "\xFF\xFE\0\0{\0\0\0"s}) {
        SCOPED_TRACE(testing::PrintToString(first));
        EXPECT_THAT([&] { DetectEncoding(first); }, ThrowsMessage<TError>(StrEq("UTF-32 text is not supported")));
    }
}

// One text in three forms. Each row is used in both directions, so it must hold text that survives
// the round trip unchanged.
struct TCodeRow {
    const char* Name;
    std::string Le;
    std::string Be;
    std::string Utf8;
};

// U+00E9, U+20AC and U+1F600 take two, three and four UTF-8 bytes; the last is a surrogate pair in UTF-16.
const std::vector<TCodeRow> codeRows = {
    {"Ascii", "{\0001\0}\0"s, "\0{\0001\0}"s, "{1}"},
    {"MarkBecomesUtf8Mark",
     "\xFF\xFE"
     "a\0"s,
     "\xFE\xFF\0a"s,
     "\xEF\xBB\xBF"
     "a"},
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
    // The byte order is passed in, not detected, and a mark converts like any other character: FF
    // FE becomes EF BB BF here and FF FE again below.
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

// The offset is that of the surrogate without a partner, not of the unit that shows it: in
// HighSurrogateBeforeOther the high surrogate is at 4 and the c after it at 6. In the last row the
// odd byte count is reported ahead of the high surrogate at 2.
const std::vector<TBadRow> badRows = {
    {"OddByteCount", "a\0b"s, "Invalid UTF-16 text: odd number of bytes"},
    {"OneByte", "a", "Invalid UTF-16 text: odd number of bytes"},
    {"LoneLowSurrogate",
     "a\0\x00\xDC"
     "b\0"s,
     "Invalid UTF-16 text: unpaired surrogate at byte offset 2"},
    {"HighSurrogateBeforeOther",
     "a\0b\0\x3D\xD8"
     "c\0"s,
     "Invalid UTF-16 text: unpaired surrogate at byte offset 4"},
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
    // E9 and C3 are lead bytes whose continuation never comes, and ED A0 80 would spell the
    // surrogate U+D800, which UTF-8 does not allow. Each starts right after "ab", hence offset 2.
    for (const std::string& text : {"ab\xE9"s, "ab\xC3"s, "ab\xED\xA0\x80"s}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_THAT([&] { EncodeUtf16(text, TTextEncoding::Utf16Le); },
                    ThrowsMessage<TError>(StrEq("Cannot write the text as UTF-16: invalid UTF-8 at byte offset 2")));
    }
}

TEST(Utf16, PiecesCutBetweenCharactersGiveTheWholeText)
{
    // The literal is split because a hex escape takes in every hex digit after it, so the a would
    // join \xFE. The surrogate pair fills bytes 6 to 9, which is why 8 is missing from the cuts
    // below.
    const std::string le = "\xFF\xFE"
                           "a\0\xE9\0\x3D\xD8\x00\xDE\xAC\x20\r\0\n\0"s;
    const std::string utf8 = DecodeUtf16(le, TTextEncoding::Utf16Le);
    // Every cut but the one inside the surrogate pair falls between two characters.
    for (const std::size_t cut : {0, 2, 4, 6, 10, 12, 14, 16}) {
        SCOPED_TRACE(cut);
        std::string out;
        // The number is where the piece starts in the whole text, and the flag tells whether the
        // text ends with it. Cuts at 0 and 16 make one of the two pieces empty.
        EXPECT_FALSE(AppendUtf8OfUtf16(std::string_view(le).substr(0, cut), TTextEncoding::Utf16Le, 0, false, out));
        EXPECT_FALSE(AppendUtf8OfUtf16(std::string_view(le).substr(cut), TTextEncoding::Utf16Le, cut, true, out));
        EXPECT_EQ(out, utf8);
    }
}

TEST(Utf16, AFaultGivesTheTextBeforeItAndItsOffsetInTheFile)
{
    // The x shows that the conversion adds to what is there.
    std::string out = "x";
    // The lone low surrogate is at byte 6 of the piece, and the piece starts at 10, so the offset
    // reported is 16.
    const std::optional<TError> fault =
        AppendUtf8OfUtf16("\0a\0b\0c\xDC\x00\0d"s, TTextEncoding::Utf16Be, 10, false, out);
    ASSERT_TRUE(fault);
    EXPECT_STREQ(fault->what(), "Invalid UTF-16 text: unpaired surrogate at byte offset 16");
    EXPECT_EQ(out, "xabc");
    // A byte left over counts only at the end of the text.
    out.clear();
    EXPECT_FALSE(AppendUtf8OfUtf16("a\0b"s, TTextEncoding::Utf16Le, 0, false, out));
    EXPECT_EQ(out, "a");
}

/// The UTF-16 of code points in both byte orders, and their UTF-8 by the unit-by-unit reference decoder: the oracle
/// of the block-wise conversion.
struct TForms {
    std::string Le;
    std::string Be;
    std::string Utf8;
};

/// Appends a UTF-16 unit in both byte orders.
void AddUnit(TForms& forms, char32_t u)
{
    // The unit must be below 0x10000, for higher bits would be lost. 0x20AC gives AC 20 in Le and
    // 20 AC in Be.
    forms.Le += static_cast<char>(u & 0xFF);
    forms.Le += static_cast<char>(u >> 8);
    forms.Be += static_cast<char>(u >> 8);
    forms.Be += static_cast<char>(u & 0xFF);
}

// The points must be valid characters, without surrogates, because a fault found by the reference
// decoder is not looked at here.
TForms FormsOf(const std::u32string& points)
{
    TForms forms;
    for (const char32_t c : points) {
        if (c < 0x10000) {
            AddUnit(forms, c);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            AddUnit(forms, 0xD800 + ((c - 0x10000) >> 10));
            AddUnit(forms, 0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    forms.Utf8 = ReferenceDecodeUtf16(forms.Le, false).Text;
    return forms;
}

// Runs of ASCII are converted in blocks of 8 and 16 units or bytes: every length up to past two blocks, with one
// other character at every place, reaches each edge of a block from both sides, a surrogate pair across it included.
TEST(Utf16, OneCharacterAnywhereInARunOfAscii)
{
    int failures = 0;
    // Mostly the edges where the form changes: U+07FF and U+0800 part two UTF-8 bytes from three,
    // U+D7FF and U+E000 lie on either side of the surrogates, and U+FFFF and U+10000 part one unit
    // from two.
    for (const char32_t other : {U'\u0080', U'\u00E9', U'\u07FF', U'\u0800', U'\u20AC', U'\uD7FF', U'\uE000', U'\uFFFF',
                                 U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            // After five failures the inner loop no longer runs, so a broken conversion does not
            // flood the log.
            for (std::size_t at = 0; at < length && failures < 5; ++at) {
                std::u32string points(length, U'a');
                points[at] = other;
                const TForms forms = FormsOf(points);
                const bool right = DecodeUtf16(forms.Le, TTextEncoding::Utf16Le) == forms.Utf8 &&
                                   DecodeUtf16(forms.Be, TTextEncoding::Utf16Be) == forms.Utf8 &&
                                   EncodeUtf16(forms.Utf8, TTextEncoding::Utf16Le) == forms.Le &&
                                   EncodeUtf16(forms.Utf8, TTextEncoding::Utf16Be) == forms.Be;
                if (!right && ++failures <= 5)
                    ADD_FAILURE() << "U+" << std::hex << std::uint32_t(other) << std::dec << " at " << at << " of "
                                  << length;
            }
        }
    }
}

TEST(Utf16, TextOfManyKindsOfCharacters)
{
    // Runs of ASCII, of two-byte characters and of others, each longer than a block, and mixed.
    std::u32string points;
    for (int i = 0; i < 50; ++i)
        points += U"subtitle text ";
    for (int i = 0; i < 3; ++i)
        points += U"привет мир, Ελλάδα, garçon déjà-vu, 日本語のテキスト, 😀😀😀😀😀😀😀😀😀 end\r\n";
    const TForms forms = FormsOf(points);
    EXPECT_EQ(DecodeUtf16(forms.Le, TTextEncoding::Utf16Le), forms.Utf8);
    EXPECT_EQ(DecodeUtf16(forms.Be, TTextEncoding::Utf16Be), forms.Utf8);
    EXPECT_EQ(EncodeUtf16(forms.Utf8, TTextEncoding::Utf16Le), forms.Le);
    EXPECT_EQ(EncodeUtf16(forms.Utf8, TTextEncoding::Utf16Be), forms.Be);
}

// A fault anywhere in a run of ASCII is found at its own offset, with the text before it, in both byte orders.
TEST(Utf16, FaultAnywhereInARunOfAscii)
{
    struct TFault {
        const char* Name;
        std::vector<char32_t> Units;
        // Set for a high surrogate with nothing after it. Anywhere else an a would follow, which
        // is already the HighThenAscii row.
        bool AtTheEnd = false;
    };
    const TFault faults[] = {
        {"LoneLow", {0xDC00}},
        {"HighThenAscii", {0xD83D, 'b'}},
        {"HighThenHigh", {0xD83D, 0xD83D}},
        {"HighThenTwoByte", {0xDBFF, 0xE9}},
        {"HighThenThreeByte", {0xD800, 0x20AC}},
        {"HighAtTheEnd", {0xD800}, true},
    };
    for (const TFault& fault : faults) {
        SCOPED_TRACE(fault.Name);
        for (std::size_t length = 1; length <= 40; ++length) {
            // A fault for the end gets the last place alone; the others start from 0.
            for (std::size_t at = fault.AtTheEnd ? length - 1 : 0; at < length; ++at) {
                TForms forms;
                for (std::size_t i = 0; i < length; ++i) {
                    if (i != at) {
                        AddUnit(forms, 'a');
                        continue;
                    }
                    for (const char32_t u : fault.Units)
                        AddUnit(forms, u);
                }
                for (const bool bigEndian : {false, true}) {
                    const std::string& bytes = bigEndian ? forms.Be : forms.Le;
                    const TReferenceDecoded expected = ReferenceDecodeUtf16(bytes, bigEndian);
                    std::string out;
                    const std::optional<TError> found = AppendUtf8OfUtf16(
                        bytes, bigEndian ? TTextEncoding::Utf16Be : TTextEncoding::Utf16Le, 0, true, out);
                    // Guards the table itself: a row that the reference decoder accepts would test
                    // nothing.
                    ASSERT_TRUE(expected.Error);
                    if (!found || found->what() != *expected.Error || out != expected.Text) {
                        ADD_FAILURE() << "at " << at << " of " << length << ": "
                                      << (found ? found->what() : "no fault");
                        // The first mismatch ends the whole test, since a broken block edge would
                        // fail at many places.
                        return;
                    }
                }
            }
        }
    }
}

TEST(Utf16, OddByteAfterRunsOfEveryLength)
{
    // Length 0 leaves the single byte b, which is a fault with no text before it.
    for (std::size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        std::string le;
        for (std::size_t i = 0; i < length; ++i)
            le += "a\0"s;
        le += 'b';
        std::string out;
        const std::optional<TError> last = AppendUtf8OfUtf16(le, TTextEncoding::Utf16Le, 0, true, out);
        ASSERT_TRUE(last);
        EXPECT_STREQ(last->what(), "Invalid UTF-16 text: odd number of bytes");
        EXPECT_EQ(out, std::string(length, 'a'));
    }
}

// Bytes that are no UTF-8 anywhere in a run of ASCII are named at their own offset.
TEST(Utf16, InvalidUtf8AnywhereInARunOfAscii)
{
    // Each entry is wrong from its first byte, so the expected offset is where it starts. There
    // are bytes that cannot lead, sequences cut short, overlong forms such as C0 80, a surrogate,
    // and F4 90 80 80, which is above U+10FFFF. In C3 C3 A9 the valid character after the first C3
    // must not hide it.
    const std::string bad[] = {
        "\xFF"s,         "\x80"s,
        "\xC3"s,         "\xC3\xC3\xA9"s,
        "\xC0\x80"s,     "\xC1\xBF"s,
        "\xE2\x82"s,     "\xE2\x82\xC3\xA9"s,
        "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s,
        "\xF0\x9F\x98"s, "\xE0\x80\x80"s,
    };
    for (const std::string& fault : bad) {
        SCOPED_TRACE(testing::PrintToString(fault));
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                // The fault takes one place of the run however many bytes it has. At the last
                // place it ends the text, so a cut sequence meets both an a and the end.
                const std::string text = std::string(at, 'a') + fault + std::string(length - at - 1, 'a');
                const std::string expected = "Cannot write the text as UTF-16: invalid UTF-8 at byte offset " +
                                             std::to_string(at);
                // Unlike the decoding side, a failed encoding must leave the output as it was,
                // without even the valid text before the fault.
                std::string out = "kept";
                try {
                    AppendUtf16OfUtf8(text, TTextEncoding::Utf16Be, out);
                    ADD_FAILURE() << "at " << at << " of " << length << ": no fault";
                    return;
                } catch (const TError& error) {
                    if (error.what() != expected || out != "kept") {
                        ADD_FAILURE() << "at " << at << " of " << length << ": " << error.what();
                        return;
                    }
                }
            }
        }
    }
}

} // namespace
