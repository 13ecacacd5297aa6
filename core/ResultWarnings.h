// What a converted result holds that cannot be right or cannot be loaded again, counted kind by kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Retime.h"
#include "core/SubList.h"

/// The warnings of one result, or of one piece of it: new values below zero, values that Load cannot read back
/// (SubRip time codes of 100 hours or more, MicroDVD frame numbers outside 32 bits, exponent form included), and
/// SubRip timing lines with a start of 0 or less, which are kept unchanged. Each kind keeps its count and first line.
class TResultWarnings {
public:
    /// The warnings of output lines numbered from firstLine on.
    explicit TResultWarnings(TFormat format, std::uint64_t firstLine = 1) : FFormat(format), FFirstLine(firstLine) {}

    /// Notes the output line of the record at index (counted from 0 in its piece) with the record's new values;
    /// the new values of a SubRip plain line are never written and are not looked at.
    void Note(std::uint64_t index, const TSub& sub, std::int64_t newStart, std::int64_t newStop);
    /// Adds the warnings of a piece of the result that comes after this one.
    void Merge(const TResultWarnings& later);
    /// Whether the result holds nothing to warn about.
    bool Empty() const noexcept;
    /// One sentence per kind found, in the order above, without a final period:
    /// "2 new values are below zero, the first on line 5". The window's box and the batch tool share them.
    std::vector<std::string> Texts() const;

private:
    struct TKind {
        long long Count = 0;
        std::uint64_t FirstLine = 0;
        void Add(std::uint64_t line);
        void Merge(const TKind& later);
    };

    TFormat FFormat;
    std::uint64_t FFirstLine;
    TKind FBelowZero;
    TKind FUnreadable;
    TKind FKeptTiming;
};
