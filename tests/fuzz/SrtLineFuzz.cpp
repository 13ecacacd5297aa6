// Fuzzes TimeToMs, MsToTime, ParseSrtLine and the SubRip output line against the rules done by hand.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/IntText.h"
#include "core/SubList.h"
#include "core/SubRip.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"

namespace {

/// A time code's value in milliseconds, or the message of its first failing field.
struct TTime {
    std::int32_t Ms = 0;
    std::optional<std::string> Error;
};

/// The fixed fields at 0-based offsets 0, 3, 6 and 9, shorter or empty where the text runs out.
TTime ReferenceTimeToMs(std::string_view s)
{
    struct TField {
        std::size_t Offset, Width;
        std::int64_t Scale;
    };
    static constexpr TField Fields[] = {{0, 2, 3600000}, {3, 2, 60000}, {6, 2, 1000}, {9, 3, 1}};
    std::int64_t ms = 0;
    for (const TField& f : Fields) {
        const std::string_view text = f.Offset < s.size() ? s.substr(f.Offset, f.Width) : std::string_view();
        std::int32_t value = 0;
        if (auto error = Rejection([&] { value = TextToInt(text); }))
            return {0, error};
        ms += value * f.Scale;
    }
    FUZZ_CHECK(ms >= -32949099 && ms <= 362439999);
    return {static_cast<std::int32_t>(ms), std::nullopt};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    // The line read as a time code.
    const TTime time = ReferenceTimeToMs(line);
    std::int32_t ms = 0;
    FUZZ_CHECK(Rejection([&] { ms = TimeToMs(line); }) == time.Error);
    FUZZ_CHECK(time.Error || ms == time.Ms);

    // The leading bytes as values: any 64-bit count is written by the digit rules, and one of 0 .. 359,999,999 reads back.
    TFuzzBytes bytes(data, size);
    const std::int64_t newStart = bytes.Int64();
    const std::int64_t newStop = bytes.Int64();
    FUZZ_CHECK(MsToTime(newStart) == ReferenceMsToTime(newStart));
    FUZZ_CHECK(MsToTime(newStop) == ReferenceMsToTime(newStop));
    const auto v = static_cast<std::int32_t>(static_cast<std::uint64_t>(newStart) % 360000000);
    FUZZ_CHECK(TimeToMs(MsToTime(v)) == v);

    // The line as a line of a file, after a record that a rejected line must leave alone.
    TSubList subs;
    subs.Add(7, 9, "before");
    const std::optional<std::string> error = Rejection([&] { ParseSrtLine(line, subs); });
    FUZZ_CHECK(subs.Items(0).Start == 7 && subs.Items(0).Stop == 9 && subs.Items(0).Text == "before");

    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) {
        // A plain line: kept byte for byte and written back as it came.
        FUZZ_CHECK(!error && subs.Count() == 2);
        const TSub& sub = subs.Items(1);
        FUZZ_CHECK(sub.Start == 0 && sub.Stop == 0 && sub.Text == line);
        FUZZ_CHECK(SrtOutputLine(sub, newStart, newStop) == line);
        return 0;
    }

    // A timing line: the start before the arrow less one character, the end from the second character after it.
    const std::string_view startText = arrow > 1 ? line.substr(0, arrow - 1) : std::string_view();
    const std::string_view endText = line.substr(std::min(arrow + 4, line.size()));
    const TTime start = ReferenceTimeToMs(startText);
    const TTime stop = start.Error ? TTime{} : ReferenceTimeToMs(endText);
    if (start.Error || stop.Error) {
        FUZZ_CHECK(error == (start.Error ? start.Error : stop.Error));
        FUZZ_CHECK(subs.Count() == 1);
        return 0;
    }
    FUZZ_CHECK(!error && subs.Count() == 2);
    const TSub& sub = subs.Items(1);
    FUZZ_CHECK(sub.Start == start.Ms && sub.Stop == stop.Ms);
    const TSrtTiming timing = SplitSrtTiming(line);
    FUZZ_CHECK(timing.Start == start.Ms && timing.Stop == stop.Ms);

    // A start above zero gets new time codes and keeps what follows the end time code; any other is written back whole.
    const std::string out = SrtOutputLine(sub, newStart, newStop);
    if (sub.Start > 0) {
        const std::string_view tail = endText.size() > 12 ? endText.substr(12) : std::string_view();
        FUZZ_CHECK(out == ReferenceMsToTime(newStart) + " --> " + ReferenceMsToTime(newStop) + std::string(tail));
    } else {
        FUZZ_CHECK(out == line);
    }
    return 0;
}
