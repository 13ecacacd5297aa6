// Temporary files that a terminating signal removes before the process ends.
#pragma once

#include <string>

/// The name of one temporary file that SIGINT, SIGTERM and SIGHUP remove before they end the process, which then
/// ends with the signal's usual status. Only a signal whose action is still the default is taken over, so an ignored
/// SIGHUP (nohup) stays ignored; SIGXFSZ, when still at its default, is ignored from then on, so that a file size
/// limit fails the write instead of ending the process. A few files may be watched at once.
class TSignalCleanup {
public:
    TSignalCleanup() = default;
    ~TSignalCleanup() { Forget(); }
    TSignalCleanup(const TSignalCleanup&) = delete;
    TSignalCleanup& operator=(const TSignalCleanup&) = delete;

    /// From now on name, in place of any name watched before, is removed should one of those signals come.
    /// Called before the file is made, so that no moment is left in which it exists unwatched.
    void Watch(const std::string& name);
    /// No name is removed any longer.
    void Forget() noexcept;

private:
    int FSlot = -1;
};

/// Removes every watched temporary file now; safe to call from a signal handler that ends the process.
void RemoveWatchedFiles() noexcept;
