#include "files/FileIdentity.h"

#include <sys/stat.h>

namespace {

bool SameTime(const timespec& a, const timespec& b) noexcept
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool TFileIdentity::operator==(const TFileIdentity& other) const noexcept
{
    return SameFile(other) && Size == other.Size && SameTime(Modified, other.Modified) &&
           SameTime(Changed, other.Changed);
}

std::optional<TFileIdentity> FileIdentityOf(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}
