// The subtitle record and the ordered list that owns one record per file line.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "core/Format.h"

/// One line of the loaded file: frame numbers (MicroDVD) or milliseconds (SubRip, 0 and 0 for a plain line) and
/// the text bytes as read: after the second "}" (MicroDVD), the whole line, or for a SubRip timing line with a
/// start above 0 what follows its end time code. The bytes belong to the list that holds the record.
struct TSub {
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
    std::string_view Text;
};

/// Whether a record is re-timed, and so takes part in the reference range: every MicroDVD record but a kept line, a
/// SubRip one with Start > 0 (a start of 0 or less marks a plain line, written back as its Text).
inline bool IsRetimed(const TSub& sub, bool kept, TFormat format) noexcept
{
    return !kept && (format == TFormat::MicroDvd || sub.Start > 0);
}

/// The window's `FSubs`: records in file order, each its own object, owned by the list. Records and their texts,
/// copied when a record is added, are allocated from an arena of the list's, so that a million of them are made
/// without a call to the heap each and released in one step.
class TSubList {
public:
    TSubList();
    TSubList(TSubList&&) noexcept;
    TSubList& operator=(TSubList&&) noexcept;
    ~TSubList();

    /// Puts a record after the last one.
    void Add(std::int32_t start, std::int32_t stop, std::string_view text);
    /// Puts a kept line after the last record: a MicroDVD line that is no subtitle (a blank line, or the frame-rate
    /// header), with Start and Stop 0 and Text the whole line, written back as it is and in no reference range.
    void AddKept(std::string_view line);
    /// Whether the record at that index is a kept line.
    bool IsKept(int index) const noexcept;
    /// The number of records.
    int Count() const noexcept;
    /// The record at index 0 .. Count() - 1; any other index fails with "List index out of bounds (%d)".
    const TSub& Items(int index) const;
    /// Releases every record and leaves the list empty; never reports an error.
    void ClearSubs() noexcept;

    /// Notes that this many time codes of the last record (1 or 2) were read by their structure, not their fixed positions.
    void NoteReadByStructure(int timeCodes);
    /// The time codes of the list read by their structure: how many, and the index of the first record that has one.
    struct TReadByStructure {
        std::int64_t TimeCodes = 0;
        int FirstIndex = -1;
    };
    TReadByStructure ReadByStructure() const noexcept { return FByStructure; }

    /// A copy of bytes in the list's storage, which lasts as long as the list's records: for a line that has to be
    /// made before its record refers to it.
    std::string_view Keep(std::string_view bytes);

private:
    std::unique_ptr<std::pmr::monotonic_buffer_resource> FArena;
    std::vector<TSub*> FItems;
    // The indices of the kept lines, in order. Real files have a handful, so the records need no flag of their own.
    std::vector<int> FKept;
    // Only a count and the first record are ever asked for, so the records need no flag for it either.
    TReadByStructure FByStructure;
};
