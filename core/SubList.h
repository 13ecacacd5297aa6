// The subtitle record and the ordered list that owns one record per file line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// One line of the loaded file: frame numbers (MicroDVD) or milliseconds (SubRip, 0 and 0 for a plain line) and
/// the text bytes as read: after the second "}" (MicroDVD), the whole line, or for a SubRip timing line with a
/// start above 0 what follows its end time code.
struct TSub {
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
    std::string Text;
    /// A MicroDVD line that is no subtitle (a blank line, or the frame-rate header): Text is the whole line, written
    /// back as it is, and the record takes no part in the reference range.
    bool Kept = false;
};

/// The window's `FSubs`: records in file order, each separately allocated and owned by the list.
class TSubList {
public:
    /// Puts the record after the last one.
    void Add(std::unique_ptr<TSub> sub);
    /// The number of records.
    int Count() const noexcept;
    /// The record at index 0 .. Count() - 1; any other index fails with "List index out of bounds (%d)".
    const TSub& Items(int index) const;
    /// Releases every record and leaves the list empty; never reports an error.
    void ClearSubs() noexcept;

private:
    std::vector<std::unique_ptr<TSub>> FItems;
};
