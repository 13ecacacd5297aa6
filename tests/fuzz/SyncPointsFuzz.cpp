// Fuzzes re-timing by sync points: the pair of every value, the rule it is mapped by, the cursor that a conversion
// goes through a file with, the cuts it tells of, and the whole-list conversion of a MicroDVD list, against a walk
// over the points and the processor's own 80-bit steps where the machine has them.
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Conversion.h"
#include "core/Error.h"
#include "core/SyncPoints.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"

namespace {

/// A value of the fuzz bytes: now and then a small one, near which exact ties and equal values are common.
std::int32_t Value(TFuzzBytes& bytes, bool small)
{
    const std::int32_t value = bytes.Int32();
    return small ? static_cast<std::int8_t>(value) : value;
}

/// The pair of a value by its definition: the last point at or below it, the first pair below the first point and
/// the last pair above the last.
std::size_t ReferencePair(const std::vector<TSyncPoint>& points, std::int32_t value)
{
    std::size_t pair = 0;
    while (pair + 2 < points.size() && points[pair + 1].Old <= value)
        ++pair;
    return pair;
}

/// The new value of the reference: the shift of one point, else the pair's rule by the processor's own steps, or
/// where it has no 64-bit significand, by the program's rule of that pair.
std::int64_t ReferenceNewValue(const std::vector<TSyncPoint>& points, std::int32_t value)
{
    if (points.size() == 1)
        return std::int64_t(value) + points[0].New - points[0].Old;
    const std::size_t pair = ReferencePair(points, value);
    const TRange range{points[pair].Old, points[pair + 1].Old};
    if (NativeExtended)
        return static_cast<std::int64_t>(
            std::nearbyint(ReferenceMap(value, range, points[pair].New, points[pair + 1].New).Value));
    return NewValue(MapValue(value, range, points[pair].New, points[pair + 1].New));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzBytes bytes(data, size);
    const std::uint8_t mode = bytes.Byte();
    const bool small = mode & 1;
    std::vector<TSyncPoint> given(1 + (mode >> 1) % 8);
    for (TSyncPoint& point : given)
        point = {Value(bytes, small), Value(bytes, small)};

    std::vector<TSyncPoint> points;
    const std::optional<std::string> rejected = Rejection([&] { points = SortSyncPoints(given, TFormat::MicroDvd); });
    bool sameOld = false;
    for (std::size_t i = 0; i < given.size(); ++i)
        for (std::size_t j = i + 1; j < given.size(); ++j)
            sameOld = sameOld || given[i].Old == given[j].Old;
    FUZZ_CHECK(rejected.has_value() == sameOld);
    if (rejected)
        return 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        FUZZ_CHECK(points[i - 1].Old < points[i].Old);

    const TSyncRetimer retimer(points);
    TSyncCursor cursor(retimer);
    // The rest are a list's subtitles, a start and an end each, which come in any order.
    TSubList subs;
    std::vector<std::string> expected;
    long cuts = 0;
    while (!bytes.Rest().empty()) {
        const std::int32_t start = Value(bytes, small);
        const std::int32_t stop = Value(bytes, small);
        subs.Add(start, stop, "x");
        for (const std::int32_t v : {start, stop}) {
            const std::int64_t reference = ReferenceNewValue(points, v);
            // Distinct points never make a zero width, so nothing is ever refused.
            std::int64_t fresh = 0;
            FUZZ_CHECK(!Rejection([&] { fresh = retimer.NewValueOf(v); }));
            FUZZ_CHECK(fresh == reference);
            FUZZ_CHECK(cursor.NewValueOf(v) == reference);
            FUZZ_CHECK(retimer.PairOf(v) == (points.size() == 1 ? 0 : ReferencePair(points, v)));
            if (points.size() > 1 && NativeExtended) {
                const std::size_t pair = ReferencePair(points, v);
                const double mapped =
                    ReferenceMap(v, {points[pair].Old, points[pair + 1].Old}, points[pair].New, points[pair + 1].New)
                        .Value;
                FUZZ_CHECK(std::bit_cast<std::uint64_t>(retimer.MapValue(v)) == std::bit_cast<std::uint64_t>(mapped));
            }
        }
        // A start squeezed by a cut: its pair's two points share New and it is neither of them.
        const std::size_t pair = points.size() == 1 ? 0 : ReferencePair(points, start);
        const bool squeezed = points.size() > 1 && points[pair].New == points[pair + 1].New &&
                              start != points[pair].Old && start != points[pair + 1].Old;
        FUZZ_CHECK(retimer.CutOf(start, retimer.PairOf(start)) == (squeezed ? std::optional(pair) : std::nullopt));
        cuts += squeezed;
        std::string line = "{";
        line.append(ReferenceNumberToText(ReferenceNewValue(points, start), ".")).append("}{");
        line.append(ReferenceNumberToText(ReferenceNewValue(points, stop), ".")).append("}x");
        expected.push_back(line);
    }

    // The whole list by its points: every record, each of its values by its own pair, and the cuts counted.
    TRetimeValues values;
    values.Points = points;
    std::vector<std::string> lines;
    TResultWarnings warnings(TFormat::MicroDvd);
    ConvertSubs(
        subs, TFormat::MicroDvd, values, ".", [&](std::string_view line) { lines.emplace_back(line); }, &warnings);
    FUZZ_CHECK(lines == expected);
    long told = 0;
    for (const std::string& text : warnings.Texts()) {
        if (text.find(" in the cut of the sync points ") != std::string::npos)
            told += std::stol(text);
    }
    FUZZ_CHECK(told == cuts);
    return 0;
}
