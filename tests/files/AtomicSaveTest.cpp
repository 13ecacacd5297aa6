#include "files/AtomicSave.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "tests/files/TempFolder.h"
#include "tests/files/Unprivileged.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

std::set<std::string> Names(const TTempFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const std::string& fileName)
{
    struct stat st {};
    EXPECT_EQ(::stat(fileName.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(AtomicSave, NewFileGetsBytesAndUmaskMode)
{
    TTempFolder folder;
    const mode_t oldMask = ::umask(027);
    const std::string name = folder / "film.srt";
    SaveFileAtomically(name, std::string("1\r\n\0\xff\r\n", 7));
    ::umask(oldMask);
    EXPECT_EQ(ReadFileBytes(name), std::string("1\r\n\0\xff\r\n", 7));
    EXPECT_EQ(ModeOf(name), 0640u);
    EXPECT_EQ(Names(folder), std::set<std::string>{"film.srt"});
}

TEST(AtomicSave, ReplacedFileKeepsModeAndNoOldBytes)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.sub", "{1}{2}a much longer old text\r\n");
    ::chmod(name.c_str(), 0604);
    SaveFileAtomically(name, "{5}{6}b\r\n");
    EXPECT_EQ(ReadFileBytes(name), "{5}{6}b\r\n");
    EXPECT_EQ(ModeOf(name), 0604u);
    SaveFileAtomically(name, "");
    EXPECT_EQ(ReadFileBytes(name), "");
    EXPECT_EQ(Names(folder), std::set<std::string>{"film.sub"});
}

TEST(AtomicSave, LinkedFileIsReplacedAndLinkStays)
{
    TTempFolder folder;
    const std::string real = folder.Write("real.srt", "old");
    const std::string link = folder / "link.srt";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    SaveFileAtomically(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), "new");
}

// Pins the fault where a rename put a plain file in the place of /dev/null.
TEST(AtomicSave, PipeIsWrittenInPlace)
{
    TTempFolder folder;
    const std::string pipe = folder / "pipe.srt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is open first, so that opening the pipe for writing does not wait.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    SaveFileAtomically(pipe, "1\r\n");
    char bytes[8] = {};
    EXPECT_EQ(::read(reader, bytes, sizeof bytes), 3);
    ::close(reader);
    EXPECT_STREQ(bytes, "1\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Names(folder), std::set<std::string>{"pipe.srt"});
}

TEST(AtomicSave, CannotCreateLeavesEverythingAsItWas)
{
    TTempFolder folder;
    const std::string readOnly = folder.Write("read-only.srt", "old");
    ::chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(folder / "film.srt");
    const std::string plainFile = folder.Write("plain", "x");
    for (const std::string& name : {folder / "no-folder/film.srt", folder / "film.srt", readOnly, plainFile + "/film.srt"}) {
        SCOPED_TRACE(name);
        const auto before = Names(folder);
        EXPECT_THAT([&] { SaveFileAtomically(name, "new"); }, ThrowsMessage<TError>(StrEq("Cannot create file " + name)));
        EXPECT_EQ(Names(folder), before);
    }
    // Read-only holds for root too, since the check is made on the permission bits.
    EXPECT_EQ(ReadFileBytes(readOnly), "old");
}

TEST(AtomicSave, ClosedFolderCannotCreate)
{
    const TUnprivileged outcome = RunUnprivileged([] {
        TTempFolder folder;
        const std::string sub = folder / "closed";
        std::filesystem::create_directory(sub);
        const std::string name = folder.Write("closed/film.srt", "old");
        ::chmod(sub.c_str(), 0555);
        EXPECT_THAT([&] { SaveFileAtomically(name, "new"); }, ThrowsMessage<TError>(StrEq("Cannot create file " + name)));
        EXPECT_EQ(ReadFileBytes(name), "old");
        return !testing::Test::HasFailure();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        GTEST_SKIP() << "root cannot become an unprivileged user here";
    EXPECT_EQ(outcome, TUnprivileged::Passed);
}

TEST(AtomicSave, UncommittedFileChangesNothing)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    {
        TAtomicFile file(name);
        file.Write("new");
    }
    EXPECT_EQ(ReadFileBytes(name), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"film.srt"});
}

// The child's side: under a 1000-byte file size limit a 5000-byte save fails part-way; exits 0 when the old file and
// nothing else is left.
[[noreturn]] void SaveUnderSizeLimit(const TTempFolder& folder, const std::string& name)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string message;
    try {
        SaveFileAtomically(name, std::string(5000, 'x'));
    } catch (const TError& error) {
        message = error.what();
    }
    const bool keptOld = ReadFileBytes(name) == "old";
    const bool noTemp = Names(folder) == std::set<std::string>{"film.srt"};
    std::fprintf(stderr, "message=%s keptOld=%d noTemp=%d\n", message.c_str(), keptOld, noTemp);
    std::_Exit(message == "Stream write error" && keptOld && noTemp ? 0 : 1);
}

TEST(AtomicSaveDeathTest, WriteFailingPartWayKeepsOldFile)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    EXPECT_EXIT(SaveUnderSizeLimit(folder, name), testing::ExitedWithCode(0),
                "message=Stream write error keptOld=1 noTemp=1");
}

} // namespace
