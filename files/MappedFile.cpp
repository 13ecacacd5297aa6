#include "files/MappedFile.h"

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

std::optional<TMappedFile> TMappedFile::Map(int fd, std::size_t size)
{
    TakeOverLostBytes(CoverLostBytes);
    const int slot = ClaimSlot(Claimed);
    if (slot < 0)
        return std::nullopt;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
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
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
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

bool CoverLostBytes(const void* address) noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (int i = 0; i < SlotCount; ++i) {
        if (!Armed[i].load() || at < Starts[i] || at >= Ends[i])
            continue;
        // Zeros take the place of the lost pages at once: a thread that reads them meanwhile finds one or the other.
        const std::uintptr_t from = at / page * page;
        if (::mmap(reinterpret_cast<void*>(from), Ends[i] - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) == MAP_FAILED)
            return false;
        Lost[i].store(true);
        return true;
    }
    return false;
}
