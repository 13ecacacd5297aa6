/*
 * Checks which files RemoveWatchedFiles deletes, calling it directly instead of raising a signal.
 * A file made by Create is removed, one that was already there is not, and neither is one released
 * by Forget. A second test checks the shape and variety of the temporary names.
 */
#include "files/SignalCleanup.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/files/TempFolder.h"

namespace {

// Pins the fault where a name was watched before its O_EXCL open, so that a signal coming when the name turned out
// to be taken removed another save's file.
TEST(SignalCleanup, WatchesOnlyAFileItMade)
{
    TTempFolder folder;
    const TFileDescriptor handle = TFileDescriptor::Open(folder.Path().string(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(handle);
    const std::string taken = folder.Write(".kalvero-taken.tmp", "another save's");
    TSignalCleanup cleanup;
    // Cleared first, so that the EEXIST below must come from this Create and not from an earlier
    // call.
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
    // After this the file is no longer watched, so the removal that follows leaves it in place.
    cleanup.Forget();
    RemoveWatchedFiles();
    EXPECT_TRUE(std::filesystem::exists(folder / ".kalvero-kept.tmp"));
}

TEST(SignalCleanup, TemporaryNamesDiffer)
{
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = TemporaryName();
        EXPECT_EQ(name.size(), std::string(".kalvero-12345678.tmp").size()) << name;
        EXPECT_TRUE(name.starts_with(".kalvero-") && name.ends_with(".tmp")) << name;
        names.insert(name);
    }
    // The set drops duplicates, so a single repeated name would leave 999.
    EXPECT_EQ(names.size(), 1000u);
}

} // namespace
