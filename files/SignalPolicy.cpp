#include "files/SignalPolicy.h"

#include <cerrno>
#include <unistd.h>

#include "files/MappedFile.h"
#include "files/SignalCleanup.h"

namespace {

extern "C" void CoverOrEnd(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    if (CoverLostBytes(info->si_addr)) {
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

void TakeOverLostBytes()
{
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
