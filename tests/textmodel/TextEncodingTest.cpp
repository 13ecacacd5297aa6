// UTF-8 validity, the code pages, their detection, and how a pane's bytes are shown and typed text taken back.
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "textmodel/CodePage.h"
#include "textmodel/CodePageDetection.h"
#include "textmodel/PaneEncoding.h"
#include "textmodel/Utf8.h"
#include "tests/core/CaseName.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// Czech and Polish in windows-1250, Russian in windows-1251.
const std::string Czech1250 = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
                              "belsk\xE9 \xF3"
                              "dy.";
// The same sentence as Czech1250, character for character. Tests decode one and expect the other,
// and encode the other way round, so the two must be changed together.
const std::string CzechUtf8 = "Příliš žluťoučký kůň úpěl ďábelské ódy.";
// A hex escape swallows every hex digit after it, so a literal can run on only where the next
// character is none: here \x9C is followed by "l" and \xF3 by "w". Before a letter from a to f, as
// in the Czech sentence, the literal has to be split.
const std::string Polish1250 = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1, m\xF3wi\xEA.";
const std::string Russian1251 = "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 "
                                "\xF4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA.";
const std::string RussianUtf8 = "Съешь же ещё этих мягких французских булок.";

// One byte string and whether it is well-formed UTF-8. The other row types follow the same
// pattern: a case name first, then the input, then what is expected.
struct TValidityRow {
    const char* Name;
    std::string Bytes;
    bool Valid;
};

// googletest finds this overload through the namespace of the row type, so it has to stay beside
// the struct. Without it a failing row would be printed as the raw memory of the object.
void PrintTo(const TValidityRow& row, std::ostream* os)
{
    *os << RowText(row.Bytes);
}

class Utf8ValidityTest : public testing::TestWithParam<TValidityRow> {};

TEST_P(Utf8ValidityTest, FollowsRfc3629)
{
    EXPECT_EQ(IsValidUtf8(GetParam().Bytes), GetParam().Valid);
}

// Several rows sit on either side of a limit. F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 would be U+110000. ED 9F BF is U+D7FF, and ED A0 80 would be the surrogate U+D800. The
// overlong rows spell values that fit in fewer bytes: C0 AF would be U+002F, E0 9F BF U+07FF and
// F0 8F BF BF U+FFFF.
INSTANTIATE_TEST_SUITE_P(Utf8, Utf8ValidityTest,
                         testing::ValuesIn(std::vector<TValidityRow>{
                             {"Empty", "", true},
                             {"LongAscii", std::string(100, 'a'), true},
                             {"TwoThreeFourBytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
                             {"LargestCodePoint", "\xF4\x8F\xBF\xBF", true},
                             {"AboveLargest", "\xF4\x90\x80\x80", false},
                             {"Latin1Byte", "caf\xE9", false},
                             {"StrayByteAfterLongAscii", std::string(20, 'a') + "\xE9" + std::string(20, 'a'), false},
                             {"LoneContinuation", "\x80", false},
                             {"OverlongTwo", "\xC0\xAF", false},
                             {"OverlongThree", "\xE0\x9F\xBF", false},
                             {"OverlongFour", "\xF0\x8F\xBF\xBF", false},
                             {"Surrogate", "\xED\xA0\x80", false},
                             {"LastBeforeSurrogates", "\xED\x9F\xBF", true},
                             {"CutAtEnd", "ab\xC3", false},
                             {"CutFourByte", "\xF0\x9F\x98", false},
                             {"BadContinuation", "\xE2\x28\xA1", false},
                             {"ByteOrderMark",
                              "\xEF\xBB\xBF"
                              "1",
                              true},
                         }),
                         TCaseName());

TEST(CodePage, ListsTheUsualSubtitleCodePages)
{
    const std::vector<std::string>& pages = CodePages();
    // ISO-8859 has parts 1 to 16 without a 12, which agrees with the 15 in the sum. A page added
    // to the list or taken from it must change this count too.
    EXPECT_EQ(pages.size(), 8u + 15u + 1u);
    EXPECT_EQ(pages.front(), "windows-1250");
    EXPECT_EQ(pages.back(), "KOI8-R");
    EXPECT_THAT(pages, testing::Contains(std::string(DefaultCodePage)));
    // There is no ISO-8859 part 12, so a list filled by simply counting up to 16 would fail here.
    EXPECT_THAT(pages, testing::Not(testing::Contains("ISO-8859-12")));
    // Every one converts.
    for (const std::string& page : pages)
        EXPECT_EQ(DecodeCodePage("a1", page), "a1") << page;
}

// Bytes is the text as stored in CodePage, and Text is the same text in UTF-8.
struct TCodePageRow {
    const char* Name;
    std::string CodePage;
    std::string Bytes;
    std::string Text;
};

void PrintTo(const TCodePageRow& row, std::ostream* os)
{
    *os << row.CodePage << " " << RowText(row.Bytes);
}

class CodePageRoundTripTest : public testing::TestWithParam<TCodePageRow> {};

TEST_P(CodePageRoundTripTest, DecodesAndEncodesBack)
{
    EXPECT_EQ(DecodeCodePage(GetParam().Bytes, GetParam().CodePage), GetParam().Text);
    // The last argument is the number of the line, used only to name it in an error. No row here
    // fails, so its value does not matter.
    EXPECT_EQ(EncodeCodePage(GetParam().Text, GetParam().CodePage, 1), GetParam().Bytes);
}

// The same byte means different letters in different pages, which is what these rows tell apart:
// 0xB9 is "ą" in the Polish windows-1250 row but "š" in the ISO-8859-2 row. The Hebrew bytes stand
// in reading order, so no reordering for right-to-left display is expected.
INSTANTIATE_TEST_SUITE_P(CodePage, CodePageRoundTripTest,
                         testing::ValuesIn(std::vector<TCodePageRow>{
                             {"Czech1250", "windows-1250", Czech1250, CzechUtf8},
                             {"Polish1250", "windows-1250", Polish1250, "Zażółć gęślą jaźń, mówię."},
                             {"Russian1251", "windows-1251", Russian1251, RussianUtf8},
                             {"Euro1252", "windows-1252", "5 \x80", "5 €"},
                             {"Greek1253", "windows-1253", "\xE3\xE5\xE9\xDC", "γειά"},
                             {"Turkish1254", "windows-1254", "\xFE\xF0\xFD", "şğı"},
                             {"HebrewIso8", "ISO-8859-8", "\xF9\xEC\xE5\xED", "שלום"},
                             {"RussianKoi8", "KOI8-R", "\xE4\xC1", "Да"},
                             {"Latin2", "ISO-8859-2", "\xB1\xB9\xBE", "ąšž"},
                             {"Empty", "windows-1250", "", ""},
                         }),
                         TCaseName());

// A byte without a character in the code page decodes to the private-use character U+EF00 plus the
// byte: 0x81 becomes U+EF81, in UTF-8 EE BE 81. Encoding turns that character back into the byte,
// so text survives being read in a page that does not define all of its bytes.
TEST(CodePage, UndefinedByteComesBackAsItself)
{
    // 0x81 and 0x9D (a Czech "ť" in windows-1250) are undefined in windows-1252, 0xA5 in ISO-8859-3.
    EXPECT_EQ(DecodeCodePage("a\x81"
                             "b\x9D",
                             "windows-1252"),
              "a\xEE\xBE\x81"
              "b\xEE\xBE\x9D");
    EXPECT_EQ(EncodeCodePage("a\xEE\xBE\x81"
                             "b\xEE\xBE\x9D \xC3\xA9",
                             "windows-1252", 1),
              "a\x81"
              "b\x9D \xE9");
    EXPECT_EQ(EncodeCodePage(DecodeCodePage("\xA5\xA6", "ISO-8859-3"), "ISO-8859-3", 1), "\xA5\xA6");
    // The stand-in of a byte that the code page defines (0x80 is the euro sign) is a character like any other.
    EXPECT_THAT(
        [] { EncodeCodePage("\xEE\xBE\x80", "windows-1252", 4); },
        ThrowsMessage<TError>(StrEq("Line 4 holds \"\xEE\xBE\x80\" (U+EF80), which windows-1252 cannot store")));
}

TEST(CodePage, UnstorableCharacterNamesLineAndCharacter)
{
    // ISO-8859-1 has neither "€" nor "ő". The error names the first of them in the text, and the 7
    // passed in comes back as the line number.
    EXPECT_THAT([] { EncodeCodePage("5 €, ő", "ISO-8859-1", 7); },
                ThrowsMessage<TError>(StrEq("Line 7 holds \"€\" (U+20AC), which ISO-8859-1 cannot store")));
    EXPECT_THAT([] { EncodeCodePage("ok ő", "windows-1252", 2); },
                ThrowsMessage<TError>(StrEq("Line 2 holds \"ő\" (U+0151), which windows-1252 cannot store")));
    EXPECT_THAT([] { EncodeCodePage("ж", "windows-1250", 1); },
                ThrowsMessage<TError>(StrEq("Line 1 holds \"ж\" (U+0436), which windows-1250 cannot store")));
    // A character beyond U+FFFF must be reported whole, as one code point with five hex digits.
    // Smaller ones are padded to four, as in U+0151.
    EXPECT_THAT(
        [] { EncodeCodePage("a \xF0\x9F\x98\x80", "windows-1251", 3); },
        ThrowsMessage<TError>(StrEq("Line 3 holds \"\xF0\x9F\x98\x80\" (U+1F600), which windows-1251 cannot store")));
}

// Text holds the raw bytes of a whole file, mostly in a code page rather than UTF-8, and CodePage
// is the answer expected for them.
struct TDetectRow {
    const char* Name;
    std::string Text;
    std::string CodePage;
};

void PrintTo(const TDetectRow& row, std::ostream* os)
{
    *os << RowText(row.Text);
}

class CodePageDetectionTest : public testing::TestWithParam<TDetectRow> {};

TEST_P(CodePageDetectionTest, FindsTheCodePage)
{
    EXPECT_EQ(DetectCodePage(GetParam().Text), GetParam().CodePage);
}

// The first two rows share a Czech sentence that differs only in "š", "ž" and "ť": 9A, 9E and 9D
// in windows-1250, B9, BE and BB in ISO-8859-2. Those few bytes have to decide. Where nothing
// decides, as in empty text, text that is UTF-8 throughout, or an answer that is not in the list,
// the result is windows-1252.
INSTANTIATE_TEST_SUITE_P(
    CodePageDetection, CodePageDetectionTest,
    testing::ValuesIn(std::vector<TDetectRow>{
        {"CzechSubtitles", "{1}{2}" + Czech1250 + "\r\n{3}{4}" + Polish1250 + "\r\n", "windows-1250"},
        {"CzechInLatin2",
         "{1}{2}P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
         "belsk\xE9 \xF3"
         "dy.\r\n",
         "ISO-8859-2"},
        {"OneCzechLine", "{1}{2}Ahoj, jak se m\xE1\x9A?\r\n", "windows-1250"},
        {"RussianSubtitles", "1\n00:00:01,000 --> 00:00:02,000\n" + Russian1251 + "\n", "windows-1251"},
        {"TwoRussianLetters", "{1}{2}\xC4\xE0\r\n", "windows-1251"},
        {"RussianKoi8",
         "{1}{2}\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
         "\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB\r\n",
         "KOI8-R"},
        {"FrenchIsLatin1TakenAs1252",
         "{1}{2}Je suis all\xE9 \xE0 l'\xE9"
         "cole, o\xF9 j'ai mang\xE9.\r\n",
         "windows-1252"},
        // Only the stray line is looked at; its one letter is the same in ISO-8859-2.
        {"StrayByteInUtf8", "{1}{2}" + CzechUtf8 + "\r\n{3}{4}caf\xE9\r\n{5}{6}" + RussianUtf8 + "\r\n", "ISO-8859-2"},
        {"AnswerOutsideTheListIsUnsure", "{1}{2}Dobr\xFD den\r\n", "windows-1252"},
        {"Utf8OnlyIsUnsure", "{1}{2}" + CzechUtf8 + "\r\n", "windows-1252"},
        {"Empty", "", "windows-1252"},
    }),
    TCaseName());

struct TShownRow {
    const char* Name;
    std::string Bytes;
    std::string CodePage;
    std::string Shown;
};

void PrintTo(const TShownRow& row, std::ostream* os)
{
    *os << RowText(row.Bytes) << " in " << row.CodePage;
}

class ShownTextTest : public testing::TestWithParam<TShownRow> {};

TEST_P(ShownTextTest, DecodesOnlyLinesThatAreNotUtf8)
{
    // Each line is judged by itself: one that is valid UTF-8 is shown as it is whatever code page
    // is given, and only the others are decoded.
    EXPECT_EQ(ShownText(GetParam().Bytes, GetParam().CodePage), GetParam().Shown);
}

// The first row passes windows-1251 with UTF-8 text to show that the page is then ignored. The
// last one holds a lone CR, a lone LF and a CR LF: each of them ends a line, and none may be
// changed into another.
INSTANTIATE_TEST_SUITE_P(
    PaneEncoding, ShownTextTest,
    testing::ValuesIn(std::vector<TShownRow>{
        {"Utf8StaysAsItIs", CzechUtf8 + "\r\n", "windows-1251", CzechUtf8 + "\r\n"},
        {"Czech1250", "{1}{2}" + Czech1250 + "\r\n", "windows-1250", "{1}{2}" + CzechUtf8 + "\r\n"},
        {"Russian1251", Russian1251 + "\n", "windows-1251", RussianUtf8 + "\n"},
        {"StrayByteGarblesOnlyItsLine", CzechUtf8 + "\r\ncaf\xE9\r\n" + RussianUtf8, "windows-1252",
         CzechUtf8 + "\r\ncafé\r\n" + RussianUtf8},
        {"BreaksStayAsTheyStand", "a\xE9\rb\nc\r\n\xE9", "windows-1252", "aé\rb\nc\r\né"},
    }),
    TCaseName());

// Bytes is what the pane's text was read from, Typed the whole text of the pane after editing, in
// UTF-8, and Saved the bytes that must be stored for it.
struct TTypedRow {
    const char* Name;
    std::string Bytes;
    std::string CodePage;
    std::string Typed;
    std::string Saved;
};

void PrintTo(const TTypedRow& row, std::ostream* os)
{
    *os << RowText(row.Typed) << " typed over " << RowText(row.Bytes) << " in " << row.CodePage;
}

class TypedBytesTest : public testing::TestWithParam<TTypedRow> {};

TEST_P(TypedBytesTest, KeepsUneditedLinesAndEncodesTypedOnes)
{
    // The typed text is compared with what Bytes shows in the code page. Lines found unchanged
    // keep their old bytes, and the remaining ones are encoded.
    EXPECT_EQ(TypedBytes(GetParam().Bytes, GetParam().CodePage, GetParam().Typed), GetParam().Saved);
}

// An edited line of UTF-8 text stays UTF-8 even among code page lines, so "ő" can be typed there
// although windows-1252 lacks it. An edited ASCII line takes the code page when the file has code
// page lines. Inserted or deleted lines must not shift the pairing: in InsertedLinesShiftNothing
// the UTF-8 line moves from second to third and still keeps its bytes. Breaks become CR LF even
// after unedited lines, as "caf\xE9\nb\rc" shows.
INSTANTIATE_TEST_SUITE_P(
    PaneEncoding, TypedBytesTest,
    testing::ValuesIn(std::vector<TTypedRow>{
        {"Utf8TextTakesUtf8", "caf\xC3\xA9\r\n", "windows-1252", "café\r\n5 €, ő\r\n", "caf\xC3\xA9\r\n5 €, ő\r\n"},
        {"Typed1250InA1250File", "{1}{2}" + Czech1250 + "\r\n{3}{4}x\r\n", "windows-1250",
         "{1}{2}" + CzechUtf8 + "\r\n{3}{4}x š, ž\r\n", "{1}{2}" + Czech1250 + "\r\n{3}{4}x \x9A, \x9E\r\n"},
        {"Typed1251InA1251File", Russian1251 + "\r\nok\r\n", "windows-1251", RussianUtf8 + "\r\nok ж\r\n",
         Russian1251 + "\r\nok \xE6\r\n"},
        {"EditedLineOfCodePageText", "caf\xE9\r\n", "windows-1252", "café!\r\n", "caf\xE9!\r\n"},
        {"UndecodableByteKeptWhenUnedited", "a\x81\r\nb\r\n", "windows-1252", "a\xEE\xBE\x81\r\nbc\r\n",
         "a\x81\r\nbc\r\n"},
        {"UndecodableByteKeptInAnEditedLine", "lo\x9Dka \xE9\r\n", "windows-1252", "lo\xEE\xBE\x9Dka \xC3\xA9!\r\n",
         "lo\x9Dka \xE9!\r\n"},
        {"EditedUtf8LineStaysUtf8", "caf\xE9\r\n" + CzechUtf8 + "\r\n", "windows-1252",
         "café\r\n" + CzechUtf8 + " ő\r\n", "caf\xE9\r\n" + CzechUtf8 + " ő\r\n"},
        {"AsciiLineTakesCodePage", "caf\xE9\r\nplain\r\n", "windows-1252", "café\r\nplain é\r\n",
         "caf\xE9\r\nplain \xE9\r\n"},
        {"InsertedLinesShiftNothing", "caf\xE9\r\n" + CzechUtf8 + "\r\n\xE9t\xE9\r\n", "windows-1252",
         "new é\r\ncafé\r\n" + CzechUtf8 + "\r\nmore\r\nété\r\n",
         "new \xE9\r\ncaf\xE9\r\n" + CzechUtf8 + "\r\nmore\r\n\xE9t\xE9\r\n"},
        {"DeletedLineAndEditFarApart", "\xE9\r\n" + std::string("a\r\n") + "b\r\nc\r\n\xE8\r\n", "windows-1252",
         "é\r\na\r\nc\r\nè!\r\n", "\xE9\r\na\r\nc\r\n\xE8!\r\n"},
        {"OtherBreaksBecomeCrLf", "caf\xE9\nb\rc", "windows-1252", "café\r\nb\r\ncd", "caf\xE9\r\nb\r\ncd"},
        {"UntouchedTextIsTheFile", "caf\xE9\r\n" + CzechUtf8 + "\r\n", "windows-1251", "cafй\r\n" + CzechUtf8 + "\r\n",
         "caf\xE9\r\n" + CzechUtf8 + "\r\n"},
        {"EverythingDeleted", "caf\xE9\r\n", "windows-1252", "", ""},
    }),
    TCaseName());

TEST(PaneEncoding, UnstorableTypedCharacterFailsNamingItsLine)
{
    // The Czech line can be stored in windows-1250, so only the edited second line can fail.
    const std::string bytes = "{1}{2}" + Czech1250 + "\r\n{3}{4}b\r\n";
    EXPECT_THAT([&] { TypedBytes(bytes, "windows-1250", "{1}{2}" + CzechUtf8 + "\r\n{3}{4}b ж\r\n"); },
                ThrowsMessage<TError>(StrEq("Line 2 holds \"ж\" (U+0436), which windows-1250 cannot store")));
    // The typed euro sign of a Latin-1 file.
    EXPECT_THAT([&] { TypedBytes("caf\xE9\r\n", "ISO-8859-1", "café\r\n5 €, ő\r\n"); },
                ThrowsMessage<TError>(StrEq("Line 2 holds \"€\" (U+20AC), which ISO-8859-1 cannot store")));
}

// From is the code page in which Typed was shown and edited, and To is the one chosen after that.
// NewBytes and Shown are the bytes and the pane text after the switch, and KeptAsTyped counts the
// lines that From could not store.
struct TRereadRow {
    const char* Name;
    std::string Bytes;
    std::string From;
    std::string To;
    std::string Typed;
    std::string NewBytes;
    std::string Shown;
    int KeptAsTyped;
};

void PrintTo(const TRereadRow& row, std::ostream* os)
{
    *os << RowText(row.Bytes) << " from " << row.From << " to " << row.To;
}

class RereadTypedTest : public testing::TestWithParam<TRereadRow> {};

TEST_P(RereadTypedTest, ReadsTypedLinesAgainFromTheirBytes)
{
    const TRereadRow& row = GetParam();
    // Edited lines go back to bytes through From, and those bytes are then read in To. This lets
    // typed text follow the same change of reading as the lines nobody touched.
    const TReread reread = RereadTyped(row.Bytes, row.From, row.To, row.Typed);
    EXPECT_EQ(reread.Bytes, row.NewBytes);
    EXPECT_EQ(reread.Shown, row.Shown);
    EXPECT_EQ(reread.KeptAsTyped, row.KeptAsTyped);
    // The error is returned rather than thrown, and it must be there exactly when some line was
    // kept as typed.
    EXPECT_EQ(reread.FirstUnstorable.has_value(), row.KeptAsTyped > 0);
    // Whatever could be re-read is stored as it is now shown: saving in the new code page gives the same bytes.
    if (row.KeptAsTyped == 0) {
        // Lines kept as typed have to be left out of this check, because their text and bytes
        // disagree. In UnstorableAddedLine the pane shows "ж", which windows-1251 would store as
        // E6, while the new bytes hold an empty line in its place.
        EXPECT_EQ(TypedBytes(reread.Bytes, row.To, reread.Shown), reread.Bytes);
    }
}

// KOI8-R "Привет" read as windows-1252 is "ðÒÉ×ÅÔ".
const std::string Koi8Hello = "\xF0\xD2\xC9\xD7\xC5\xD4";

// In the first row "ðÒÉ×ÅÔ!" is encoded in windows-1252 to F0 D2 C9 D7 C5 D4 21, which KOI8-R
// reads as "Привет!". In the second a typed "é" becomes E9 and then shows as "й". UTF-8 and ASCII
// lines are the same in both readings. A line that cannot be stored leaves the bytes it replaced,
// or an empty line if it replaced none.
INSTANTIATE_TEST_SUITE_P(
    PaneEncoding, RereadTypedTest,
    testing::ValuesIn(std::vector<TRereadRow>{
        // The fault this mends: an edited line stayed in the old reading while every other line changed.
        {"EditedLineFollowsTheOthers", Koi8Hello + "\r\n" + Koi8Hello + "\r\n", "windows-1252", "KOI8-R",
         "ðÒÉ×ÅÔ!\r\nðÒÉ×ÅÔ\r\n", Koi8Hello + "!\r\n" + Koi8Hello + "\r\n", "Привет!\r\nПривет\r\n", 0},
        {"TypedLineTakesTheOldCodePageFirst", "caf\xE9\r\n\x9A\r\n" + CzechUtf8 + "\r\n", "windows-1252",
         "windows-1251", "café\r\nš\r\nnew é\r\n" + CzechUtf8 + "\r\n",
         "caf\xE9\r\n\x9A\r\nnew \xE9\r\n" + CzechUtf8 + "\r\n", "cafй\r\nљ\r\nnew й\r\n" + CzechUtf8 + "\r\n", 0},
        {"AsciiAndUtf8LinesStayAsTheyAre", "caf\xE9\r\n" + CzechUtf8 + "\r\n", "windows-1252", "windows-1250",
         "café\r\n" + CzechUtf8 + " ő\r\nplain\r\n", "caf\xE9\r\n" + CzechUtf8 + " ő\r\nplain\r\n",
         "café\r\n" + CzechUtf8 + " ő\r\nplain\r\n", 0},
        // "ж" has no place in windows-1252: that line stays as typed and keeps the bytes it replaced.
        {"UnstorableLineStaysAsTyped", "caf\xE9\r\nb\xE9\r\n", "windows-1252", "windows-1251", "café ж\r\nbé!\r\n",
         "caf\xE9\r\nb\xE9!\r\n", "café ж\r\nbй!\r\n", 1},
        {"UnstorableAddedLine", "caf\xE9\r\n", "windows-1252", "windows-1251", "ж\r\ncafé\r\n", "\r\ncaf\xE9\r\n",
         "ж\r\ncafй\r\n", 1},
        // A Czech "ť" that windows-1252 cannot show, in an edited line, shows again as windows-1250 reads it.
        {"UndefinedByteOfAnEditedLineShowsAgain", "lo\x9Dka \xE9\r\n", "windows-1252", "windows-1250",
         "lo\xEE\xBE\x9Dka \xC3\xA9!\r\n", "lo\x9Dka \xE9!\r\n", "loťka é!\r\n", 0},
        {"Utf8TextTakesTypedLinesAsThey", "caf\xC3\xA9\r\n", "windows-1252", "windows-1251", "café ж\r\n", "café ж\r\n",
         "café ж\r\n", 0},
    }),
    TCaseName());

TEST(PaneEncoding, FirstUnstorableLineIsNamedAsSaveWouldNameIt)
{
    const TReread reread =
        RereadTyped("a\xE9\r\nb\xE9\r\nc\r\n", "windows-1252", "windows-1251", "aé\r\nbé ж\r\nc ю\r\n");
    EXPECT_EQ(reread.KeptAsTyped, 2);
    // An assertion that ends the test, since the next lines dereference the optional.
    ASSERT_TRUE(reread.FirstUnstorable);
    // The page named is the old one, although windows-1251 could store "ж": typed text must first
    // pass through the page it was typed in.
    EXPECT_STREQ(reread.FirstUnstorable->what(), "Line 2 holds \"ж\" (U+0436), which windows-1252 cannot store");
    EXPECT_EQ(reread.FirstUnstorable->Line(), 2u);
}

TEST(PaneEncoding, KindOfTextForTheDropDown)
{
    const struct {
        const char* Name;
        // The empty braces in the rows stand for the default form, which the ASCII and code page
        // rows expect to carry no byte order mark.
        TTextForm Form;
        std::string Text;
        TTextKind Kind;
        // Empty for a code page, because that entry depends on which page is chosen and so cannot
        // be fixed.
        std::string Entry;
    } rows[] = {
        {"EmptyIsAscii", {}, "", TTextKind::Ascii, "ASCII (typed text as UTF-8)"},
        {"Ascii",
         {},
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n",
         TTextKind::Ascii,
         "ASCII (typed text as UTF-8)"},
        {"Utf8", {}, CzechUtf8, TTextKind::Utf8, "UTF-8"},
        {"AsciiWithMarkIsUtf8", {TTextEncoding::EightBit, true}, "Hello", TTextKind::Utf8, "UTF-8"},
        {"Utf16Le", {TTextEncoding::Utf16Le, true}, "Hello", TTextKind::Utf16, "UTF-16"},
        {"Utf16BeWithoutMark", {TTextEncoding::Utf16Be, false}, CzechUtf8, TTextKind::Utf16, "UTF-16"},
        {"CodePage", {}, Russian1251, TTextKind::CodePage, ""},
        {"OneStrayByte", {}, CzechUtf8 + "\r\ncaf\xE9", TTextKind::CodePage, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The form counts before the text: a mark turns pure ASCII into UTF-8, and a UTF-16 form
        // wins whatever the text holds. Without either, one line that is not UTF-8 makes the whole
        // text a code page text.
        EXPECT_EQ(TextKindOf(row.Form, row.Text), row.Kind);
        EXPECT_EQ(FixedEncodingEntry(row.Kind), row.Entry);
    }
}

TEST(CodePage, EveryEntryNamesItsScript)
{
    EXPECT_EQ(CodePageEntry("windows-1250"), "windows-1250 (Central European)");
    EXPECT_EQ(CodePageEntry("windows-1251"), "windows-1251 (Cyrillic)");
    EXPECT_EQ(CodePageEntry("KOI8-R"), "KOI8-R (Russian)");
    for (const std::string& page : CodePages()) {
        SCOPED_TRACE(page);
        // A page added to the list without a script of its own fails here under its name.
        EXPECT_FALSE(CodePageScript(page).empty());
    }
}

TEST(CodePage, UnstorableCharacterCarriesItsLine)
{
    // ThrowsMessage looks only at the text of an error, so the exception is caught by hand to read
    // its line number.
    try {
        EncodeCodePage("ж", "windows-1250", 7);
        // Reached only if nothing was thrown. Without it the test would pass when the character
        // was stored.
        FAIL() << "stored";
    } catch (const TError& unstorable) {
        EXPECT_EQ(unstorable.Line(), 7u);
    }
}

/// The length of a longest common subsequence, the slow way.
int CommonLength(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    // t[i][j] is the common length of a from i on and b from j on. The extra row and column stand
    // for empty remainders and stay 0, so the last lines need no special case.
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // Runs backwards because each cell reads the cells at i + 1 and j + 1. The test comes before
    // the decrement, so the unsigned index reaches 0 without wrapping, and an empty list skips the
    // loop.
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    return t[0][0];
}

TEST(PaneEncoding, AlignmentKeepsALongestCommonRunOfLines)
{
    // The fixed seed gives the same sequence on every run, so a round number in a failure can be
    // reproduced.
    std::mt19937 random(15);
    // So few words make repeated lines frequent, blank ones included. Repeats are what give an
    // alignment several ways to go and a chance to miss the longest.
    const std::vector<std::string> words{"", "a", "b", "c", "d"};
    int mismatches = 0;
    // Stops after five rounds of the wrong length, so that a broken alignment does not flood the
    // output.
    for (int round = 0; round < 2000 && mismatches < 5; ++round) {
        // From 0 to 11 lines, so empty lists on either side are covered. The views point into
        // words, which outlives them.
        std::vector<std::string_view> shown(random() % 12);
        std::vector<std::string_view> typed(random() % 12);
        for (auto& line : shown)
            line = words[random() % words.size()];
        for (auto& line : typed)
            line = words[random() % words.size()];
        const TLineAlignment alignment = AlignLines(shown, typed);
        int kept = 0;
        // Starts below 0 so that the first shown line, index 0, passes the check for rising order.
        int last = -1;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            // The index of the shown line that typed line i still is, or negative when it is new
            // or edited.
            const int k = alignment.Kept[i];
            if (k < 0)
                continue;
            ++kept;
            // Strictly rising indexes mean that kept lines neither cross nor share one old line.
            EXPECT_GT(k, last);
            EXPECT_EQ(shown[k], typed[i]);
            last = k;
        }
        // Several alignments can be equally long, so only the number of kept lines is compared,
        // not which ones were chosen.
        if (kept != CommonLength(shown, typed)) {
            ++mismatches;
            ADD_FAILURE() << "round " << round << ": kept " << kept << ", longest " << CommonLength(shown, typed);
        }
    }
}

TEST(PaneEncoding, AlignmentGivesUpPastTheStepLimitButKeepsHeadAndTail)
{
    std::vector<std::string> oldLines;
    std::vector<std::string> newLines;
    // No old line equals a new one, so every line between head and tail has to be replaced, which
    // takes more steps than the limit allows.
    for (int i = 0; i < MaxDiffSteps + 10; ++i) {
        oldLines.push_back("old " + std::to_string(i));
        newLines.push_back("new " + std::to_string(i));
    }
    std::vector<std::string_view> shown{"head"};
    std::vector<std::string_view> typed{"head"};
    // The views are taken only after both string lists are complete. A later push_back could move
    // the strings and leave the views dangling.
    shown.insert(shown.end(), oldLines.begin(), oldLines.end());
    typed.insert(typed.end(), newLines.begin(), newLines.end());
    shown.push_back("tail");
    typed.push_back("tail");
    const TLineAlignment alignment = AlignLines(shown, typed);
    EXPECT_EQ(alignment.Kept.front(), 0);
    // The tail is matched from the end, so it is kept although the search between gave up.
    EXPECT_EQ(alignment.Kept.back(), static_cast<int>(shown.size()) - 1);
    // The lines between stand one for one in place of the old ones.
    EXPECT_EQ(alignment.Kept[5], -1);
    // With "head" at index 0, index 5 is "new 4" in the typed list and "old 4" in the shown one.
    // Kept says the line is not an old one, and Replaced says whose place it takes.
    EXPECT_EQ(alignment.Replaced[5], 5);
}

} // namespace
