#include "process/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TFileDescriptor TFileDescriptor::Open(const std::string& name, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return TFileDescriptor(fd);
}

TFileDescriptor TFileDescriptor::OpenAt(const TFileDescriptor& folder, const std::string& name, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(folder.Get(), name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return TFileDescriptor(fd);
}

bool TFileDescriptor::Close() noexcept
{
    if (FFd < 0)
        return true;
    const int fd = std::exchange(FFd, -1);
    return ::close(fd) == 0 || errno == EINTR;
}

std::size_t WriteAll(int fd, std::string_view bytes) noexcept
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing is a full device.
            if (n == 0)
                errno = ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    return written;
}

void TFileDescriptor::Reset() noexcept
{
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}
