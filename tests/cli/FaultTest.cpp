// The batch tool's whole run in the test process, with an allocation failed, or another program's rename made, at
// every allocation of a small job in turn: on one processor and on all of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RetimeTool.h"
#include "core/SubRip.h"
#include "process/LastCatch.h"
#include "process/SignalPolicy.h"
#include "files/TextForm.h"
#include "files/Utf16.h"
#include "tests/cli/FaultHooks.h"
#include "tests/files/TempFolder.h"

namespace {

namespace fs = std::filesystem;

/// What one run of the tool's body left behind.
struct TToolRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    long Allocations = 0;
};

/// Runs the tool's body with args in this process, working in dir, its streams caught in files there and its
/// allocations planned so; on the first processor of the set alone, or on all of them. The job is cut into pieces
/// of 64 bytes and writes after 256, so that a small file meets every step of a large one.
TToolRun RunHere(const fs::path& dir, const std::vector<std::string>& args, bool oneProcessor,
                 const TAllocationPlan& plan)
{
    const fs::path out = dir / ".out", err = dir / ".err";
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    std::fflush(nullptr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::close(outFd);
    ::close(errFd);
    // Threads take the set of the thread that starts them.
    cpu_set_t all;
    CPU_ZERO(&all);
    ::sched_getaffinity(0, sizeof all, &all);
    if (oneProcessor) {
        int first = 0;
        while (!CPU_ISSET(first, &all))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }

    const std::vector<std::string_view> views(args.begin(), args.end());
    TBatchShape shape;
    shape.PieceBytes = 64;
    shape.OutputBytes = 256;
    // Four threads meet every step that more would, and start as quickly on any machine.
    shape.Threads = std::min(shape.Threads, 4u);
    TToolRun run;
    ArmAllocations(plan);
    run.ExitCode = RunCatchingAll("kalvero-retime", [&] { return RunRetimeTool(views, shape); });
    run.Allocations = DisarmAllocations();

    std::fflush(nullptr);
    ::sched_setaffinity(0, sizeof all, &all);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    fs::current_path(home);
    run.Out = ReadFileBytes(out);
    run.Err = ReadFileBytes(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

/// Where a sweep's files go: a folder in memory where the system has one, so that the thousands of saves of a sweep
/// do not wait for a disk to flush them.
fs::path SweepParent()
{
    std::error_code error;
    return fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                  : fs::temp_directory_path();
}

/// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// A SubRip file of count blocks.
std::string Blocks(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const int ms = 1000 + i * 2317;
        char timing[64];
        std::snprintf(timing, sizeof timing, "00:%02d:%02d,%03d --> 00:%02d:%02d,%03d", ms / 60000, ms / 1000 % 60,
                      ms % 1000, (ms + 900) / 60000, (ms + 900) / 1000 % 60, (ms + 900) % 1000);
        text += std::to_string(i) + "\r\n" + timing + "\r\nline " + std::to_string(i) + "\r\n\r\n";
    }
    return text;
}

#if KALVERO_HAS_SYNC
/// A SubRip file of count blocks at uneven times, every time shifted by shiftMs: a file and its correctly timed
/// reference for --sync-to, whose cues of even times would fit each other at many offsets.
std::string UnevenBlocks(int count, int shiftMs)
{
    std::string text;
    for (int i = 1, ms = 3000; i <= count; ++i, ms += 1500 + (i * 7919) % 4000) {
        const int length = 800 + (i * 3571) % 2000;
        text += std::to_string(i) + "\r\n" + MsToTime(ms + shiftMs) + " --> " + MsToTime(ms + shiftMs + length) +
                "\r\nline " + std::to_string(i) + "\r\n\r\n";
    }
    return text;
}
#endif

/// A MicroDVD file of count lines with LF breaks, which the reading makes CR LF piece by piece.
std::string SubLines(int count)
{
    std::string text = "{1}{1}25\n";
    for (int i = 1; i <= count; ++i)
        text += "{" + std::to_string(100 * i) + "}{" + std::to_string(100 * i + 50) + "}line " + std::to_string(i) +
                "\n";
    return text;
}

/// A file of a job: its name, what it holds before, and whether the job replaces it.
struct TJobFile {
    const char* Name;
    std::string Bytes;
    /// The name that messages give it when it fails, or none when it is no INPUT.
    const char* Input;
};

struct TJob {
    const char* Name;
    std::vector<TJobFile> Files;
    std::vector<std::string> Args;
    /// The files that the job writes, each either whole or untouched.
    std::vector<const char*> Targets;
    /// What a run that writes its targets says on standard error.
    std::string Warnings;
};

void PrintTo(const TJob& job, std::ostream* os)
{
    *os << job.Name;
}

const TJob Jobs[] = {
    // Both formats, the reading of the SubRip one decoded from UTF-16 and of the MicroDVD one given CR LF breaks,
    // each replaced in place: a file that runs out of memory is that file's failure alone.
    {"InPlaceUtf16SrtAndLfSub",
     {{"a.srt", EncodeUtf16(std::string(Utf8Mark) + Blocks(12), TTextEncoding::Utf16Le), "a.srt"},
      {"b.sub", SubLines(30), "b.sub"}},
     {"--fps", "25:23.976", "--in-place", "a.srt", "b.sub"},
     {"a.srt", "b.sub"},
     ""},
    // One input written to another file, which is kept until the whole result replaces it.
    {"OutputOverAnOldFile",
     {{"film.srt", Blocks(20), nullptr}, {"out.srt", "old", nullptr}},
     {"--first", "00:00:05,000", "--last", "00:20:00,000", "--output", "out.srt", "film.srt"},
     {"out.srt"},
     ""},
#if KALVERO_HAS_SYNC
    // The points found by matching the file to a reference subtitle: memory that runs out anywhere in the search, on
    // any of its threads, fails the file alone.
    {"SyncToAReference",
     {{"film.srt", UnevenBlocks(12, 2500), nullptr},
      {"ref.srt", UnevenBlocks(12, 0), nullptr},
      {"out.srt", "old", nullptr}},
     {"--sync-to", "ref.srt", "--output", "out.srt", "film.srt"},
     {"out.srt"},
     ""},
#endif
    // Sync points with a cut, whose warnings grow as pieces are handed on.
    {"PointsWithACut",
     {{"film.srt", Blocks(20), nullptr}, {"out.srt", "old", nullptr}},
     {"--point", "00:00:05,000=00:00:06,000", "--point", "00:00:20,000=00:00:21,000", "--point",
      "00:00:25,000=00:00:21,000", "--point", "00:00:40,000=00:00:40,000", "--output", "out.srt", "film.srt"},
     {"out.srt"},
     "kalvero-retime: warning: 2 subtitles fall in the cut of the sync points 00:00:20,000 and 00:00:25,000, which "
     "both go to 00:00:21,000: they all start at 00:00:21,000 now, the first on line 34\n"},
};

class AllocationSweep : public ::testing::TestWithParam<TJob> {
protected:
    static void SetUpTestSuite() { SetSignalPolicy(TProgram::BatchTool); }
};

// Pins the faults where a piece was written twice after an allocation failed as the output file was made, and where
// the workers used the reading's state after an allocation failed while pieces were handed to them.
TEST_P(AllocationSweep, EveryFailureGivesTheRightBytesOrOutOfMemory)
{
    const TJob& job = GetParam();
    for (const bool oneProcessor : {true, false}) {
        SCOPED_TRACE(oneProcessor ? "one processor" : "all processors");
        TTempFolder dir(SweepParent());
        const auto lay = [&] {
            for (const TJobFile& file : job.Files)
                dir.Write(file.Name, file.Bytes);
        };
        lay();
        const std::vector<std::string> before = Names(dir.Path());
        const TToolRun clean = RunHere(dir.Path(), job.Args, oneProcessor, {});
        ASSERT_EQ(clean.ExitCode, 0) << clean.Err;
        ASSERT_EQ(clean.Err, job.Warnings);
        std::vector<std::string> results;
        for (const char* target : job.Targets)
            results.push_back(ReadFileBytes(dir / target));

        int failures = 0;
        // Threads make a few allocations more or fewer from run to run.
        for (long n = 1; n <= clean.Allocations + clean.Allocations / 10; ++n) {
            lay();
            const TToolRun run = RunHere(dir.Path(), job.Args, oneProcessor, {TAllocationPlan::TKind::Fail, n});
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(clean.Allocations));
            EXPECT_EQ(run.Out, "");
            // Each target is the whole result, or stays as it was with its INPUT named as out of memory.
            std::string expectedErr;
            bool untouched = false;
            for (std::size_t i = 0; i < job.Targets.size(); ++i) {
                const std::string now = ReadFileBytes(dir / job.Targets[i]);
                const TJobFile& file = *std::find_if(job.Files.begin(), job.Files.end(), [&](const TJobFile& f) {
                    return std::string_view(f.Name) == job.Targets[i];
                });
                if (now == results[i])
                    continue;
                EXPECT_TRUE(now == file.Bytes) << job.Targets[i] << " holds neither the result nor what it held";
                untouched = true;
                if (job.Targets.size() > 1)
                    expectedErr += "kalvero-retime: " + std::string(file.Input) + ": Out of memory\n";
            }
            if (job.Targets.size() == 1)
                expectedErr = untouched ? "kalvero-retime: Out of memory\n" : job.Warnings;
            // Memory that runs out before the job of any file fails them all with one line.
            if (run.Err == "kalvero-retime: Out of memory\n" && job.Targets.size() > 1) {
                for (std::size_t i = 0; i < job.Targets.size(); ++i)
                    EXPECT_NE(ReadFileBytes(dir / job.Targets[i]), results[i]) << job.Targets[i];
                expectedErr = run.Err;
            }
            EXPECT_EQ(run.Err, expectedErr);
            EXPECT_EQ(run.ExitCode, untouched ? 1 : 0);
            EXPECT_EQ(Names(dir.Path()), before);
            failures += untouched;
            if (HasFailure())
                return;
        }
        // The sweep met failures that the job could not get past, and others that it could.
        EXPECT_GT(failures, 0);
        std::printf("%s: %ld allocations, %d of them fail the job\n", oneProcessor ? "one processor" : "all processors",
                    clean.Allocations, failures);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, AllocationSweep, ::testing::ValuesIn(Jobs),
                         [](const auto& info) { return std::string(info.param.Name); });

// The rename that another program makes, an editor's save or a sync client's, named before the run so that making
// it needs no memory.
char RenameFrom[PATH_MAX];
char RenameTo[PATH_MAX];

void RenameNow()
{
    ::rename(RenameFrom, RenameTo);
}

struct TOverInput {
    const char* Name;
    std::vector<std::string> Args;
};

void PrintTo(const TOverInput& c, std::ostream* os)
{
    *os << c.Name;
}

const TOverInput OverInputs[] = {
    {"InPlace", {"--fps", "25:23.976", "--in-place", "film.srt"}},
    {"OutputNamingTheInput", {"--fps", "25:23.976", "--output", "./film.srt", "film.srt"}},
};

class RenameSweep : public ::testing::TestWithParam<TOverInput> {
protected:
    static void SetUpTestSuite() { SetSignalPolicy(TProgram::BatchTool); }
};

// Pins the fault where a newer file put in place by a rename while the input was read was replaced by the result of
// the older one, exit 0: whenever the rename comes, the newer file is converted or stays as it is.
TEST_P(RenameSweep, NewerFileIsConvertedOrKept)
{
    const std::vector<std::string>& args = GetParam().Args;
    const std::string older = Blocks(20), newer = Blocks(25);
    const std::string changed = "kalvero-retime: File film.srt changed while it was read\n";
    for (const bool oneProcessor : {true, false}) {
        SCOPED_TRACE(oneProcessor ? "one processor" : "all processors");
        TTempFolder dir(SweepParent());
        std::snprintf(RenameFrom, sizeof RenameFrom, "%s", (dir / "new.srt").c_str());
        std::snprintf(RenameTo, sizeof RenameTo, "%s", (dir / "film.srt").c_str());
        const auto converted = [&](const std::string& text) {
            dir.Write("film.srt", text);
            const TToolRun run = RunHere(dir.Path(), args, oneProcessor, {});
            EXPECT_EQ(run.Err, "");
            return std::make_pair(ReadFileBytes(dir / "film.srt"), run.Allocations);
        };
        const auto [olderResult, allocations] = converted(older);
        const std::string newerResult = converted(newer).first;

        int refused = 0;
        for (long n = 1; n <= allocations; ++n) {
            dir.Write("film.srt", older);
            dir.Write("new.srt", newer);
            const TToolRun run = RunHere(dir.Path(), args, oneProcessor, {TAllocationPlan::TKind::Event, n, RenameNow});
            SCOPED_TRACE("rename at allocation " + std::to_string(n) + " of " + std::to_string(allocations));
            if (fs::exists(dir / "new.srt"))
                continue;
            const std::string now = ReadFileBytes(dir / "film.srt");
            EXPECT_FALSE(now == olderResult) << "the newer file was replaced by the result of the older one";
            if (run.ExitCode == 1) {
                EXPECT_EQ(run.Err, changed);
                EXPECT_TRUE(now == newer) << "the newer file was changed";
                ++refused;
            } else {
                // Renamed before the input was opened, or after the result was in place.
                EXPECT_EQ(run.ExitCode, 0);
                EXPECT_EQ(run.Err, "");
                EXPECT_TRUE(now == newerResult || now == newer);
            }
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"film.srt"});
            if (HasFailure())
                return;
        }
        EXPECT_GT(refused, 0);
    }
}

struct TEndingSignal {
    const char* Name;
    int Signal;
};

void PrintTo(const TEndingSignal& c, std::ostream* os)
{
    *os << c.Name;
}

const TEndingSignal EndingSignalCases[] = {
    {"Pipe", SIGPIPE},
    {"Interrupt", SIGINT},
    {"Terminate", SIGTERM},
    {"HangUp", SIGHUP},
};

class SignalAsTemporaryFileIsMade : public ::testing::TestWithParam<TEndingSignal> {};

// Pins the fault where a SIGPIPE that came as the temporary file was made found it not yet watched, waited a second
// for it, and left it behind.
TEST_P(SignalAsTemporaryFileIsMade, EndsTheToolAtOnceAndLeavesNothing)
{
    const int signal = GetParam().Signal;
    TTempFolder dir(SweepParent());
    dir.Write("film.srt", Blocks(3));
    dir.Write("out.srt", "old");
    const std::vector<std::string> args{"--fps", "25:23.976", "--output", "out.srt", "film.srt"};
    const auto started = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetSignalPolicy(TProgram::BatchTool);
        RaiseWhenTemporaryFileIsMade(signal);
        RunHere(dir.Path(), args, true, {});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_EQ(ReadFileBytes(dir / "out.srt"), "old");
    // The streams of the run stay, since the run never came back to remove them.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{".err", ".out", "film.srt", "out.srt"}));
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalAsTemporaryFileIsMade, ::testing::ValuesIn(EndingSignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(OverTheInput, RenameSweep, ::testing::ValuesIn(OverInputs),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
