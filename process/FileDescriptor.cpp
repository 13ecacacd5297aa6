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

namespace {

/// Hands the bytes not yet written to write(data, size, done), which gives what write(2) gives, until all are written:
/// again after a signal or a short write. A write that takes nothing is a full device.
template <class TWrite>
std::size_t WriteEvery(std::string_view bytes, TWrite&& write) noexcept
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(bytes.data() + written, bytes.size() - written, written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    return written;
}

} // namespace

std::size_t WriteAll(int fd, std::string_view bytes) noexcept
{
    return WriteEvery(bytes, [fd](const char* data, std::size_t size, std::size_t) { return ::write(fd, data, size); });
}

std::size_t WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) noexcept
{
    return WriteEvery(bytes, [fd, offset](const char* data, std::size_t size, std::size_t done) {
        return ::pwrite(fd, data, size, static_cast<off_t>(offset + done));
    });
}

void TFileDescriptor::Reset() noexcept
{
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}
