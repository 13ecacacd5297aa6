// Temporary files that a signal ending the process removes before it ends.
#pragma once

#include <string>
#include <sys/stat.h>

#include "files/FileDescriptor.h"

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

/// A fresh name for a temporary file, ".kalvero-" and 8 random letters or digits and ".tmp", drawn from the
/// system's random source, which any number of threads may share.
std::string TemporaryName();

/// Removes every watched temporary file now; safe to call from a signal handler that ends the process.
void RemoveWatchedFiles() noexcept;
