/*
 * Checks TSrtReader, which hands out a subtitle file line by line, and SrtErrorMessage, which
 * words system errors. A table of bytes and expected lines covers breaks, Ctrl+Z, marks and
 * UTF-16, with some sizes derived from TSrtReader::BufferSize so that breaks and lines meet the
 * edge of a read. The other tests provoke failures with damaged text, bad paths, permissions and a
 * lowered descriptor limit, and compare the TError messages. Files the tests write go into a
 * TTempFolder, which must outlive the reading.
 */
#include "files/SrtReader.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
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

// Failures at opening and at reading both leave here as exceptions, which OpenFailuresByCause
// relies on. The check inside is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::vector<std::string> ReadAllLines(const std::string& fileName)
{
    TSrtReader reader(fileName);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    // The end stays the end.
    EXPECT_FALSE(reader.ReadLine(line));
    reader.Close();
    return lines;
}

struct TLinesRow {
    // Becomes the last part of the test's name, so it must be unique in the table and hold no
    // spaces or punctuation.
    const char* Name;
    // A std::string rather than a C string, because some rows hold NUL bytes; those rows need the
    // s suffix, or the text would end at the first NUL.
    std::string Bytes;
    std::vector<std::string> Lines;
};

class SrtLinesTest : public testing::TestWithParam<TLinesRow> {};

TEST_P(SrtLinesTest, FileBecomesLines)
{
    TTempFolder folder;
    EXPECT_EQ(ReadAllLines(folder.Write("film.srt", GetParam().Bytes)), GetParam().Lines);
}

// The blank line counts as an empty fourth line, but the LF that ends it opens no fifth one. The
// LF and the CR LF rows share this result.
const std::vector<std::string> Block = {"1", "00:00:18,000 --> 00:00:20,000", "Hello", ""};
const std::string LongLine(3 * TSrtReader::BufferSize + 7, 'x');

// Literals are split after an escape such as "\x1a" when a hex digit follows, since "\x1ab" would
// be read as one escape. In the Utf16Le row the Ctrl+Z after U+00E9 is kept as text, while the one
// that starts the third line ends the input before the x.
INSTANTIATE_TEST_SUITE_P(
    SrtReader, SrtLinesTest,
    testing::ValuesIn(std::vector<TLinesRow>{
        {"LfBreaks", "1\n00:00:18,000 --> 00:00:20,000\nHello\n\n", Block},
        {"CrLfBreaksGiveTheSameLines", "1\r\n00:00:18,000 --> 00:00:20,000\r\nHello\r\n\r\n", Block},
        {"LoneCrVanishes", "A\rB\n", {"AB"}},
        {"OnlyLoneCrsGiveOneLine", "a\rb\rc\r", {"abc"}},
        {"LastLineNeedsNoLf", "a\nb", {"a", "b"}},
        {"Empty", "", {}},
        {"OnlyLf", "\n", {""}},
        {"CtrlZFirstInFileEndsInput", "\x1a" "a\nb\n", {}},
        {"CtrlZStartingFifthLineEndsInput", "1\n2\n3\n4\n\x1a" "5\n6\n", {"1", "2", "3", "4"}},
        {"CtrlZAfterCrIsStillInsideTheLine", "a\n\r\x1a" "b\n", {"a", "\x1a" "b"}},
        {"CtrlZInsideLineIsOrdinary", "a\x1a" "b\nc\x1a\n", {"a\x1a" "b", "c\x1a"}},
        {"NulKept", "a\0b\n"s, {"a\0b"s}},
        {"MarkIsSetAside", "\xef\xbb\xbf" "1\n", {"1"}},
        {"CtrlZRightAfterMarkEndsInput", "\xef\xbb\xbf\x1a" "1\n", {}},
        {"MarkElsewhereIsText", "1\n\xef\xbb\xbf" "2\n", {"1", "\xef\xbb\xbf" "2"}},
        {"Utf16Le", "\xff\xfe" "1\0\r\0\n\0\xe9\0\x1a\0\n\0\x1a\0x\0"s, {"1", "\xc3\xa9\x1a"}},
        {"Utf16BeWithoutMark", "\0" "1\0\n\0\0\0" "2"s, {"1", "\0" "2"s}},
        {"LineLongerThanTheBuffer", LongLine + "\r\nend", {LongLine, "end"}},
        // The CR of a CR LF is the last byte of the first read and the LF the first byte of the next.
        {"CrLfAcrossReads", std::string(TSrtReader::BufferSize - 1, 'y') + "\r\nz", {std::string(TSrtReader::BufferSize - 1, 'y'), "z"}},
        // The LF ends the first read, and the Ctrl+Z that ends the input begins the next.
        {"CtrlZFirstInSecondRead", std::string(TSrtReader::BufferSize - 1, 'y') + "\n\x1a" "z\n", {std::string(TSrtReader::BufferSize - 1, 'y')}},
    }),
    [](const auto& info) { return std::string(info.param.Name); });

/// A UTF-16 LE file of n ASCII lines, each as long as the reader's buffer, so that characters cross reads.
std::string LongUtf16Lines(int n, const std::string& tail)
{
    std::string utf8;
    for (int i = 0; i < n; ++i)
        utf8 += std::string(TSrtReader::BufferSize / 2 - 1 + i, static_cast<char>('a' + i)) + "\xf0\x9f\x98\x80\n";
    std::string le = "\xff\xfe";
    // Good only for this text: a byte below 0x80 gets a zero high byte, and a byte from 0x80 up is
    // taken as the start of U+1F600, the sole other character.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            le += utf8[i];
            le += '\0';
        } else {
            // The s suffix matters: the third byte is NUL, and a plain literal would end there.
            le += "\x3d\xd8\x00\xde"s; // the surrogate pair of U+1F600
            // Skips three of the character's four UTF-8 bytes; the loop's own step passes the
            // fourth.
            i += 3;
        }
    }
    // The tail is added as raw bytes, so callers give it in UTF-16 LE already, or damaged on
    // purpose.
    return le + tail;
}

TEST(SrtReader, Utf16AcrossReadsAndItsForm)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", LongUtf16Lines(4, ""));
    TSrtReader reader(name);
    // The form is asked for before any line is read, so opening alone must settle it.
    EXPECT_EQ(reader.Form().Encoding, TTextEncoding::Utf16Le);
    EXPECT_TRUE(reader.Form().Mark);
    std::string line;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, std::string(TSrtReader::BufferSize / 2 - 1 + i, static_cast<char>('a' + i)) + "\xf0\x9f\x98\x80");
    }
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST(SrtReader, Utf16FaultComesAfterTheLinesBeforeIt)
{
    TTempFolder folder;
    const struct {
        std::string Tail;
        // Lines handed out before the fault: the four long ones, plus "ok" where the tail
        // completes it.
        int Lines;
        // Only a part of the message, since the byte offset in it would depend on BufferSize.
        const char* Message;
    } rows[] = {
        // The line that holds the fault is not read; the whole lines before it are, however the reads fall.
        {"o\0k\0\n\0b\0\x00\xdc\n\0"s, 5, "unpaired surrogate at byte offset"},
        {"o\0k\0\n\0b\0"s "x", 5, "odd number of bytes"},
        {"o\0k\0\n\0b\0\x3d\xd8"s, 5, "unpaired surrogate at byte offset"},
        // A Ctrl+Z ends the lines, but the bytes after it must still be UTF-16.
        {"\x1a\0\x00\xdc"s, 4, "unpaired surrogate at byte offset"},
        {"\x1a\0x"s, 4, "odd number of bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Message);
        // Built outside the EXPECT_THAT, so the fault has to come from ReadLine; a throw at
        // opening would fail the test.
        TSrtReader reader(folder.Write("film.srt", LongUtf16Lines(4, row.Tail)));
        std::string line;
        int lines = 0;
        // The count is captured by reference and so survives the exception.
        EXPECT_THAT([&] { while (reader.ReadLine(line)) ++lines; },
                    ThrowsMessage<TError>(testing::HasSubstr(row.Message)));
        EXPECT_EQ(lines, row.Lines);
        // After the fault the reader is at its end: it neither throws again nor hands out the
        // broken line.
        EXPECT_FALSE(reader.ReadLine(line));
    }
}

TEST(SrtReader, Utf32IsRefusedAtOpen)
{
    TTempFolder folder;
    // The first two bytes alone would be the UTF-16 LE mark; the two zero bytes after them make it
    // the UTF-32 one.
    EXPECT_THAT([&] { TSrtReader reader(folder.Write("film.srt", "\xff\xfe\0\0" "1\0\0\0"s)); },
                ThrowsMessage<TError>(StrEq("UTF-32 text is not supported")));
}

TEST(SrtReader, OpenFailuresByCause)
{
    TTempFolder folder;
    const std::string plainFile = folder.Write("plain.srt", "1\n");
    struct TRow {
        std::string FileName;
        const char* Message;
    };
    // A missing file and a missing folder both give ENOENT, so the error code alone cannot tell
    // the first two messages apart; the path has to be looked at too.
    const TRow rows[] = {
        {folder / "missing.srt", "File not found"},
        {folder / "no-folder/film.srt", "Invalid filename"},
        {folder / "no-folder/deeper/film.srt", "Invalid filename"},
        {plainFile + "/film.srt", "Invalid filename"}, // a file stands where a folder should
        {folder.Path().string(), "File access denied"},
        {"/proc/self/mem", "I/O error 5"}, // opens, but reading address 0 fails with EIO
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.FileName);
        EXPECT_THAT([&] { ReadAllLines(row.FileName); }, ThrowsMessage<TError>(StrEq(row.Message)));
    }
}

TEST(SrtReader, UnreadableFileIsAccessDenied)
{
    const TUnprivileged outcome = RunUnprivileged([] {
        // Made inside the check, so that the folder belongs to the user who runs it.
        TTempFolder folder;
        const std::string name = folder.Write("locked.srt", "1\n");
        ::chmod(name.c_str(), 0);
        EXPECT_THAT([&] { TSrtReader reader(name); }, ThrowsMessage<TError>(StrEq("File access denied")));
        // As root this runs in a child process, whose failed expectations reach the parent only
        // through this result.
        return !testing::Test::HasFailure();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        GTEST_SKIP() << "root cannot become an unprivileged user here";
    EXPECT_EQ(outcome, TUnprivileged::Passed);
}

TEST(SrtReader, NoDescriptorLeftIsTooManyOpenFiles)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "1\n");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // Take every descriptor below a small soft limit, then give them and the limit back.
    const int probe = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    ::close(probe);
    // The copy keeps the hard limit, because an ordinary process could not raise that again
    // afterwards.
    rlimit tight = old;
    // open gives the lowest free number, so probe is the first one free. With probe 3 the limit is
    // 11, which leaves at most the numbers 3 to 10.
    tight.rlim_cur = static_cast<rlim_t>(probe) + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        held.push_back(fd);
    // The failure is looked at only once the descriptors are back: the sanitizers may need one to inspect it.
    std::exception_ptr failure;
    try {
        TSrtReader reader(name);
    } catch (...) {
        failure = std::current_exception();
    }
    for (int fd : held)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    // If the reader opened after all, failure is null, nothing is thrown and the expectation
    // fails.
    EXPECT_THAT([&] { if (failure) std::rethrow_exception(failure); },
                ThrowsMessage<TError>(StrEq("Too many open files")));
}

TEST(SrtReader, OtherErrorCodesShowTheirNumber)
{
    EXPECT_EQ(SrtErrorMessage(ENAMETOOLONG, "x"), "I/O error " + std::to_string(ENAMETOOLONG));
    // ENFILE, the system's own table being full, shares its text with the process limit tested
    // above.
    EXPECT_EQ(SrtErrorMessage(ENFILE, "x"), "Too many open files");
    EXPECT_EQ(SrtErrorMessage(EPERM, "x"), "File access denied");
}

TEST(SrtReader, CloseTwiceAndReadAfterClose)
{
    TTempFolder folder;
    TSrtReader reader(folder.Write("film.srt", "a\nb\n"));
    std::string line;
    // Leaves "b" unread, so the false after closing comes from Close and not from the end of the
    // file.
    ASSERT_TRUE(reader.ReadLine(line));
    reader.Close();
    reader.Close();
    EXPECT_FALSE(reader.ReadLine(line));
}

} // namespace
