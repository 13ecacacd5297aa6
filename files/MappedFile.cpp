#include "files/MappedFile.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "files/SignalCleanup.h"

namespace {

// What the handler writes; set before the handler is put in place and never freed.
char LostBytesMessage[4096];
std::size_t LostBytesLength = 0;

extern "C" void EndForLostBytes(int)
{
    ssize_t ignored = ::write(STDERR_FILENO, LostBytesMessage, LostBytesLength);
    (void)ignored;
    RemoveWatchedFiles();
    ::_exit(1);
}

} // namespace

std::optional<TMappedFile> TMappedFile::Map(const std::string& fileName, std::size_t maxSize)
{
    // Not blocking, so that a FIFO with no writer yet is passed over rather than waited for.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool fits = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                      static_cast<std::uintmax_t>(st.st_size) <= maxSize;
    void* data = fits ? ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0)
                      : MAP_FAILED;
    // The mapping holds the file on its own.
    ::close(fd);
    if (data == MAP_FAILED)
        return std::nullopt;
    return TMappedFile(static_cast<const char*>(data), static_cast<std::size_t>(st.st_size));
}

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0))
{
}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept
{
    std::swap(FData, other.FData);
    std::swap(FSize, other.FSize);
    return *this;
}

TMappedFile::~TMappedFile()
{
    if (FData)
        ::munmap(const_cast<char*>(FData), FSize);
}

void TMappedFile::EndOnLostBytes(const std::string& message)
{
    LostBytesLength = std::min(message.size(), sizeof LostBytesMessage);
    std::memcpy(LostBytesMessage, message.data(), LostBytesLength);
    struct sigaction action {};
    action.sa_handler = EndForLostBytes;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}
