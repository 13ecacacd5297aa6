/*
 * Stores records and their text bytes in one arena, with a vector of pointers for file order and
 * access by index. Adding copies the text, so the caller's buffer may go afterwards. Clearing
 * releases the arena, which ends every record and every view from Keep together.
 */
#include "core/SubList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Error.h"

namespace {

/// The arena's first block; later blocks grow from there.
constexpr std::size_t FirstBlock = 16384;

} // namespace

TSubList::TSubList() : FArena(std::make_unique<std::pmr::monotonic_buffer_resource>(FirstBlock)) {}

// The arena moves by pointer, so records and text views keep their addresses; the source is left
// without an arena.
TSubList::TSubList(TSubList&&) noexcept = default;
TSubList& TSubList::operator=(TSubList&&) noexcept = default;
TSubList::~TSubList() = default;

std::string_view TSubList::Keep(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    char* copy = static_cast<char*>(FArena->allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
}

void TSubList::Add(std::int32_t start, std::int32_t stop, std::string_view text)
{
    void* place = FArena->allocate(sizeof(TSub), alignof(TSub));
    FItems.push_back(new (place) TSub{start, stop, Keep(text)});
}

void TSubList::AddKept(std::string_view line)
{
    // Before Add, Count() is the new record's index; indices thus rise, as IsKept's binary search
    // needs.
    FKept.push_back(Count());
    Add(0, 0, line);
}

void TSubList::NoteReadByStructure(int timeCodes)
{
    // Only the first noted record sets the index: notes of 2, then 1, keep the first index and
    // total 3.
    if (FByStructure.TimeCodes == 0)
        FByStructure.FirstIndex = Count() - 1;
    FByStructure.TimeCodes += timeCodes;
}

bool TSubList::IsKept(int index) const noexcept
{
    return !FKept.empty() && std::binary_search(FKept.begin(), FKept.end(), index);
}

int TSubList::Count() const noexcept
{
    return static_cast<int>(FItems.size());
}

const TSub& TSubList::Items(int index) const
{
    if (index < 0 || index >= Count()) {
        throw TError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *FItems[static_cast<std::size_t>(index)];
}

void TSubList::ClearSubs() noexcept
{
    // The records and their texts go with the arena, in one step; then the entries go.
    if (FArena)
        FArena->release();
    FItems.clear();
    FKept.clear();
    FByStructure = {};
}
