/*
 * Owns a read-only mapping of a file from mmap to munmap; a null FData marks an object that owns
 * none.
 */
#include "files/MappedFile.h"

#include <sys/mman.h>
#include <unistd.h>
#include <utility>

// A size of 0 makes mmap fail and so gives nullopt.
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

// The former mapping passes to other, whose destructor unmaps it.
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
