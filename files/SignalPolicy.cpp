#include "files/SignalPolicy.h"

#include <atomic>
#include <unistd.h>

#include "files/FileDescriptor.h"
#include "files/SignalCleanup.h"

namespace {

// What the handler for lost bytes writes; set before the handler is put in place, and replaced only between two files.
std::atomic<const std::string*> LostBytesMessage{nullptr};
// Set by the first thread that meets lost bytes; any other one waits for it to end the process.
std::atomic<bool> EndingForLostBytes{false};

extern "C" void EndForLostBytes(int)
{
    if (EndingForLostBytes.exchange(true)) {
        for (;;)
            ::pause();
    }
    if (const std::string* message = LostBytesMessage.load()) {
        // Standard error may be a pipe that takes a long message in several parts.
        WriteAll(STDERR_FILENO, *message);
    }
    RemoveWatchedFiles();
    ::_exit(1);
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

void EndOnLostBytes(const std::string& message)
{
    delete LostBytesMessage.exchange(new std::string(message));
    struct sigaction action {};
    action.sa_handler = EndForLostBytes;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}
