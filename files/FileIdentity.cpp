/*
 * Takes a file's identity from the system's stat data and compares two such snapshots.
 * OfDescriptor and OfName both go through Of, and SameVersion builds on SameFile, so StillTheFile
 * gives false for a missing file, another file or a changed one alike.
 */
#include "files/FileIdentity.h"

namespace {

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

TFileIdentity TFileIdentity::Of(const struct stat& st) noexcept
{
    // The values must stand in the order in which the fields are declared.
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::optional<TFileIdentity> TFileIdentity::OfDescriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return Of(st);
}

std::optional<TFileIdentity> TFileIdentity::OfName(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return std::nullopt;
    return Of(st);
}

bool TFileIdentity::SameFile(const TFileIdentity& other) const noexcept
{
    // An inode number is unique only within its device, so both must match.
    return Device == other.Device && Inode == other.Inode;
}

bool TFileIdentity::SameVersion(const TFileIdentity& other) const noexcept
{
    return SameFile(other) && Size == other.Size && SameTime(Modified, other.Modified) &&
           SameTime(Changed, other.Changed);
}

bool StillTheFile(const std::string& name, const TFileIdentity& loaded)
{
    const std::optional<TFileIdentity> now = TFileIdentity::OfName(name);
    return now && now->SameVersion(loaded);
}
