// Mapping a regular file instead of reading it, and what a file shortened meanwhile does.
#include "files/MappedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/SignalCleanup.h"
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

TEST(MappedFile, BytesLostToAShortenedFileEndTheProcessWithItsMessage)
{
    TTempFolder folder;
    const std::string input = folder.Write("film.sub", std::string(3 * 4096, 'x'));
    const std::string temporary = folder.Write(".kalvero-test.tmp", "partial");
    const std::string err = folder / "stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errFd, STDERR_FILENO);
        TSignalCleanup cleanup;
        cleanup.Watch(temporary);
        TMappedFile::EndOnLostBytes("kalvero-retime: File film.sub changed while it was read\n");
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        std::optional<TMappedFile> mapped = TMappedFile::Map(fd, 3 * 4096);
        if (!mapped)
            ::_exit(90);
        // Another program cuts the file short; the bytes beyond its new end are gone.
        if (::truncate(input.c_str(), 0) != 0)
            ::_exit(91);
        // Several threads meet the loss at once; one line is written all the same.
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([&] {
                volatile char lost = mapped->Bytes()[2 * 4096];
                (void)lost;
            });
        for (std::thread& reader : readers)
            reader.join();
        ::_exit(92);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(err), "kalvero-retime: File film.sub changed while it was read\n");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

} // namespace
