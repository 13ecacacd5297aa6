#include "process/LastCatch.h"

#include <fcntl.h>
#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "process/SignalPolicy.h"
#include "tests/files/TempFolder.h"

namespace {

std::set<std::string> Names(const TTempFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

/// Makes a temporary file in folder that an ending signal, or the last catch, removes; gives the folder, which stays
/// open while the file is watched.
TFileDescriptor MakeWatchedFile(const TTempFolder& folder, TSignalCleanup& cleanup)
{
    TFileDescriptor handle = TFileDescriptor::Open(folder.Path().string(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!handle || !cleanup.Create(handle, ".kalvero-made.tmp"))
        throw std::runtime_error("no temporary file");
    return handle;
}

struct TFailureCase {
    const char* Name;
    std::function<void()> Throw;
    const char* Line;
};

const TFailureCase FailureCases[] = {
    {"Error", [] { throw TError("Cannot read file a.sub"); }, "kalvero-retime: Cannot read file a.sub\n"},
    {"OutOfMemory", [] { throw std::bad_alloc(); }, "kalvero-retime: Out of memory\n"},
    {"StandardException", [] { throw std::out_of_range("vector::at\nsecond line"); },
     "kalvero-retime: Unexpected failure: vector::at?second line\n"},
    {"AnythingElse", [] { throw 42; }, "kalvero-retime: Unexpected failure\n"},
};

// Pins the fault where an exception other than TError or bad_alloc aborted the batch tool and left its temporary
// file behind.
TEST(LastCatch, AnyExceptionIsOneLineAndStatusOneWithoutTemporaryFile)
{
    for (const TFailureCase& c : FailureCases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const std::string name = folder.Write("film.srt", "old");
        // Watched outside the body, so that only the last catch removes it.
        TSignalCleanup cleanup;
        const TFileDescriptor held = MakeWatchedFile(folder, cleanup);
        testing::internal::CaptureStderr();
        const int status = RunCatchingAll("kalvero-retime", [&] {
            c.Throw();
            return 0;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Line);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadFileBytes(name), "old");
        EXPECT_EQ(Names(folder), std::set<std::string>{"film.srt"});
    }
    EXPECT_EQ(RunCatchingAll("kalvero", [] { return 2; }), 2);
}

// The child's side: a thread throws while a temporary file is made, which no catch can reach.
[[noreturn]] void ThrowOnAnotherThread(const TTempFolder& folder)
{
    RunCatchingAll("kalvero", [&] {
        TSignalCleanup cleanup;
        const TFileDescriptor held = MakeWatchedFile(folder, cleanup);
        std::thread([] { throw std::runtime_error("from a thread"); }).join();
        return 0;
    });
    std::_Exit(2);
}

TEST(LastCatchDeathTest, ExceptionOutOfReachEndsTheSameWay)
{
    TTempFolder folder;
    const std::string name = folder.Write("film.srt", "old");
    EXPECT_EXIT(ThrowOnAnotherThread(folder), testing::ExitedWithCode(1),
                "^kalvero: Unexpected failure: from a thread\n$");
    EXPECT_EQ(ReadFileBytes(name), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"film.srt"});
}

} // namespace
