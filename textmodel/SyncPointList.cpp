/*
 * Builds the rows of the sync point list and turns them back into points for the core. Rows stay
 * in the order of their Old as long as they enter through InsertPoint, which finds the place by
 * binary search. New stays text until ReadSyncPoints parses it, so a row can hold a value that
 * cannot be read; the failure then carries the row's number as its line.
 */
#include "textmodel/SyncPointList.h"

#include <algorithm>
#include <numeric>

#include "core/Error.h"
#include "core/ValueText.h"

TPointEntry PointOfRecord(const TSubList& subs, TFormat format, int record)
{
    const std::int32_t start = subs.Items(record).Start;
    return {start, record, ValueText(format, start), {}};
}

TPointEntry PointOfValue(const TSubList& subs, TFormat format, TSyncPoint point, std::string note)
{
    TPointEntry entry{point.Old, std::nullopt, ValueText(format, point.New), std::move(note)};
    for (int i = 0; i < subs.Count(); ++i) {
        // A record that is not re-timed is passed over even when it starts at point.Old; the row
        // stays without a record unless a later one matches.
        if (subs.Items(i).Start == point.Old && IsRetimed(subs.Items(i), subs.IsKept(i), format)) {
            entry.Record = i;
            break;
        }
    }
    return entry;
}

TPointList PointsOfEnds(const TSubList& subs, TFormat format, const std::vector<TBoxEnd>& ends)
{
    TPointList points;
    for (const TBoxEnd& end : ends) {
        // The first end of a record wins: {3, "a"} and {3, "b"} give one row with New "a".
        if (RowOfRecord(points, end.Record) >= 0)
            continue;
        TPointEntry point = PointOfRecord(subs, format, end.Record);
        point.New = end.Text;
        InsertPoint(points, std::move(point));
    }
    return points;
}

std::size_t InsertPoint(TPointList& points, TPointEntry entry)
{
    // The search needs points sorted by Old already. Olds 10, 20, 20, 30 and a new 20 give index
    // 3, behind its equals.
    const auto at = std::upper_bound(points.begin(), points.end(), entry.Old,
                                     [](std::int32_t old, const TPointEntry& row) { return old < row.Old; });
    // The place is taken once the row is in: the insert may move the rows.
    const auto inserted = points.insert(at, std::move(entry));
    return static_cast<std::size_t>(inserted - points.begin());
}

int RowOfRecord(const TPointList& points, int record)
{
    for (std::size_t row = 0; row < points.size(); ++row)
        if (points[row].Record == record)
            return static_cast<int>(row);
    return -1;
}

std::vector<int> SubtitleNumbers(const TSubList& subs, TFormat format, const TPointList& points)
{
    // Each record's number is how many records up to it take part; the rows' records in order, met in one pass.
    std::vector<std::size_t> byRecord;
    for (std::size_t row = 0; row < points.size(); ++row)
        if (points[row].Record)
            byRecord.push_back(row);
    std::sort(byRecord.begin(), byRecord.end(),
              [&](std::size_t a, std::size_t b) { return *points[a].Record < *points[b].Record; });
    std::vector<int> numbers(points.size(), 0);
    int number = 0;
    int record = 0;
    for (const std::size_t row : byRecord) {
        const int wanted = *points[row].Record;
        if (wanted < 0 || wanted >= subs.Count())
            continue;
        // record and number carry over from row to row, so a second row of the same record finds
        // its number ready. Where record 1 alone is not re-timed, records 0, 1 and 3 get the
        // numbers 1, 0 and 3.
        for (; record <= wanted; ++record)
            if (IsRetimed(subs.Items(record), subs.IsKept(record), format))
                ++number;
        numbers[row] = IsRetimed(subs.Items(wanted), subs.IsKept(wanted), format) ? number : 0;
    }
    return numbers;
}

std::vector<TSyncPoint> ReadSyncPoints(const TPointList& points, TFormat format)
{
    std::vector<TSyncPoint> read;
    read.reserve(points.size());
    for (std::size_t row = 0; row < points.size(); ++row) {
        try {
            read.push_back({points[row].Old, ValueFromText(format, points[row].New)});
        } catch (TError& rejected) {
            rejected.SetLine(row + 1);
            throw;
        }
    }
    try {
        return SortSyncPoints(read, format);
    } catch (TError& duplicate) {
        // The core's message names the first two of one Old in the order of a stable sort; so is the row found.
        std::vector<std::size_t> order(read.size());
        // read[i] comes from row i, since a row that cannot be read has already thrown. Olds 500,
        // 200, 500 sort to the rows 1, 0, 2; the equal neighbours are 0 and 2, so the line is 3.
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return read[a].Old < read[b].Old; });
        const auto same = std::adjacent_find(order.begin(), order.end(),
                                             [&](std::size_t a, std::size_t b) { return read[a].Old == read[b].Old; });
        if (same != order.end())
            duplicate.SetLine(same[1] + 1);
        throw;
    }
}
