#include "files/SignalPolicy.h"

#include "files/SignalCleanup.h"

namespace {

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
