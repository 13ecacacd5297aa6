// The one reading path of both programs: a file's text as the reading rules see it, in pieces of any size, and its lines.
#include "files/InputText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "files/FileLines.h"
#include "files/Utf16.h"
#include "process/Workers.h"
#include "tests/files/TempFolder.h"
#include "tests/files/Unprivileged.h"
#include "tests/core/CaseName.h"

namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

/// The ways a file is read that must give the same text and lines: one piece or pieces of a few bytes, read or
/// mapped, on the caller or on workers, the text held or each piece made as it is read.
std::vector<TReading> Readings(TWorkers& workers)
{
    return {{},
            {1, nullptr, false},
            {5, &workers, true},
            {64, &workers, false},
            {SIZE_MAX, nullptr, true},
            {1, nullptr, true, MaxPaneText, false},
            {7, nullptr, false, MaxPaneText, false},
            {SIZE_MAX, nullptr, true, MaxPaneText, false, 4}};
}

/// The text of a file piece by piece, as a conversion reads it, and the fault that cut it short: the pieces held,
/// or each made when it is read and the pieces then settled, in which case a whole piece's text is its bytes, or
/// their UTF-8.
struct TReadText {
    std::vector<std::string> Pieces;
    std::optional<TError> Fault;
};

TReadText ReadText(const TInputText& input)
{
    TReadText read;
    if (input.Held()) {
        read.Pieces.assign(input.Pieces().begin(), input.Pieces().end());
        try {
            input.ThrowFault();
        } catch (const TError& fault) {
            read.Fault = fault;
        }
        return read;
    }
    std::vector<TPieceEnd> ends;
    TPieceBuffers buffers;
    for (std::size_t i = 0; i < input.Count(); ++i) {
        const TTextPiece piece = input.Prepare(i, buffers);
        if (piece.Whole) {
            EXPECT_EQ(input.Form().Encoding == TTextEncoding::EightBit ? std::string(piece.Text)
                                                                       : EncodeUtf16(piece.Text, input.Form().Encoding),
                      input.Bytes(i));
        }
        read.Pieces.emplace_back(piece.Text);
        ends.push_back({piece.Text.size(), piece.EndsText, piece.Fault});
    }
    const TTextEnd end = input.Settle(ends);
    read.Pieces.resize(end.Pieces);
    read.Fault = end.Fault;
    return read;
}

/// The lines the reading rules hand to the parser, then the fault that cut the text short, if any.
std::vector<std::string> FileLines(const std::string& fileName, TFormat format, const TReading& reading = {})
{
    const TInputText input(fileName, format, reading);
    const TReadText text = ReadText(input);
    std::vector<std::string> lines;
    for (const std::string& piece : text.Pieces) {
        if (ForEachFileLine(format, piece, [&](std::string_view line) { lines.emplace_back(line); }) < piece.size())
            break;
    }
    if (text.Fault)
        throw *text.Fault;
    return lines;
}

std::vector<std::string> ReadAllLines(const std::string& fileName)
{
    return FileLines(fileName, TFormat::SubRip);
}

/// The text of a MicroDVD file, its pieces joined.
std::string ReadSubText(const std::string& fileName, std::size_t maxText = MaxPaneText, TReading reading = {})
{
    reading.MaxText = maxText;
    const TInputText input(fileName, TFormat::MicroDvd, reading);
    std::string text;
    for (const std::string& piece : ReadText(input).Pieces)
        text += piece;
    return text;
}

struct TLinesRow {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
};

void PrintTo(const TLinesRow& row, std::ostream* os)
{
    *os << RowText(row.Bytes);
}

class SrtLinesTest : public testing::TestWithParam<TLinesRow> {};

TEST_P(SrtLinesTest, FileBecomesLines)
{
    TTempFolder folder;
    TWorkers workers(3);
    const std::string name = folder.Write("film.srt", GetParam().Bytes);
    for (const TReading& reading : Readings(workers)) {
        SCOPED_TRACE(reading.PieceBytes);
        EXPECT_EQ(FileLines(name, TFormat::SubRip, reading), GetParam().Lines);
    }
}

const std::vector<std::string> Block = {"1", "00:00:18,000 --> 00:00:20,000", "Hello", ""};
const std::string LongLine(3 * 65536 + 7, 'x');

INSTANTIATE_TEST_SUITE_P(
    SrtText, SrtLinesTest,
    testing::ValuesIn(std::vector<TLinesRow>{
        {"LfBreaks", "1\n00:00:18,000 --> 00:00:20,000\nHello\n\n", Block},
        {"CrLfBreaksGiveTheSameLines", "1\r\n00:00:18,000 --> 00:00:20,000\r\nHello\r\n\r\n", Block},
        {"LoneCrVanishes", "A\rB\n", {"AB"}},
        {"OnlyLoneCrsGiveOneLine", "a\rb\rc\r", {"abc"}},
        {"LastLineNeedsNoLf", "a\nb", {"a", "b"}},
        {"Empty", "", {}},
        {"OnlyLf", "\n", {""}},
        {"CtrlZFirstInFileEndsInput",
         "\x1a"
         "a\nb\n",
         {}},
        {"CtrlZStartingFifthLineEndsInput",
         "1\n2\n3\n4\n\x1a"
         "5\n6\n",
         {"1", "2", "3", "4"}},
        {"CtrlZAfterCrIsStillInsideTheLine",
         "a\n\r\x1a"
         "b\n",
         {"a", "\x1a"
               "b"}},
        {"CtrlZInsideLineIsOrdinary",
         "a\x1a"
         "b\nc\x1a\n",
         {"a\x1a"
          "b",
          "c\x1a"}},
        {"NulKept", "a\0b\n"s, {"a\0b"s}},
        {"MarkIsSetAside",
         "\xef\xbb\xbf"
         "1\n",
         {"1"}},
        {"CtrlZRightAfterMarkEndsInput",
         "\xef\xbb\xbf\x1a"
         "1\n",
         {}},
        {"MarkElsewhereIsText",
         "1\n\xef\xbb\xbf"
         "2\n",
         {"1", "\xef\xbb\xbf"
               "2"}},
        {"Utf16Le",
         "\xff\xfe"
         "1\0\r\0\n\0\xe9\0\x1a\0\n\0\x1a\0x\0"s,
         {"1", "\xc3\xa9\x1a"}},
        {"Utf16BeWithoutMark",
         "\0"
         "1\0\n\0\0\0"
         "2"s,
         {"1", "\0"
               "2"s}},
        {"LineLongerThanTheBuffer", LongLine + "\r\nend", {LongLine, "end"}},
        // Pieces of a few bytes end after a LF: the Ctrl+Z that ends the input begins a later one.
        {"CtrlZStartingALaterPiece",
         "yyyyyyy\nz\n\x1a"
         "z\n",
         {"yyyyyyy", "z"}},
        {"CrCrLfLosesBothCrs", "a\r\r\nb\r\n", {"a", "b"}},
        {"Utf16CtrlZStartingALaterPiece",
         "\xff\xfe"
         "a\0b\0c\0\n\0\x1a\0z\0\n\0"s,
         {"abc"}},
    }),
    [](const auto& info) { return std::string(info.param.Name); });

/// A UTF-16 LE file of n ASCII lines, each as long as the reader's buffer, so that characters cross reads.
std::string LongUtf16Lines(int n, const std::string& tail)
{
    std::string utf8;
    for (int i = 0; i < n; ++i)
        utf8 += std::string(32767 + i, static_cast<char>('a' + i)) + "\xf0\x9f\x98\x80\n";
    std::string le = "\xff\xfe";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            le += utf8[i];
            le += '\0';
        } else {
            le += "\x3d\xd8\x00\xde"s; // the surrogate pair of U+1F600
            i += 3;
        }
    }
    return le + tail;
}

TEST(SrtText, Utf16InPiecesAndItsForm)
{
    TTempFolder folder;
    TWorkers workers(3);
    const std::string name = folder.Write("film.srt", LongUtf16Lines(4, ""));
    for (const TReading& reading : Readings(workers)) {
        SCOPED_TRACE(reading.PieceBytes);
        const TInputText input(name, TFormat::SubRip, reading);
        EXPECT_EQ(input.Form().Encoding, TTextEncoding::Utf16Le);
        EXPECT_TRUE(input.Form().Mark);
        std::vector<std::string> expected;
        for (int i = 0; i < 4; ++i)
            expected.push_back(std::string(32767 + i, static_cast<char>('a' + i)) + "\xf0\x9f\x98\x80");
        EXPECT_EQ(FileLines(name, TFormat::SubRip, reading), expected);
    }
}

TEST(SrtText, Utf16FaultComesAfterTheLinesBeforeIt)
{
    TTempFolder folder;
    const struct {
        std::string Tail;
        int Lines;
        const char* Message;
    } rows[] = {
        // The line that holds the fault is not read; the whole lines before it are, however the pieces fall.
        {"o\0k\0\n\0b\0\x00\xdc\n\0"s, 5, "unpaired surrogate at byte offset"},
        {"o\0k\0\n\0b\0"s
         "x",
         5, "odd number of bytes"},
        {"o\0k\0\n\0b\0\x3d\xd8"s, 5, "unpaired surrogate at byte offset"},
        // A Ctrl+Z ends the lines, but the bytes after it must still be UTF-16.
        {"\x1a\0\x00\xdc"s, 4, "unpaired surrogate at byte offset"},
        {"\x1a\0x"s, 4, "odd number of bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Message);
        const std::string name = folder.Write("film.srt", LongUtf16Lines(4, row.Tail));
        TWorkers workers(3);
        for (const TReading& reading : Readings(workers)) {
            SCOPED_TRACE(reading.PieceBytes);
            const TInputText input(name, TFormat::SubRip, reading);
            const TReadText text = ReadText(input);
            int lines = 0;
            for (const std::string& piece : text.Pieces) {
                if (ForEachFileLine(TFormat::SubRip, piece, [&](std::string_view) { ++lines; }) < piece.size())
                    break;
            }
            EXPECT_EQ(lines, row.Lines);
            ASSERT_TRUE(text.Fault);
            EXPECT_THAT(text.Fault->what(), testing::HasSubstr(row.Message));
        }
    }
}

TEST(SrtText, Utf32IsRefusedAtOpen)
{
    TTempFolder folder;
    EXPECT_THAT(
        [&] {
            ReadAllLines(folder.Write("film.srt", "\xff\xfe\0\0"
                                                  "1\0\0\0"s));
        },
        ThrowsMessage<TError>(StrEq("UTF-32 text is not supported")));
}

struct TFormRow {
    const char* Name;
    std::string Bytes;
    std::string Text;
    TTextEncoding Encoding;
    bool Mark;
};

void PrintTo(const TFormRow& row, std::ostream* os)
{
    *os << RowText(row.Bytes);
}

class SubFileTest : public testing::TestWithParam<TFormRow> {};

TEST_P(SubFileTest, TextAndFormOfTheFile)
{
    TTempFolder folder;
    TWorkers workers(3);
    const std::string name = folder.Write("film.sub", GetParam().Bytes);
    for (const TReading& reading : Readings(workers)) {
        SCOPED_TRACE(reading.PieceBytes);
        EXPECT_EQ(ReadSubText(name, MaxPaneText, reading), GetParam().Text);
        const TInputText input(name, TFormat::MicroDvd, reading);
        EXPECT_EQ(input.Form().Encoding, GetParam().Encoding);
        EXPECT_EQ(input.Form().Mark, GetParam().Mark);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SubText, SubFileTest,
    testing::ValuesIn(std::vector<TFormRow>{
        {"LfBreaks", "{1}{2}a\n{3}{4}b\n", "{1}{2}a\r\n{3}{4}b\r\n", TTextEncoding::EightBit, false},
        {"CrLfBreaks", "{1}{2}a\r\n{3}{4}b\r\n", "{1}{2}a\r\n{3}{4}b\r\n", TTextEncoding::EightBit, false},
        {"LoneCrBreaks", "{1}{2}a\r{3}{4}b\r", "{1}{2}a\r\n{3}{4}b\r\n", TTextEncoding::EightBit, false},
        {"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb", TTextEncoding::EightBit, false},
        {"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb", TTextEncoding::EightBit, false},
        // One short break among CR LF pairs, at the start, at the end or between them, is still made CR LF.
        {"LfFirstThenCrLf", "\n{1}{2}a\r\n", "\r\n{1}{2}a\r\n", TTextEncoding::EightBit, false},
        {"CrLfThenCrLast", "{1}{2}a\r\n{3}{4}b\r", "{1}{2}a\r\n{3}{4}b\r\n", TTextEncoding::EightBit, false},
        {"CrLfThenLfAlone", "a\r\n\nb\r\n", "a\r\n\r\nb\r\n", TTextEncoding::EightBit, false},
        {"CutBeforeFirstNul", "a\nb\nc\0d\ne"s, "a\r\nb\r\nc", TTextEncoding::EightBit, false},
        {"NulFirstGivesEmptyText", "\0abc"s, "", TTextEncoding::EightBit, false},
        {"Empty", "", "", TTextEncoding::EightBit, false},
        {"CtrlZAndTabAreOrdinary", "a\x1a\tb", "a\x1a\tb", TTextEncoding::EightBit, false},
        {"NulInALaterPieceEndsTheText", "{1}{2}a\n{3}{4}b\r{5}{6}c\0d\ne\n"s, "{1}{2}a\r\n{3}{4}b\r\n{5}{6}c",
         TTextEncoding::EightBit, false},
        {"EightBitWithoutMark", "{1}{2}a\n", "{1}{2}a\r\n", TTextEncoding::EightBit, false},
        {"MarkSetAside", "\xef\xbb\xbf{1}{2}a\r\n", "{1}{2}a\r\n", TTextEncoding::EightBit, true},
        {"OnlyTheFirstMarkIsSetAside",
         "\xef\xbb\xbf\xef\xbb\xbf"
         "a",
         "\xef\xbb\xbf"
         "a",
         TTextEncoding::EightBit, true},
        {"MarkElsewhereIsText",
         "a\n\xef\xbb\xbf"
         "b",
         "a\r\n\xef\xbb\xbf"
         "b",
         TTextEncoding::EightBit, false},
        {"MarkAlone", "\xef\xbb\xbf", "", TTextEncoding::EightBit, true},
        {"NulRightAfterMark", "\xef\xbb\xbf\0{1}{2}a"s, "", TTextEncoding::EightBit, true},
        {"Utf16LeWithMark",
         "\xff\xfe{\0"
         "1\0}\0\xe9\0\n\0"s,
         "{1}\xc3\xa9\r\n", TTextEncoding::Utf16Le, true},
        {"Utf16BeWithoutMark",
         "\0{\0"
         "1\0}\0\r\0\n"s,
         "{1}\r\n", TTextEncoding::Utf16Be, false},
        // U+0000 ends the text as a NUL byte does.
        {"Utf16NulEndsTheText", "a\0\n\0\0\0b\0"s, "a\r\n", TTextEncoding::Utf16Le, false},
    }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SubText, FaultyUtf16IsRefused)
{
    TTempFolder folder;
    const struct {
        std::string Bytes;
        const char* Message;
    } rows[] = {
        {"\xff\xfe{\0"
         "1"s,
         "Invalid UTF-16 text: odd number of bytes"},
        {"{\0"
         "1\0\x00\xdc"s,
         "Invalid UTF-16 text: unpaired surrogate at byte offset 4"},
        {"\xff\xfe\0\0{\0\0\0"s, "UTF-32 text is not supported"},
        {"\0\0\xfe\xff\0\0\0{"s, "UTF-32 text is not supported"},
        // The text ends at its first NUL, but the whole file is decoded first.
        {"a\0\n\0\0\0b\0\x00\xdc"s, "Invalid UTF-16 text: unpaired surrogate at byte offset 8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Message);
        const std::string name = folder.Write("film.sub", row.Bytes);
        TWorkers workers(3);
        for (const TReading& reading : Readings(workers))
            EXPECT_THAT([&] { ReadSubText(name, MaxPaneText, reading); }, ThrowsMessage<TError>(StrEq(row.Message)));
    }
}

TEST(SubText, TextReadsIntoLinesLikeThePane)
{
    struct TRow {
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const TRow rows[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\r\n\r\n", {"a", "b", ""}}, // two final breaks give an empty last line
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\x1a\r\n\x1a", {"a\x1a", "\x1a"}},
    };
    TTempFolder folder;
    TWorkers workers(3);
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.Bytes));
        const std::string name = folder.Write("film.sub", row.Bytes);
        for (const TReading& reading : Readings(workers))
            EXPECT_EQ(FileLines(name, TFormat::MicroDvd, reading), row.Lines);
    }
}

TEST(SubText, CapacityCountsTheCrLfText)
{
    TTempFolder folder;
    // Five bytes on disk become six in the pane.
    const std::string name = folder.Write("film.sub", "ab\ncd");
    EXPECT_EQ(ReadSubText(name, 6), "ab\r\ncd");
    EXPECT_THAT([&] { ReadSubText(name, 5); }, ThrowsMessage<TError>(StrEq("Text exceeds memo capacity")));
}

} // namespace
