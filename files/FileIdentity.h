// Which file a name or a descriptor leads to, and the state it is in: what tells a file from one put in its place,
// and one version of it from the next.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

/// A file (its device and inode) and its state when it was looked at: size, modification time and change time. A
/// rewrite that keeps the size and puts the old modification time back still moves the change time.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    static TFileIdentity Of(const struct stat& st) noexcept;
    /// Of the open descriptor fd; none when the system cannot tell.
    static std::optional<TFileIdentity> OfDescriptor(int fd);
    /// Of the file that name leads to, every link followed; none when it leads to no file.
    static std::optional<TFileIdentity> OfName(const std::string& name);

    /// Whether both are the same file, in whatever state.
    bool SameFile(const TFileIdentity& other) const noexcept;
    /// Whether both are the same file in the same state.
    bool SameVersion(const TFileIdentity& other) const noexcept;
};

/// Whether name still leads to the very file that loaded was taken of, in the state it was in then: false once an
/// editor has saved film.srt again since it was loaded, in place or by a rename, or once it is gone.
bool StillTheFile(const std::string& name, const TFileIdentity& loaded);
