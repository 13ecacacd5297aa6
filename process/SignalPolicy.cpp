#include "process/SignalPolicy.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The watched files. The handler may run on any thread at any moment, so it reads only flags that need no lock and
// names in fixed buffers that are never freed. A name is written only while its slot is not armed.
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

// What a SIGBUS is first given to: the mappings' cover of lost bytes, once a file is mapped.
std::atomic<TLostBytesCover> Cover{nullptr};
static_assert(std::atomic<TLostBytesCover>::is_always_lock_free);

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

extern "C" void CoverOrEnd(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    const TLostBytesCover cover = Cover.load();
    if (cover && cover(info->si_addr)) {
        errno = saved;
        return;
    }
    RemoveWatchedFiles();
    // The default action is back, and the fault that raised the signal meets it on return.
    ::signal(signal, SIG_DFL);
    if (info->si_code <= 0)
        ::raise(signal);
    errno = saved;
}

extern "C" void RemoveAndEnd(int signal)
{
    RemoveWatchedFiles();
    // SA_RESETHAND has put the default action back, and SA_NODEFER lets the signal act at once.
    ::raise(signal);
}

/// Whether signal still does what it did when the program started without being told otherwise.
bool AtDefault(int signal)
{
    struct sigaction old {};
    return ::sigaction(signal, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
}

void EndAfterCleanup(int signal)
{
    if (!AtDefault(signal))
        return;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void Ignore(int signal)
{
    if (!AtDefault(signal))
        return;
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void TakeOverEndingSignals()
{
    for (const int signal : EndingSignals)
        EndAfterCleanup(signal);
    Ignore(SIGXFSZ);
}

void SetSignalPolicy(TProgram program)
{
    TakeOverEndingSignals();
    if (program == TProgram::Window)
        Ignore(SIGPIPE);
    else
        EndAfterCleanup(SIGPIPE);
}

void TakeOverLostBytes(TLostBytesCover cover)
{
    TLostBytesCover none = nullptr;
    Cover.compare_exchange_strong(none, cover);
    // Set once, before the first mapping: the handler of a sanitizer, which takes SIGBUS too, hands it on to it.
    static const bool taken = [] {
        struct sigaction action {};
        action.sa_sigaction = CoverOrEnd;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    (void)taken;
}

TFileDescriptor TSignalCleanup::Create(const TFileDescriptor& folder, const std::string& name)
{
    TakeOverEndingSignals();
    if (FSlot >= 0)
        Armed[FSlot].store(false);
    const THeldSignals held;
    BeingMade.fetch_add(1);
    TFileDescriptor file = TFileDescriptor::OpenAt(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
        FSlot = ClaimSlot(Claimed);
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
