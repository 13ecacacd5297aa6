#include "files/SignalCleanup.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include "files/SignalPolicy.h"

namespace {

// The handler may run on any thread at any moment, so it reads only flags that need no lock and names in fixed
// buffers that are never freed. A name is written only while its slot is not armed.
constexpr int SlotCount = 8;
int Folders[SlotCount];
char Names[SlotCount][PATH_MAX];
// For a file that is removed only while the name leads to it and it is empty: its device and inode.
bool OnlyIfEmpty[SlotCount];
dev_t Devices[SlotCount];
ino_t Inodes[SlotCount];
std::atomic<bool> Claimed[SlotCount];
std::atomic<bool> Armed[SlotCount];
static_assert(std::atomic<bool>::is_always_lock_free);

// Files being made at this moment by threads that hold the ending signals back meanwhile; a handler on another
// thread waits for them to be watched.
std::atomic<int> BeingMade{0};
static_assert(std::atomic<int>::is_always_lock_free);

/// Holds SIGINT, SIGTERM, SIGHUP and SIGPIPE back on this thread while it lives; one that comes meanwhile acts at
/// its end. SIGPIPE ends the batch tool as the others do, so it may not find a file made and not yet watched either.
class THeldSignals {
public:
    THeldSignals()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : EndingSignals)
            sigaddset(&held, signal);
        sigaddset(&held, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &held, &FOld);
    }
    ~THeldSignals() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

private:
    sigset_t FOld;
};

/// A claimed slot, or -1 when all are taken.
int ClaimSlot() noexcept
{
    for (int i = 0; i < SlotCount; ++i) {
        bool free = false;
        if (Claimed[i].compare_exchange_strong(free, true))
            return i;
    }
    return -1;
}

} // namespace

TFileDescriptor TSignalCleanup::Create(const TFileDescriptor& folder, const std::string& name)
{
    TakeOverEndingSignals();
    if (FSlot >= 0)
        Armed[FSlot].store(false);
    const THeldSignals held;
    BeingMade.fetch_add(1);
    TFileDescriptor file = TFileDescriptor::OpenAt(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int error = errno;
    if (file)
        Arm(folder.Get(), name);
    BeingMade.fetch_sub(1);
    errno = error;
    return file;
}

TFileDescriptor TSignalCleanup::Open(const std::string& path, int flags, bool made, const TFileDescriptor& folder,
                                     const std::string& name)
{
    TakeOverEndingSignals();
    if (FSlot >= 0)
        Armed[FSlot].store(false);
    const THeldSignals held;
    BeingMade.fetch_add(1);
    TFileDescriptor file = TFileDescriptor::Open(path, flags, 0666);
    const int error = errno;
    struct stat st {};
    if (file && made && ::fstat(file.Get(), &st) == 0)
        Arm(folder.Get(), name, &st);
    BeingMade.fetch_sub(1);
    errno = error;
    return file;
}

void TSignalCleanup::Watch(const std::string& name)
{
    TakeOverEndingSignals();
    Arm(AT_FDCWD, name);
}

void TSignalCleanup::Arm(int folder, const std::string& name, const struct stat* file) noexcept
{
    if (FSlot < 0)
        FSlot = ClaimSlot();
    // More saves at once than slots: this one goes unwatched.
    if (FSlot < 0)
        return;
    Armed[FSlot].store(false);
    // A longer name is refused by the system anyway, so there is no file to remove.
    if (name.size() >= sizeof Names[FSlot])
        return;
    Folders[FSlot] = folder;
    std::memcpy(Names[FSlot], name.c_str(), name.size() + 1);
    OnlyIfEmpty[FSlot] = file != nullptr;
    Devices[FSlot] = file ? file->st_dev : 0;
    Inodes[FSlot] = file ? file->st_ino : 0;
    Armed[FSlot].store(true);
}

void TSignalCleanup::Forget() noexcept
{
    if (FSlot < 0)
        return;
    Armed[FSlot].store(false);
    Claimed[FSlot].store(false);
    FSlot = -1;
}

std::string TemporaryName()
{
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the random source (a system too old for it) the name is made unique in this process and unlikely
        // elsewhere; an O_EXCL open decides in any case.
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mixed = (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15u ^
                              static_cast<std::uint64_t>(::getpid()) << 32 ^
                              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed >> 8 | mixed << 56;
        }
    }
    std::string name = ".kalvero-";
    for (const unsigned char byte : random)
        name += Digits[byte % (sizeof Digits - 1)];
    return name + ".tmp";
}

void RemoveWatchedFiles() noexcept
{
    // A file that another thread has just made is watched within moments; a thread that stopped for good while
    // making one is not waited for longer than a second.
    for (int wait = 0; BeingMade.load() > 0 && wait < 1000; ++wait) {
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    for (int i = 0; i < SlotCount; ++i) {
        if (!Armed[i].load())
            continue;
        struct stat st {};
        if (OnlyIfEmpty[i] && (::fstatat(Folders[i], Names[i], &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                               st.st_dev != Devices[i] || st.st_ino != Inodes[i] || st.st_size != 0))
            continue;
        ::unlinkat(Folders[i], Names[i], 0);
    }
}
