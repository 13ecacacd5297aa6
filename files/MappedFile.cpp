#include "files/MappedFile.h"

#include <atomic>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "files/SignalCleanup.h"

namespace {

// What the handler writes; set before the handler is put in place, and replaced only between two files.
std::atomic<const std::string*> LostBytesMessage{nullptr};
// Set by the first thread that meets lost bytes; any other one waits for it to end the process.
std::atomic<bool> EndingForLostBytes{false};

extern "C" void EndForLostBytes(int)
{
    if (EndingForLostBytes.exchange(true)) {
        for (;;)
            ::pause();
    }
    const std::string* message = LostBytesMessage.load();
    ssize_t ignored = ::write(STDERR_FILENO, message->data(), message->size());
    (void)ignored;
    RemoveWatchedFiles();
    ::_exit(1);
}

} // namespace

std::optional<TMappedFile> TMappedFile::Map(int fd, std::size_t size)
{
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED)
        return std::nullopt;
    return TMappedFile(static_cast<const char*>(data), size);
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
    delete LostBytesMessage.exchange(new std::string(message));
    struct sigaction action {};
    action.sa_handler = EndForLostBytes;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}
