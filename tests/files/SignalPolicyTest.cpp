#include "files/SignalPolicy.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "files/MappedFile.h"
#include "files/SignalCleanup.h"
#include "tests/files/TempFolder.h"

namespace {

/// The status of a child that runs body, which exits by itself or is ended by a signal.
int InChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::_Exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

/// Writes to a pipe whose reader has gone: exits 3 when the write fails with EPIPE.
void WriteToAPipeWithoutReader()
{
    int ends[2];
    if (::pipe(ends) != 0)
        std::_Exit(1);
    ::close(ends[0]);
    if (::write(ends[1], "x", 1) < 0 && errno == EPIPE)
        std::_Exit(3);
    std::_Exit(2);
}

TEST(SignalPolicy, WindowTakesALostPipeReaderAsAFailedWrite)
{
    const int status = InChild([] {
        std::signal(SIGPIPE, SIG_DFL);
        SetSignalPolicy(TProgram::Window);
        WriteToAPipeWithoutReader();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
}

TEST(SignalPolicy, BatchToolEndsOnALostPipeReaderWithoutItsTemporaryFile)
{
    TTempFolder folder;
    const std::string temporary = folder.Write(".kalvero-test.tmp", "partial");
    const int status = InChild([&] {
        std::signal(SIGPIPE, SIG_DFL);
        SetSignalPolicy(TProgram::BatchTool);
        TSignalCleanup cleanup;
        cleanup.Watch(temporary);
        WriteToAPipeWithoutReader();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

// Under nohup a hang-up ends nothing; an ignored SIGPIPE stays ignored in the batch tool too.
TEST(SignalPolicy, LeavesIgnoredSignalsIgnored)
{
    for (const TProgram program : {TProgram::Window, TProgram::BatchTool}) {
        const int status = InChild([program] {
            std::signal(SIGHUP, SIG_IGN);
            std::signal(SIGPIPE, SIG_IGN);
            SetSignalPolicy(program);
            ::raise(SIGHUP);
            ::raise(SIGXFSZ);
            WriteToAPipeWithoutReader();
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
}

// Pins the fault where bytes lost to a file cut short ended the process, and with it the jobs of the other files:
// they read as zeros now, on every thread that meets them, and the mapping says so. A SIGBUS from anywhere else still
// ends the process, its temporary files removed.
TEST(SignalPolicy, BytesLostToAShortenedFileReadAsZeros)
{
    TTempFolder folder;
    const std::string input = folder.Write("film.sub", std::string(3 * 4096, 'x'));
    const std::string temporary = folder.Write(".kalvero-test.tmp", "partial");
    const int status = InChild([&] {
        TSignalCleanup cleanup;
        cleanup.Watch(temporary);
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        std::optional<TMappedFile> mapped = TMappedFile::Map(fd, 3 * 4096);
        if (!mapped || mapped->LostBytes())
            std::_Exit(90);
        // Another program cuts the file short; the bytes beyond its new end are gone.
        if (::truncate(input.c_str(), 4096) != 0)
            std::_Exit(91);
        std::atomic<int> zeros{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([&, i] {
                const volatile char* bytes = mapped->Bytes().data();
                zeros += bytes[2 * 4096 + i] == 0 && bytes[3 * 4096 - 1] == 0 && bytes[4095] == 'x';
            });
        for (std::thread& reader : readers)
            reader.join();
        if (zeros != 4 || !mapped->LostBytes() || !std::filesystem::exists(temporary))
            std::_Exit(92);
        ::raise(SIGBUS);
        std::_Exit(93);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

} // namespace
