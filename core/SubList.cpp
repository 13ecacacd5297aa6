#include "core/SubList.h"

#include "core/Error.h"

#include <algorithm>

void TSubList::Add(std::unique_ptr<TSub> sub)
{
    FItems.push_back(std::move(sub));
}

void TSubList::AddKept(std::string_view line)
{
    FKept.push_back(Count());
    Add(std::make_unique<TSub>(TSub{0, 0, std::string(line)}));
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
    // Every record is released first, then the entries go; whatever fails on the way is dropped.
    try {
        for (auto& item : FItems) item.reset();
        FItems.clear();
    } catch (...) {
        FItems.clear();
    }
    FKept.clear();
}
