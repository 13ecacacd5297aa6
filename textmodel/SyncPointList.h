// The window's list of sync points: each a subtitle of the loaded file, or a value alone, with the new value the user
// typed for it, and how the list becomes the core's points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/SubList.h"
#include "core/SyncPoints.h"

/// One row of the list: the old value, the subtitle that starts there, the new value as typed, and a note.
struct TPointEntry {
    std::int32_t Old = 0;
    /// The record, counted from 0, whose start Old is; none for a value at which no subtitle starts.
    std::optional<int> Record;
    /// The new value as the user typed it, which ValueFromText reads at Convert.
    std::string New;
    /// What else the row says of itself, such as where it came from or how sure a finder is of it; may be empty.
    std::string Note;

    bool operator==(const TPointEntry&) const = default;
};

/// The rows of the list, in the order of their Old; rows of one Old in the order they came.
using TPointList = std::vector<TPointEntry>;

/// The row of a subtitle, its new value its own start as the user types it: record 5 starting at 18000 in a SubRip
/// list -> Old 18000, New "00:00:18,000".
TPointEntry PointOfRecord(const TSubList& subs, TFormat format, int record);

/// The row of a point found or worked out: the first subtitle in the list that starts at point.Old, when one does,
/// and point.New as the user types it.
TPointEntry PointOfValue(const TSubList& subs, TFormat format, TSyncPoint point, std::string note = {});

/// An end of the two value boxes: the record whose start it stands for, and the value its box holds.
struct TBoxEnd {
    int Record = 0;
    std::string Text;
};

/// The rows of the ends given, in the order of their Old, the texts as their New; an end of the subtitle of an end
/// before it is left out, so that one subtitle chosen as both anchors is one row.
TPointList PointsOfEnds(const TSubList& subs, TFormat format, const std::vector<TBoxEnd>& ends);

/// Puts entry in its place by Old, after the rows of the same Old; gives its index.
std::size_t InsertPoint(TPointList& points, TPointEntry entry);

/// The index of the row of a record, or -1.
int RowOfRecord(const TPointList& points, int record);

/// The subtitle numbers (SubtitleNumber) of the rows' records, 0 for a row without one, found in one pass over the
/// list.
std::vector<int> SubtitleNumbers(const TSubList& subs, TFormat format, const TPointList& points);

/// The list as the core's points, sorted by Old. A New that cannot be read fails with its message, two rows of one
/// Old with the core's (SortSyncPoints); either names the row that failed as its line (TError::Line, counted from 1):
/// for two of one Old the later row.
std::vector<TSyncPoint> ReadSyncPoints(const TPointList& points, TFormat format);
