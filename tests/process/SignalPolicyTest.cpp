#include "process/SignalPolicy.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// Pins the fault where a name was watched before its O_EXCL open, so that a signal coming when the name turned out
// to be taken removed another save's file.
TEST(SignalCleanup, WatchesOnlyAFileItMade)
{
    TTempFolder folder;
    const TFileDescriptor handle = TFileDescriptor::Open(folder.Path().string(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(handle);
    const std::string taken = folder.Write(".kalvero-taken.tmp", "another save's");
    TSignalCleanup cleanup;
    errno = 0;
    EXPECT_FALSE(cleanup.Create(handle, ".kalvero-taken.tmp"));
    EXPECT_EQ(errno, EEXIST);
    RemoveWatchedFiles();
    EXPECT_EQ(ReadFileBytes(taken), "another save's");

    EXPECT_TRUE(cleanup.Create(handle, ".kalvero-made.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".kalvero-made.tmp"));
    RemoveWatchedFiles();
    EXPECT_FALSE(std::filesystem::exists(folder / ".kalvero-made.tmp"));

    EXPECT_TRUE(cleanup.Create(handle, ".kalvero-kept.tmp"));
    cleanup.Forget();
    RemoveWatchedFiles();
    EXPECT_TRUE(std::filesystem::exists(folder / ".kalvero-kept.tmp"));
}

} // namespace
