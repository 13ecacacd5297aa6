// Mapping a regular file instead of reading it, and what a file shortened meanwhile does.
#include "files/MappedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/SignalCleanup.h"
#include "tests/files/TempFolder.h"

namespace {

TEST(MappedFile, MapsOnlyARegularFileThatFits)
{
    TTempFolder folder;
    const std::string film = folder.Write("film.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n");
    const std::optional<TMappedFile> mapped = TMappedFile::Map(film, 1000);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->Bytes(), "1\r\n00:00:01,000 --> 00:00:02,000\r\n");

    // Everything else is left to the usual readers, which know what to say about it.
    ::mkfifo((folder / "fifo.srt").c_str(), 0600);
    const struct {
        const char* Name;
        std::string File;
        std::size_t MaxSize;
    } others[] = {
        {"larger than allowed", film, 10},
        {"empty", folder.Write("empty.srt", ""), 1000},
        {"missing", folder / "missing.srt", 1000},
        {"a folder", folder.Path().string(), 1000},
        {"a FIFO without writer, not waited for", folder / "fifo.srt", 1000},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.Name);
        EXPECT_FALSE(TMappedFile::Map(other.File, other.MaxSize));
    }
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
        std::optional<TMappedFile> mapped = TMappedFile::Map(input, 1 << 20);
        if (!mapped)
            ::_exit(90);
        TMappedFile::EndOnLostBytes("kalvero-retime: Cannot read file film.sub\n");
        // Another program cuts the file short; the bytes beyond its new end are gone.
        if (::truncate(input.c_str(), 0) != 0)
            ::_exit(91);
        volatile char lost = mapped->Bytes()[2 * 4096];
        (void)lost;
        ::_exit(92);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(err), "kalvero-retime: Cannot read file film.sub\n");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

} // namespace
