#include "files/SignalPolicy.h"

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

// Pins the fault where a message of more than 4096 bytes was cut there without a word.
TEST(SignalPolicy, BytesLostToAShortenedFileEndTheProcessWithTheWholeMessage)
{
    TTempFolder folder;
    const std::string input = folder.Write("film.sub", std::string(3 * 4096, 'x'));
    const std::string temporary = folder.Write(".kalvero-test.tmp", "partial");
    const std::string err = folder / "stderr";
    const std::string message = "kalvero-retime: File " + std::string(5000, 'a') + ".sub changed while it was read\n";
    const int status = InChild([&] {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errFd, STDERR_FILENO);
        TSignalCleanup cleanup;
        cleanup.Watch(temporary);
        EndOnLostBytes(message);
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        std::optional<TMappedFile> mapped = TMappedFile::Map(fd, 3 * 4096);
        if (!mapped)
            std::_Exit(90);
        // Another program cuts the file short; the bytes beyond its new end are gone.
        if (::truncate(input.c_str(), 0) != 0)
            std::_Exit(91);
        // Several threads meet the loss at once; one message is written all the same.
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([&] {
                volatile char lost = mapped->Bytes()[2 * 4096];
                (void)lost;
            });
        for (std::thread& reader : readers)
            reader.join();
        std::_Exit(92);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(ReadFileBytes(err) == message) << ReadFileBytes(err).size() << " bytes instead of " << message.size();
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

} // namespace
