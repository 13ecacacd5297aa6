// Mapping a regular file instead of reading it.
#include "files/MappedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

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

} // namespace
