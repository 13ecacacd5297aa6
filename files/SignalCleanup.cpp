#include "files/SignalCleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The handler may run on any thread at any moment, so it reads only flags that need no lock and names in fixed
// buffers that are never freed. A name is written only while its slot is not armed.
constexpr int SlotCount = 8;
char Names[SlotCount][PATH_MAX];
std::atomic<bool> Claimed[SlotCount];
std::atomic<bool> Armed[SlotCount];
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

extern "C" void RemoveAndEnd(int signal)
{
    RemoveWatchedFiles();
    // SA_RESETHAND has put the default action back, and SA_NODEFER lets the signal act at once.
    ::raise(signal);
}

/// Puts the handler on every ending signal that still has its default action, and ignores SIGXFSZ likewise.
void TakeOverSignals()
{
    for (const int signal : EndingSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndEnd;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

void TSignalCleanup::Watch(const std::string& name)
{
    TakeOverSignals();
    if (FSlot < 0) {
        for (int i = 0; i < SlotCount && FSlot < 0; ++i) {
            bool free = false;
            if (Claimed[i].compare_exchange_strong(free, true))
                FSlot = i;
        }
        // More saves at once than slots: this one goes unwatched.
        if (FSlot < 0)
            return;
    }
    Armed[FSlot].store(false);
    // A longer name is refused by the system anyway, so there is no file to remove.
    if (name.size() >= sizeof Names[FSlot])
        return;
    std::memcpy(Names[FSlot], name.c_str(), name.size() + 1);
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
    for (int i = 0; i < SlotCount; ++i) {
        if (Armed[i].load())
            ::unlink(Names[i]);
    }
}
