// How both programs meet signals: the one place that sets what each signal does, and the temporary files that a
// signal ending the process removes first.
#pragma once

#include <atomic>
#include <csignal>
#include <span>
#include <string>
#include <sys/stat.h>

#include "process/FileDescriptor.h"

/// The signals that end a program as they always would, once the watched temporary files are removed.
inline constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

/// The program whose signals are set.
enum class TProgram { Window, BatchTool };

/// Sets the signals of program at its start. SIGINT, SIGTERM and SIGHUP remove the watched temporary files and then
/// end the process with the signal's usual status; SIGXFSZ is ignored, so that a file size limit (ulimit -f) fails
/// the write with "Stream write error". SIGPIPE is ignored by the window, where a pipe whose reader leaves during a
/// Save is a failed write, not the end of the window and its edits; the batch tool ends on it as a filter does
/// (`| head`), its temporary files removed like the others. Only a signal still at its default is changed, so an
/// ignored SIGHUP (nohup) stays ignored.
void SetSignalPolicy(TProgram program);

/// The part of the policy that a save needs in any program: SIGINT, SIGTERM and SIGHUP remove the temporary files
/// and SIGXFSZ is ignored, each while still at its default. The save sets it itself, so that a program that never
/// called SetSignalPolicy still leaves no temporary file behind.
void TakeOverEndingSignals();

/// Whether the address lies in a mapping of a file cut short, whose lost bytes it has made readable; safe in a signal
/// handler.
using TLostBytesCover = bool (*)(const void* address) noexcept;

/// From now on SIGBUS, which reading a mapped file's bytes raises once another program has cut the file short, is
/// first given to cover, which reads those bytes as zeros and notes the loss in the mapping, so that the job of that
/// file alone fails; a SIGBUS that cover does not take removes the watched temporary files and ends the process as it
/// would. Mapping a file sets it; the first cover given is the one kept.
void TakeOverLostBytes(TLostBytesCover cover);

/// A slot of claimed that was free and is now claimed, or -1 when all are taken: the slots of a table that a signal
/// handler reads without a lock.
inline int ClaimSlot(std::span<std::atomic<bool>> claimed) noexcept
{
    for (std::size_t i = 0; i < claimed.size(); ++i) {
        bool free = false;
        if (claimed[i].compare_exchange_strong(free, true))
            return static_cast<int>(i);
    }
    return -1;
}

/// One temporary file that RemoveWatchedFiles removes, as the ending signals of the signal policy do (SIGINT,
/// SIGTERM, SIGHUP, and SIGPIPE in the batch tool). A name is watched only once its file exists, so that a name that
/// another save holds is never removed. A few files may be watched at once.
class TSignalCleanup {
public:
    TSignalCleanup() = default;
    ~TSignalCleanup() { Forget(); }
    TSignalCleanup(const TSignalCleanup&) = delete;
    TSignalCleanup& operator=(const TSignalCleanup&) = delete;

    /// Makes the new file name in folder, with the mode 0666 less the umask, and watches it in place of any name
    /// watched before; none, with errno set, when it cannot be made (EEXIST when the name is taken). No ending signal
    /// finds the file made and not yet watched. Folder must stay open while the name is watched.
    TFileDescriptor Create(const TFileDescriptor& folder, const std::string& name);
    /// Opens path with flags, which hold O_CREAT, as the system decides (through a link, say); when made is true the
    /// open is taken to have made the file, whose name in folder is name, and that file is watched in place of any
    /// name watched before, but removed only while the name still leads to it and it is empty. None, with errno set,
    /// when path cannot be opened. No ending signal finds the file made and not yet watched.
    TFileDescriptor Open(const std::string& path, int flags, bool made, const TFileDescriptor& folder,
                         const std::string& name);
    /// Watches the existing file name (relative to the working folder) in place of any name watched before.
    void Watch(const std::string& name);
    /// No name is removed any longer.
    void Forget() noexcept;

private:
    /// file: the device and inode that the name must still lead to, with the file empty, for it to be removed.
    void Arm(int folder, const std::string& name, const struct stat* file = nullptr) noexcept;

    int FSlot = -1;
};

/// Removes every watched temporary file now; safe to call from a signal handler that ends the process.
void RemoveWatchedFiles() noexcept;
