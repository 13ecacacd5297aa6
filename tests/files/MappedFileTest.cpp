// Mapping a regular file instead of reading it.
#include "files/MappedFile.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process/SignalPolicy.h"
#include "tests/files/TempFolder.h"

namespace {

TEST(MappedFile, MapsTheBytesOfAnOpenFile)
{
    TTempFolder folder;
    const std::string film = folder.Write("film.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n");
    const int fd = ::open(film.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<TMappedFile> mapped = TMappedFile::Map(fd, 34);
    // The mapping holds the file on its own.
    ::close(fd);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->Bytes(), "1\r\n00:00:01,000 --> 00:00:02,000\r\n");
    EXPECT_FALSE(TMappedFile::Map(-1, 34));
}

// Pins the fault where bytes lost to a file cut short ended the process, and with it the jobs of the other files:
// they read as zeros now, on every thread that meets them, and the mapping says so. A SIGBUS from anywhere else still
// ends the process, its temporary files removed.
TEST(MappedFile, BytesLostToAShortenedFileReadAsZeros)
{
    TTempFolder folder;
    const std::string input = folder.Write("film.sub", std::string(3 * 4096, 'x'));
    const std::string temporary = folder.Write(".kalvero-test.tmp", "partial");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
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
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

} // namespace
