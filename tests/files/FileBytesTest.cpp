// The bytes of a file as it was opened: what fails to open or read it, and how far it is read.
#include "files/FileBytes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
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
#include "tests/files/NoDescriptorLeft.h"
#include "tests/files/TempFolder.h"
#include "tests/files/Unprivileged.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

/// The bytes of a SubRip file, read to its end; a failed read after the open is thrown too.
std::string SrtBytes(const std::string& fileName)
{
    const TFileBytes bytes(fileName, TFormat::SubRip, false, SIZE_MAX);
    if (bytes.ReadFault())
        throw *bytes.ReadFault();
    return std::string(bytes.Bytes());
}

/// The bytes of a MicroDVD file of at most maxBytes.
std::string SubBytes(const std::string& fileName, std::size_t maxBytes = SIZE_MAX)
{
    const TFileBytes bytes(fileName, TFormat::MicroDvd, false, maxBytes);
    return std::string(bytes.Bytes());
}

TEST(SrtFileBytes, OpenFailuresByCause)
{
    TTempFolder folder;
    const std::string plainFile = folder.Write("plain.srt", "1\n");
    struct TRow {
        std::string FileName;
        const char* Message;
    };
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
        EXPECT_THAT([&] { SrtBytes(row.FileName); }, ThrowsMessage<TError>(StrEq(row.Message)));
    }
}

TEST(SrtFileBytes, UnreadableFileIsAccessDenied)
{
    const TUnprivileged outcome = RunUnprivileged([] {
        TTempFolder folder;
        const std::string name = folder.Write("locked.srt", "1\n");
        ::chmod(name.c_str(), 0);
        EXPECT_THAT([&] { SrtBytes(name); }, ThrowsMessage<TError>(StrEq("File access denied")));
        return !testing::Test::HasFailure();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        GTEST_SKIP() << "root cannot become an unprivileged user here";
    EXPECT_EQ(outcome, TUnprivileged::Passed);
}

TEST(SrtFileBytes, NoDescriptorLeftIsTooManyOpenFiles)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "1\n");
    const std::exception_ptr failure = WithNoDescriptorLeft([&] { SrtBytes(name); });
    EXPECT_THAT(
        [&] {
            if (failure)
                std::rethrow_exception(failure);
        },
        ThrowsMessage<TError>(StrEq("Too many open files")));
}

TEST(SrtFileBytes, OtherErrorCodesShowTheirNumber)
{
    EXPECT_EQ(SrtErrorMessage(ENAMETOOLONG, "x"), "I/O error " + std::to_string(ENAMETOOLONG));
    EXPECT_EQ(SrtErrorMessage(ENFILE, "x"), "Too many open files");
    EXPECT_EQ(SrtErrorMessage(EPERM, "x"), "File access denied");
}

TEST(SubFileBytes, OpenFailuresNameTheFile)
{
    TTempFolder folder;
    for (const std::string& name : {folder / "missing.sub", folder / "no-folder/film.sub", folder.Path().string()}) {
        SCOPED_TRACE(name);
        EXPECT_THAT([&] { SubBytes(name); }, ThrowsMessage<TError>(StrEq("Cannot open file " + name)));
    }
}

TEST(SubFileBytes, UnreadableFileCannotBeOpened)
{
    const TUnprivileged outcome = RunUnprivileged([] {
        TTempFolder folder;
        const std::string name = folder.Write("locked.sub", "{1}{2}a\r\n");
        ::chmod(name.c_str(), 0);
        EXPECT_THAT([&] { SubBytes(name); }, ThrowsMessage<TError>(StrEq("Cannot open file " + name)));
        return !testing::Test::HasFailure();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        GTEST_SKIP() << "root cannot become an unprivileged user here";
    EXPECT_EQ(outcome, TUnprivileged::Passed);
}

TEST(SubFileBytes, ReadFailureAfterOpenNamesTheFile)
{
    // Reading the process's own memory at address 0 fails with EIO once the file is open.
    const std::string name = "/proc/self/mem";
    EXPECT_THAT([&] { SubBytes(name); }, ThrowsMessage<TError>(StrEq("Cannot read file " + name)));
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

class SubFileBytesBound : public testing::TestWithParam<TBoundRow> {};

TEST_P(SubFileBytesBound, ReadsNoFurtherThanTheCapacity)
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
        text = SubBytes(name, Capacity);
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

INSTANTIATE_TEST_SUITE_P(Sources, SubFileBytesBound, testing::ValuesIn(BoundRows),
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
TEST(SubFileBytes, EndlessDeviceIsRefused)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string message;
        try {
            SubBytes("/dev/zero", Capacity);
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
