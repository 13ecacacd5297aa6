#include "files/AtomicSave.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <ctime>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "files/FileIdentity.h"
#include "tests/files/NoDescriptorLeft.h"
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

struct stat StatOf(const std::string& fileName)
{
    struct stat st {};
    EXPECT_EQ(::stat(fileName.c_str(), &st), 0) << fileName;
    return st;
}

mode_t ModeOf(const std::string& fileName)
{
    return StatOf(fileName).st_mode & 07777;
}

/// The failure of a save, or nothing when it succeeds.
std::optional<std::string> SaveFailure(const std::string& fileName, std::string_view bytes)
{
    try {
        SaveFileAtomically(fileName, bytes);
    } catch (const TError& error) {
        return error.what();
    }
    return std::nullopt;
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
    for (const std::string& name :
         {folder / "no-folder/film.srt", folder / "film.srt", readOnly, plainFile + "/film.srt"}) {
        SCOPED_TRACE(name);
        const auto before = Names(folder);
        EXPECT_THAT([&] { SaveFileAtomically(name, "new"); },
                    ThrowsMessage<TError>(StrEq("Cannot create file " + name)));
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
        EXPECT_THAT([&] { SaveFileAtomically(name, "new"); },
                    ThrowsMessage<TError>(StrEq("Cannot create file " + name)));
        EXPECT_EQ(ReadFileBytes(name), "old");
        return !testing::Test::HasFailure();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        GTEST_SKIP() << "root cannot become an unprivileged user here";
    EXPECT_EQ(outcome, TUnprivileged::Passed);
}

// Pins the fault where a file replaced by root became root's, so that its owner might no longer read it.
TEST(AtomicSave, ReplacedFileKeepsOwnerAndGroup)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    uid_t owner = ::geteuid();
    gid_t group = 65534;
    if (owner == 0) {
        owner = 65534;
    } else {
        // Others may give a file only a group of their own; the one they make a file with proves nothing.
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
        groups.resize(static_cast<std::size_t>(std::max(0,
                                                        ::getgroups(static_cast<int>(groups.size()), groups.data()))));
        const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end())
            GTEST_SKIP() << "only root can give a file away, and this user has a single group";
        group = *other;
    }
    ASSERT_EQ(::chown(name.c_str(), owner, group), 0);
    // A change of owner clears the set-group-ID bit, so the bits are set last.
    ASSERT_EQ(::chmod(name.c_str(), 02640), 0);
    SaveFileAtomically(name, "new");
    const struct stat st = StatOf(name);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(ReadFileBytes(name), "new");
}

/// A name that stands for a descriptor of this process. In Pattern %d is the descriptor, %p the process id and %w
/// the way up from the working folder to "/"; "%l" is a link in the folder to /dev/fd/%d. Fd is the descriptor the
/// name is bound to, or -1 for any.
struct TDescriptorCase {
    const char* Name;
    const char* Pattern;
    int Fd;
};

const TDescriptorCase DescriptorCases[] = {
    {"DevStdout", "/dev/stdout", STDOUT_FILENO},
    {"DevStderr", "/dev/stderr", STDERR_FILENO},
    {"DevFd", "/dev/fd/%d", -1},
    {"ProcSelf", "/proc/self/fd/%d", -1},
    {"ProcPid", "/proc/%p/fd/%d", -1},
    {"ProcThreadSelf", "/proc/thread-self/fd/%d", -1},
    {"ProcMainTask", "/proc/self/task/%p/fd/%d", -1},
    {"OddlySpelled", "//dev/./fd/../fd//%d", -1},
    {"RelativeToWorkingFolder", "%wdev/stdout", STDOUT_FILENO},
    {"ThroughALink", "%l", -1},
};

std::string Expand(std::string pattern, int fd, const TTempFolder& folder)
{
    if (pattern == "%l") {
        const std::string link = folder / "out.srt";
        const std::string linked = "/dev/fd/" + std::to_string(fd);
        EXPECT_EQ(::symlink(linked.c_str(), link.c_str()), 0);
        return link;
    }
    std::string up;
    for (const auto& piece : std::filesystem::current_path().relative_path())
        up += piece.empty() ? "" : "../";
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"%d", std::to_string(fd)},
                                     {"%p", std::to_string(::getpid())},
                                     {"%w", up}}) {
        for (std::size_t at; (at = pattern.find(key)) != std::string::npos;)
            pattern.replace(at, key.size(), value);
    }
    return pattern;
}

void PrintTo(const TDescriptorCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AtomicSaveDescriptor : public testing::TestWithParam<TDescriptorCase> {};

// Pins the fault where the file behind /dev/stdout was replaced: "{ echo HEADER; save; echo FOOTER; } > log" lost
// both lines, and ">> log" lost the log.
TEST_P(AtomicSaveDescriptor, IsWrittenWhereItStands)
{
    const TDescriptorCase& c = GetParam();
    TTempFolder folder;
    const std::string log = folder / "log";
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "HEADER\n", 7), 7);
    const ino_t inode = StatOf(log).st_ino;
    std::fflush(nullptr);
    const int kept = c.Fd >= 0 ? ::dup(c.Fd) : -1;
    if (c.Fd >= 0) {
        ::dup2(fd, c.Fd);
        ::close(fd);
        fd = c.Fd;
    }
    const std::string name = Expand(c.Pattern, fd, folder);
    const std::optional<std::string> failure = SaveFailure(name, "BODY\n");
    const bool footer = ::write(fd, "FOOTER\n", 7) == 7;
    if (kept >= 0) {
        ::dup2(kept, c.Fd);
        ::close(kept);
    } else {
        ::close(fd);
    }
    EXPECT_EQ(failure, std::nullopt) << name;
    EXPECT_TRUE(footer);
    EXPECT_EQ(ReadFileBytes(log), "HEADER\nBODY\nFOOTER\n") << name;
    EXPECT_EQ(StatOf(log).st_ino, inode);
    const auto names = Names(folder);
    EXPECT_EQ(names.count("log"), 1u);
    EXPECT_EQ(names.size(), c.Pattern == std::string("%l") ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, AtomicSaveDescriptor, testing::ValuesIn(DescriptorCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The path decides, not the file: a file named by its own name is replaced whole, even while standard output is on it.
TEST(AtomicSave, OwnNameIsReplacedWhileStandardOutputIsOnIt)
{
    TTempFolder folder;
    const std::string log = folder.Write("log", "HEADER\n");
    const ino_t inode = StatOf(log).st_ino;
    std::fflush(nullptr);
    const int kept = ::dup(STDOUT_FILENO);
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    const std::optional<std::string> failure = SaveFailure(log, "BODY\n");
    ::dup2(kept, STDOUT_FILENO);
    ::close(kept);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(ReadFileBytes(log), "BODY\n");
    EXPECT_NE(StatOf(log).st_ino, inode);
    EXPECT_EQ(Names(folder), std::set<std::string>{"log"});
}

TEST(AtomicSave, DescriptorThatCannotTakeBytesCannotCreate)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    const int readOnly = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    const int closed = ::dup(readOnly);
    ::close(closed);
    for (const int fd : {readOnly, closed}) {
        const std::string target = "/dev/fd/" + std::to_string(fd);
        SCOPED_TRACE(target);
        EXPECT_EQ(SaveFailure(target, "new"), "Cannot create file " + target);
    }
    ::close(readOnly);
    EXPECT_EQ(ReadFileBytes(name), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"film.srt"});
}

/// A target that is no plain file by its plain name: what Make leaves in the folder and names, the failure expected
/// (%s is the name) or none, and what must hold afterwards.
struct TTargetCase {
    const char* Name;
    std::function<std::string(const TTempFolder&)> Make;
    const char* Failure;
    std::function<void(const TTempFolder&)> Check;
};

std::string Link(const TTempFolder& folder, const std::string& name, const std::string& linked)
{
    const std::string link = folder / name;
    EXPECT_EQ(::symlink(linked.c_str(), link.c_str()), 0);
    return link;
}

void ExpectLink(const TTempFolder& folder, const std::string& name)
{
    EXPECT_TRUE(std::filesystem::is_symlink(folder / name)) << name;
}

const TTargetCase TargetCases[] = {
    // Pins the fault where a dangling link was replaced by a plain file.
    {"DanglingLinkMakesItsFile", [](const TTempFolder& f) { return Link(f, "out.srt", "new.srt"); }, nullptr,
     [](const TTempFolder& f) {
         ExpectLink(f, "out.srt");
         EXPECT_EQ(ReadFileBytes(f / "new.srt"), "new");
     }},
    {"DanglingChainIntoSubfolder",
     [](const TTempFolder& f) {
         std::filesystem::create_directory(f / "sub");
         Link(f, "b.srt", "sub/c.srt");
         return Link(f, "a.srt", "b.srt");
     },
     nullptr,
     [](const TTempFolder& f) {
         ExpectLink(f, "a.srt");
         ExpectLink(f, "b.srt");
         EXPECT_EQ(ReadFileBytes(f / "sub/c.srt"), "new");
         EXPECT_EQ(Names(f), (std::set<std::string>{"a.srt", "b.srt", "sub"}));
     }},
    {"DanglingLinkByFullName", [](const TTempFolder& f) { return Link(f, "out.srt", f / "full.srt"); }, nullptr,
     [](const TTempFolder& f) {
         ExpectLink(f, "out.srt");
         EXPECT_EQ(ReadFileBytes(f / "full.srt"), "new");
     }},
    {"LinkIntoMissingFolder", [](const TTempFolder& f) { return Link(f, "out.srt", "nowhere/new.srt"); },
     "Cannot create file %s", [](const TTempFolder& f) { EXPECT_EQ(Names(f), std::set<std::string>{"out.srt"}); }},
    {"LinkLoop",
     [](const TTempFolder& f) {
         Link(f, "b.srt", "a.srt");
         return Link(f, "a.srt", "b.srt");
     },
     "Cannot create file %s",
     [](const TTempFolder& f) {
         EXPECT_EQ(Names(f), (std::set<std::string>{"a.srt", "b.srt"}));
     }},
    {"TrailingSlash", [](const TTempFolder& f) { return f / "film.srt/"; }, "Cannot create file %s",
     [](const TTempFolder& f) { EXPECT_TRUE(Names(f).empty()); }},
    // Pins the fault where a pipe without a reader held the save, and the window, in open() for good.
    {"PipeWithoutReader",
     [](const TTempFolder& f) {
         EXPECT_EQ(::mkfifo((f / "pipe.srt").c_str(), 0600), 0);
         return f / "pipe.srt";
     },
     "Cannot create file %s",
     [](const TTempFolder& f) {
         EXPECT_TRUE(S_ISFIFO(StatOf(f / "pipe.srt").st_mode));
         EXPECT_EQ(Names(f), std::set<std::string>{"pipe.srt"});
     }},
    {"NullDevice", [](const TTempFolder&) { return std::string("/dev/null"); }, nullptr,
     [](const TTempFolder&) { EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode)); }},
    {"FullDevice", [](const TTempFolder&) { return std::string("/dev/full"); }, "Stream write error",
     [](const TTempFolder&) { EXPECT_TRUE(S_ISCHR(StatOf("/dev/full").st_mode)); }},
};

void PrintTo(const TTargetCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AtomicSaveTarget : public testing::TestWithParam<TTargetCase> {};

TEST_P(AtomicSaveTarget, IsSavedOrRefused)
{
    const TTargetCase& c = GetParam();
    TTempFolder folder;
    const std::string name = c.Make(folder);
    // A save that waits for something that never comes ends the test here instead of holding it.
    ::alarm(20);
    const std::optional<std::string> failure = SaveFailure(name, "new");
    ::alarm(0);
    if (c.Failure) {
        std::string expected = c.Failure;
        if (const std::size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, name);
        EXPECT_EQ(failure, expected);
    } else {
        EXPECT_EQ(failure, std::nullopt);
    }
    c.Check(folder);
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicSaveTarget, testing::ValuesIn(TargetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AtomicSave, UncommittedFileChangesNothing)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    // A link that points nowhere has its file made when the save begins; it goes again with the save.
    const std::string link = folder / "link.srt";
    ASSERT_EQ(::symlink("new.srt", link.c_str()), 0);
    for (const std::string& target : {name, link}) {
        TAtomicFile file(target);
        file.Write("new");
    }
    EXPECT_EQ(ReadFileBytes(name), "old");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"film.srt", "link.srt"}));
}

// Pins the fault where a save that found no descriptor left said only "Cannot create file", as if the file were at
// fault.
TEST(AtomicSave, NoDescriptorLeftSaysSo)
{
    TTempFolder folder;
    const std::string name = folder / "film.srt";
    const std::exception_ptr failure = WithNoDescriptorLeft([&] { SaveFileAtomically(name, "new"); });
    EXPECT_THAT(
        [&] {
            if (failure)
                std::rethrow_exception(failure);
        },
        ThrowsMessage<TError>(StrEq("Cannot create file " + name + ": Too many open files")));
    EXPECT_EQ(Names(folder), std::set<std::string>{});
}

/// Waits until the system's clock for file times has moved past the change time of the file, so that a change made
/// now shows in it: that clock moves in steps of a few milliseconds.
void PassChangeTimeOf(const std::string& fileName)
{
    const timespec changed = StatOf(fileName).st_ctim;
    for (timespec now{};
         ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
         (now.tv_sec < changed.tv_sec || (now.tv_sec == changed.tv_sec && now.tv_nsec <= changed.tv_nsec));)
        ::sched_yield();
}

/// What another program does to a file between the moment it is read and the moment it is saved over.
struct TOtherChange {
    const char* Name;
    void (*Apply)(const TTempFolder& folder, const std::string& name);
    /// What the name holds afterwards, or nullptr when it holds nothing.
    const char* Holds;
};

const TOtherChange OtherChanges[] = {
    {"RenamedOver",
     [](const TTempFolder& folder, const std::string& name) {
         ::rename(folder.Write("newer.srt", "newer").c_str(), name.c_str());
     },
     "newer"},
    // Same size, and the old modification time put back: only the change time tells.
    {"RewrittenWithTheOldTime",
     [](const TTempFolder&, const std::string& name) {
         const timespec times[2] = {{0, UTIME_OMIT}, StatOf(name).st_mtim};
         PassChangeTimeOf(name);
         const int fd = ::open(name.c_str(), O_WRONLY);
         EXPECT_EQ(::pwrite(fd, "OLD", 3, 0), 3);
         ::close(fd);
         ::utimensat(AT_FDCWD, name.c_str(), times, 0);
     },
     "OLD"},
    {"Removed", [](const TTempFolder&, const std::string& name) { ::unlink(name.c_str()); }, nullptr},
};

void PrintTo(const TOtherChange& c, std::ostream* os)
{
    *os << c.Name;
}

class AtomicSaveExpected : public testing::TestWithParam<TOtherChange> {};

// A save over the file that was read replaces only that file, as it was read: a change by another program before
// the save begins or while it goes on fails it with the message given, and leaves what the name holds.
TEST_P(AtomicSaveExpected, ReplacesOnlyTheFileAsItWasRead)
{
    const TOtherChange& c = GetParam();
    const std::string changed = "File film.srt changed while it was read";
    for (const bool beforeTheSave : {true, false}) {
        SCOPED_TRACE(beforeTheSave ? "before the save begins" : "while it goes on");
        TTempFolder folder;
        const std::string name = folder.Write("film.srt", "old");
        const TFileIdentity read = *TFileIdentity::OfName(name);
        EXPECT_TRUE(StillTheFile(name, read));
        const auto save = [&] {
            if (beforeTheSave)
                c.Apply(folder, name);
            TAtomicFile file(name, TExpectedTarget{read, changed});
            file.Write("result");
            if (!beforeTheSave)
                c.Apply(folder, name);
            file.Commit();
        };
        EXPECT_THAT(save, ThrowsMessage<TError>(StrEq(changed)));
        EXPECT_FALSE(StillTheFile(name, read));
        if (c.Holds) {
            EXPECT_EQ(ReadFileBytes(name), c.Holds);
        }
        EXPECT_EQ(Names(folder), c.Holds ? std::set<std::string>{"film.srt"} : std::set<std::string>{});
    }
    // Unchanged, it is replaced.
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    SaveFileAtomically(name, "result", TExpectedTarget{*TFileIdentity::OfName(name), changed});
    EXPECT_EQ(ReadFileBytes(name), "result");
}

INSTANTIATE_TEST_SUITE_P(OtherPrograms, AtomicSaveExpected, testing::ValuesIn(OtherChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

// The child's side: under a 1000-byte file size limit a 5000-byte save fails part-way; exits 0 when the old file and
// nothing else is left. SIGXFSZ is ignored first, or left at its default for the save to take care of.
[[noreturn]] void SaveUnderSizeLimit(const TTempFolder& folder, const std::string& name, bool ignoreFirst = true)
{
    std::signal(SIGXFSZ, ignoreFirst ? SIG_IGN : SIG_DFL);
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

// Pins the fault where SIGXFSZ ended the process, without a word and with the temporary file left.
TEST(AtomicSaveDeathTest, SizeLimitIsAWriteErrorWithTheSignalAtItsDefault)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    EXPECT_EXIT(SaveUnderSizeLimit(folder, name, false), testing::ExitedWithCode(0),
                "message=Stream write error keptOld=1 noTemp=1");
}

/// A signal that comes in the middle of a large save, whether the process ignores it, and whether the save goes
/// through a link that points nowhere.
struct TSignalCase {
    const char* Name;
    int Signal;
    bool Ignored;
    bool DanglingLink = false;
};

const TSignalCase SignalCases[] = {
    {"Interrupt", SIGINT, false},
    {"Terminate", SIGTERM, false},
    {"HangUp", SIGHUP, false},
    // Under nohup a hang-up ends nothing, so the save goes on to its end.
    {"IgnoredHangUp", SIGHUP, true},
    // Pins the fault where the file made where the link points stayed behind, empty.
    {"InterruptThroughDanglingLink", SIGINT, false, true},
    {"TerminateThroughDanglingLink", SIGTERM, false, true},
};

void PrintTo(const TSignalCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AtomicSaveSignal : public testing::TestWithParam<TSignalCase> {};

// Pins the fault where Ctrl-C, SIGTERM or SIGHUP during a save left the hidden temporary file behind.
TEST_P(AtomicSaveSignal, EndsTheProcessAndLeavesNoTemporaryFile)
{
    const TSignalCase& c = GetParam();
    TTempFolder folder;
    const std::string old = folder.Write("film.srt", "old");
    const std::string link = folder / "link.srt";
    ASSERT_EQ(::symlink("new.srt", link.c_str()), 0);
    const std::string name = c.DanglingLink ? link : old;
    constexpr std::size_t piece = std::size_t(1) << 20;
    constexpr int pieces = 32;
    int started[2], go[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(c.Signal, c.Ignored ? SIG_IGN : SIG_DFL);
        try {
            TAtomicFile file(name);
            const std::string bytes(piece, 'x');
            file.Write(bytes);
            // The signal is sent now, while the rest is still being written.
            if (::write(started[1], "s", 1) != 1)
                std::_Exit(3);
            for (int i = 1; i < pieces; ++i)
                file.Write(bytes);
            char byte;
            if (::read(go[0], &byte, 1) != 1)
                std::_Exit(4);
            file.Commit();
        } catch (...) {
            std::_Exit(2);
        }
        std::_Exit(0);
    }
    ::close(started[1]);
    ::close(go[0]);
    char byte = 0;
    EXPECT_EQ(::read(started[0], &byte, 1), 1);
    ::kill(child, c.Signal);
    // The signal is pending before kill returns, so the child runs on only if it ignores the signal; a child that
    // runs on although it should not reads the end of the pipe and fails below instead of waiting.
    if (c.Ignored) {
        EXPECT_EQ(::write(go[1], "g", 1), 1);
    }
    ::close(go[1]);
    ::close(started[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.Ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(std::filesystem::file_size(name), piece * pieces);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.Signal);
        EXPECT_EQ(ReadFileBytes(old), "old");
    }
    EXPECT_EQ(Names(folder), (std::set<std::string>{"film.srt", "link.srt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, AtomicSaveSignal, testing::ValuesIn(SignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Saving as an ordinary user through links and files of others: the system's answer for "> name" decides.

constexpr uid_t Caller = 61000;
constexpr uid_t Other = 61001;

/// What a scene holds: the name the caller saves to, and the file that name leads to.
struct TScene {
    std::string Name;
    std::string Target;
};

/// A scene, made by root in a fresh folder that everyone may enter. Setting names the system setting (in
/// /proc/sys/fs) on which the answer for "> name" depends, if any; a save that is AlwaysRefused cannot replace the
/// file even where "> name" could write into it.
struct TUserCase {
    const char* Name;
    const char* Setting;
    bool AlwaysRefused;
    std::function<TScene(const TTempFolder&)> Make;
};

void MakeFolder(const std::string& name, uid_t owner, mode_t mode)
{
    EXPECT_EQ(::mkdir(name.c_str(), 0700), 0) << name;
    EXPECT_EQ(::chown(name.c_str(), owner, owner), 0) << name;
    EXPECT_EQ(::chmod(name.c_str(), mode), 0) << name;
}

void MakeFile(const TTempFolder& folder, const std::string& name, uid_t owner, mode_t mode)
{
    const std::string file = folder.Write(name, "old");
    EXPECT_EQ(::chown(file.c_str(), owner, owner), 0) << file;
    EXPECT_EQ(::chmod(file.c_str(), mode), 0) << file;
}

std::string MakeLink(const TTempFolder& folder, const std::string& name, uid_t owner, const std::string& linked)
{
    const std::string link = folder / name;
    EXPECT_EQ(::symlink(linked.c_str(), link.c_str()), 0) << link;
    EXPECT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
    return link;
}

/// The caller's file in the caller's folder.
TScene OwnFile(const TTempFolder& folder, mode_t mode)
{
    MakeFolder(folder / "mine", Caller, 0755);
    MakeFile(folder, "mine/film.srt", Caller, mode);
    return {folder / "mine/film.srt", folder / "mine/film.srt"};
}

const TUserCase UserCases[] = {
    {"OwnFile", nullptr, false, [](const TTempFolder& f) { return OwnFile(f, 0644); }},
    // The attack of a planted link: Debian's fs.protected_symlinks refuses to follow it, for root too.
    {"OthersLinkInStickyFolderToAFileItsOwnerMayWrite", "protected_symlinks", false,
     [](const TTempFolder& f) {
         MakeFolder(f / "sticky", 0, 01777);
         MakeFolder(f / "shared", Other, 0777);
         MakeFile(f, "shared/victim.srt", Other, 0666);
         return TScene{MakeLink(f, "sticky/out.srt", Other, f / "shared/victim.srt"), f / "shared/victim.srt"};
     }},
    {"LinkToAFileTheCallerMayNotWriteInAFolderItMayWrite", nullptr, false,
     [](const TTempFolder& f) {
         MakeFolder(f / "shared", Other, 0777);
         MakeFile(f, "shared/secret.srt", Other, 0644);
         return TScene{MakeLink(f, "shared/out.srt", Other, "secret.srt"), f / "shared/secret.srt"};
     }},
    {"DanglingLink", nullptr, false,
     [](const TTempFolder& f) {
         MakeFolder(f / "mine", Caller, 0755);
         return TScene{MakeLink(f, "mine/out.srt", Caller, "new.srt"), f / "mine/new.srt"};
     }},
    {"OthersDanglingLinkInStickyFolder", "protected_symlinks", false,
     [](const TTempFolder& f) {
         MakeFolder(f / "sticky", 0, 01777);
         MakeFolder(f / "shared", Other, 0777);
         return TScene{MakeLink(f, "sticky/out.srt", Other, f / "shared/new.srt"), f / "shared/new.srt"};
     }},
    {"ReadOnlyFile", nullptr, false, [](const TTempFolder& f) { return OwnFile(f, 0444); }},
    // A sticky folder lets only a file's owner replace it; "> name" may still write into it where
    // fs.protected_regular allows.
    {"OthersFileInStickyFolder", "protected_regular", true,
     [](const TTempFolder& f) {
         MakeFolder(f / "sticky", 0, 01777);
         MakeFile(f, "sticky/film.srt", Other, 0666);
         return TScene{f / "sticky/film.srt", f / "sticky/film.srt"};
     }},
};

/// A scene as the machine's settings have it, or with every open for writing that is not an O_EXCL open refused,
/// as the system refuses "> name" where a setting such as fs.protected_symlinks forbids it.
struct TUserRun {
    TUserCase Case;
    bool Refused;
};

std::vector<TUserRun> UserRuns()
{
    std::vector<TUserRun> runs;
    for (const TUserCase& c : UserCases) {
        runs.push_back({c, false});
        if (c.Setting)
            runs.push_back({c, true});
    }
    return runs;
}

void PrintTo(const TUserRun& run, std::ostream* os)
{
    *os << run.Case.Name << (run.Refused ? " refused" : "");
}

/// Makes the system refuse, with EACCES, every openat for writing alone that is not O_EXCL: what "> name" asks
/// for, and what the save asks before it replaces anything, but not how it makes its temporary file. False where
/// no such filter can be set (qemu's user mode refuses them).
bool RefuseOpensForWriting()
{
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#endif
    // The flags are the third argument; their low 32 bits come first on a little-endian machine.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_ACCMODE | O_EXCL),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_WRONLY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

/// Every name below the folder with what it is: its owner, its mode and its bytes or the text of its link.
std::map<std::string, std::string> Tree(const TTempFolder& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
        const std::string name = entry.path().string();
        struct stat st {};
        EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
        std::string what = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode))
            what += std::filesystem::read_symlink(entry.path()).string();
        else if (S_ISREG(st.st_mode))
            what += ReadFileBytes(name);
        tree[name.substr(folder.Path().string().size())] = what;
    }
    return tree;
}

/// A system setting of /proc/sys/fs, or "unknown".
std::string FsSetting(const std::string& name)
{
    std::string value = ReadFileBytes("/proc/sys/fs/" + name);
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value.empty() ? "unknown" : value;
}

class AtomicSaveAsUser : public testing::TestWithParam<TUserRun> {};

// Pins the fault where a link was followed in our own code and rename replaced a file that "> name" may not write.
TEST_P(AtomicSaveAsUser, GivesWhatTheSystemGivesForARedirection)
{
    const TUserCase& c = GetParam().Case;
    const bool refused = GetParam().Refused;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can set up files of two other users";
    // The same scene twice: one for "> name", which makes a file for a dangling link, one for the save.
    TTempFolder shellFolder, saveFolder;
    for (const TTempFolder* f : {&shellFolder, &saveFolder})
        ASSERT_EQ(::chmod(f->Path().c_str(), 0755), 0);
    const TScene shell = c.Make(shellFolder);
    const TScene save = c.Make(saveFolder);
    ASSERT_FALSE(HasFailure());
    const auto before = Tree(saveFolder);

    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(result[0]);
        if (!BecomeUser(Caller))
            ::_exit(77);
        if (refused && !RefuseOpensForWriting())
            ::_exit(78);
        // As the shell opens for "> name", without cutting the file.
        const int fd = ::open(shell.Name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        const std::string answer = std::string(fd < 0 ? "refused" : "allowed") + "\n" +
                                   SaveFailure(save.Name, "new").value_or("saved");
        const bool sent = ::write(result[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(result[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(result[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "root cannot become user " << Caller << " here";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 78)
        GTEST_SKIP() << "no system call filter can be set here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::size_t lineEnd = answer.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << answer;
    const bool shellRefused = answer.substr(0, lineEnd) == "refused";
    const std::string outcome = answer.substr(lineEnd + 1);

    if (refused) {
        EXPECT_TRUE(shellRefused);
    } else if (c.Setting) {
        // The system's answer is shown rather than forced: the setting is the machine's.
        const std::string setting = FsSetting(c.Setting);
        std::printf("%s: \"> name\" is %s with fs.%s = %s\n", c.Name, shellRefused ? "refused" : "allowed", c.Setting,
                    setting.c_str());
        if (setting != "unknown") {
            EXPECT_EQ(shellRefused, setting != "0") << "fs." << c.Setting << " = " << setting;
        }
    }
    const auto after = Tree(saveFolder);
    if (shellRefused || c.AlwaysRefused) {
        EXPECT_EQ(outcome, "Cannot create file " + save.Name);
        EXPECT_EQ(after, before);
    } else {
        EXPECT_EQ(outcome, "saved");
        EXPECT_EQ(ReadFileBytes(save.Target), "new");
        auto expected = before;
        const std::string target = save.Target.substr(saveFolder.Path().string().size());
        expected.erase(target);
        auto changed = after;
        EXPECT_EQ(changed.erase(target), 1u);
        EXPECT_EQ(changed, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, AtomicSaveAsUser, testing::ValuesIn(UserRuns()), [](const auto& info) {
    return std::string(info.param.Case.Name) + (info.param.Refused ? "Refused" : "");
});

TEST(AtomicSave, TemporaryNamesDiffer)
{
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = TemporaryName();
        EXPECT_EQ(name.size(), std::string(".kalvero-12345678.tmp").size()) << name;
        EXPECT_TRUE(name.starts_with(".kalvero-") && name.ends_with(".tmp")) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 1000u);
}

} // namespace
