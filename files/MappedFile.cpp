#include "files/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "process/SignalPolicy.h"

namespace {

// The mappings that a SIGBUS may come from, for the handler, which reads them without a lock. A slot is claimed for
// the life of a mapping, and its range is set while it is not yet armed.
constexpr int SlotCount = 16;
std::atomic<bool> Claimed[SlotCount];
std::atomic<bool> Armed[SlotCount];
std::atomic<bool> Lost[SlotCount];
std::uintptr_t Starts[SlotCount];
std::uintptr_t Ends[SlotCount];

} // namespace

std::optional<TMappedFile> TMappedFile::Map(int fd, std::size_t size, bool populate)
{
    TakeOverLostBytes(CoverLostBytes);
    const int slot = ClaimSlot(Claimed);
    if (slot < 0)
        return std::nullopt;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
    if (data == MAP_FAILED) {
        Claimed[slot].store(false);
        return std::nullopt;
    }
    Starts[slot] = reinterpret_cast<std::uintptr_t>(data);
    Ends[slot] = Starts[slot] + size;
    Lost[slot].store(false);
    Armed[slot].store(true);
    return TMappedFile(static_cast<const char*>(data), size, slot);
}

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FSlot(std::exchange(other.FSlot, -1))
{
}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept
{
    std::swap(FData, other.FData);
    std::swap(FSize, other.FSize);
    std::swap(FSlot, other.FSlot);
    return *this;
}

TMappedFile::~TMappedFile()
{
    if (FSlot >= 0) {
        Armed[FSlot].store(false);
        Claimed[FSlot].store(false);
    }
    if (FData)
        ::munmap(const_cast<char*>(FData), FSize);
}

bool TMappedFile::LostBytes() const noexcept
{
    return FSlot >= 0 && Lost[FSlot].load();
}

namespace {

/// Lets the pages of a mapping of size bytes at data that lie wholly between begin and end go; the mapping starts on
/// a page, and a page shared with bytes outside the range stays.
void ForgetPages(const char* data, std::size_t size, std::size_t begin, std::size_t end) noexcept
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = (std::min(begin, size) + page - 1) / page * page;
    const std::size_t to = end >= size ? size : end / page * page;
    if (to > from)
        ::madvise(const_cast<char*>(data) + from, to - from, MADV_DONTNEED);
}

} // namespace

void TMappedFile::Forget(std::size_t begin, std::size_t end) const noexcept
{
    ForgetPages(FData, FSize, begin, end);
}

std::optional<TWritableMapping> TWritableMapping::Map(int fd, std::size_t size)
{
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return std::nullopt;
    return TWritableMapping(static_cast<char*>(data), size);
}

TWritableMapping::TWritableMapping(TWritableMapping&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0))
{
}

TWritableMapping& TWritableMapping::operator=(TWritableMapping&& other) noexcept
{
    std::swap(FData, other.FData);
    std::swap(FSize, other.FSize);
    return *this;
}

TWritableMapping::~TWritableMapping()
{
    if (FData)
        ::munmap(FData, FSize);
}

void TWritableMapping::Forget(std::size_t begin, std::size_t end) const noexcept
{
    ForgetPages(FData, FSize, begin, end);
}

bool CoverLostBytes(const void* address) noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (int i = 0; i < SlotCount; ++i) {
        if (!Armed[i].load() || at < Starts[i] || at >= Ends[i])
            continue;
        // Zeros take the place of the lost pages at once: a thread that reads them meanwhile finds one or the other.
        const std::uintptr_t from = at / page * page;
        if (::mmap(reinterpret_cast<void*>(from), Ends[i] - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                   -1, 0) == MAP_FAILED)
            return false;
        Lost[i].store(true);
        return true;
    }
    return false;
}
