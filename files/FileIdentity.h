// Which file a name leads to, and whether that file has changed since it was looked at.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

/// A file as the system knows it at one moment: which file it is (device and inode), and the size, modification
/// time and change time by which a change shows, also a same-size rewrite that puts the modification time back.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    /// Whether both are the same file, changed or not: same device and inode.
    bool SameFile(const TFileIdentity& other) const noexcept { return Device == other.Device && Inode == other.Inode; }
    /// Whether both are the same file, unchanged between them.
    bool operator==(const TFileIdentity& other) const noexcept;
};

/// The identity of the file that fileName leads to, its links followed; none when there is no such file.
std::optional<TFileIdentity> FileIdentityOf(const std::string& fileName);
