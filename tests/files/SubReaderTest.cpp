#include "files/SubReader.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

constexpr std::size_t Capacity = std::size_t(1) << 20;

/// Feeds a pipe from a thread: count bytes of "a", or, with endless, zeros until the reader goes away (at most 64
/// capacities).
class TPipeFeeder {
public:
    TPipeFeeder(const std::string& name, std::size_t count, bool endless)
        : FThread([this, name, count, endless] {
              const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
              if (fd < 0)
                  return;
              const std::string bytes(65536, endless ? '\0' : 'a');
              const std::size_t total = endless ? 64 * Capacity : count;
              while (FWritten < total) {
                  const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), total - FWritten));
                  if (n <= 0)
                      break;
                  FWritten += static_cast<std::size_t>(n);
              }
              ::close(fd);
          })
    {
    }
    /// What the reader took before it stopped.
    std::size_t Written()
    {
        FThread.join();
        return FWritten;
    }

private:
    std::size_t FWritten = 0;
    std::thread FThread;
};

/// What a source of bytes is, how many it gives, and whether its text fits the capacity.
struct TBoundRow {
    const char* Name;
    enum { File, SparseFile, Pipe, EndlessPipe } Kind;
    std::size_t Bytes;
    bool Fits;
};

const TBoundRow BoundRows[] = {
    {"FileAtCapacity", TBoundRow::File, Capacity, true},
    {"FileOneBeyond", TBoundRow::File, Capacity + 1, false},
    // Pins the fault where a file far beyond the capacity was read whole before it was looked at; here its text,
    // ending at the first NUL, was even taken as empty.
    {"FileOfZerosBeyond", TBoundRow::SparseFile, 64 * Capacity, false},
    {"PipeAtCapacity", TBoundRow::Pipe, Capacity, true},
    {"PipeOneBeyond", TBoundRow::Pipe, Capacity + 1, false},
    // Pins the fault where a pipe was read until it ended, however long that took.
    {"EndlessPipeOfZeros", TBoundRow::EndlessPipe, 0, false},
};

void PrintTo(const TBoundRow& row, std::ostream* os)
{
    *os << row.Name;
}

class SubReaderBound : public testing::TestWithParam<TBoundRow> {};

TEST_P(SubReaderBound, ReadsNoFurtherThanTheCapacity)
{
    const TBoundRow& row = GetParam();
    TTempFolder folder;
    const std::string name = folder / "film.sub";
    std::optional<TPipeFeeder> feeder;
    if (row.Kind == TBoundRow::File) {
        folder.Write("film.sub", std::string(row.Bytes, 'a'));
    } else if (row.Kind == TBoundRow::SparseFile) {
        folder.Write("film.sub", "");
        ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(row.Bytes)), 0);
    } else {
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        feeder.emplace(name, row.Bytes, row.Kind == TBoundRow::EndlessPipe);
    }
    // The feeder learns that the reader went away from a failed write, not from SIGPIPE.
    const auto oldPipeAction = std::signal(SIGPIPE, SIG_IGN);
    std::string text;
    std::optional<std::string> failure;
    try {
        text = ReadSubText(name, Capacity);
    } catch (const TError& error) {
        failure = error.what();
    }
    const std::size_t written = feeder ? feeder->Written() : 0;
    std::signal(SIGPIPE, oldPipeAction);
    if (row.Fits) {
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(text, std::string(row.Bytes, 'a'));
    } else {
        EXPECT_EQ(failure, "Text exceeds memo capacity");
    }
    // The reader stops one byte beyond the capacity; the pipe holds a little more.
    if (row.Kind == TBoundRow::EndlessPipe) {
        EXPECT_LT(written, 2 * Capacity);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SubReaderBound, testing::ValuesIn(BoundRows),
                         [](const auto& info) { return std::string(info.param.Name); });

/// The memory a process holds, from the system's count of its resident pages.
std::size_t ResidentBytes(pid_t pid)
{
    std::FILE* statm = std::fopen(("/proc/" + std::to_string(pid) + "/statm").c_str(), "r");
    unsigned long size = 0, resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Pins the fault where /dev/zero as a ".sub" was read until memory ran out. The reading runs in a child, which is
// stopped should it ever hold more than 512 MiB, so that the fault fails the test instead of the machine.
TEST(SubReader, EndlessDeviceIsRefused)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string message;
        try {
            ReadSubText("/dev/zero", Capacity);
        } catch (const TError& error) {
            message = error.what();
        }
        std::_Exit(message == "Text exceeds memo capacity" ? 0 : 1);
    }
    int status = 0;
    bool stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (ResidentBytes(child) > (std::size_t(512) << 20) || std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(stopped) << "reading /dev/zero went on and on";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
