// The subtitle record and the ordered list that owns one record per file line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// One line of the loaded file: frame numbers (MicroDVD) or milliseconds (SubRip, 0 and 0 for a plain line) and
/// the text bytes as read: after the second "}" (MicroDVD), the whole line, or for a SubRip timing line with a
/// start above 0 what follows its end time code.
struct TSub {
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
    std::string Text;
};

/// The window's `FSubs`: records in file order, each separately allocated and owned by the list.
class TSubList {
public:
    /// Puts the record after the last one.
    void Add(std::unique_ptr<TSub> sub);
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

private:
    std::vector<std::unique_ptr<TSub>> FItems;
    // The indices of the kept lines, in order. Real files have a handful, so the records need no flag of their own.
    std::vector<int> FKept;
};
