// Fuzzes TimeToMs, MsToTime, ParseSrtLine and the SubRip output line against the rules done by hand, and checks that
// every line the fixed positions alone read gives what it always gave, but for a character before the arrow.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/IntText.h"
#include "core/SubList.h"
#include "core/SubRip.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"

namespace {

/// A time code's value in milliseconds, where the text after it starts and how it was read, or the message of its
/// first failing field.
struct TTime {
    std::int32_t Ms = 0;
    std::optional<std::string> Error;
    std::size_t End = 12;
    bool ByStructure = false;
};

/// The fixed fields at 0-based offsets 0, 3, 6 and 9, shorter or empty where the text runs out.
TTime ReferenceFixedTime(std::string_view s)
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

/// The fixed reading, then the structure as a regular expression.
TTime ReferenceTime(std::string_view s)
{
    const TTime fixed = ReferenceFixedTime(s);
    if (!fixed.Error)
        return fixed;
    static const std::regex structure("^[ \t]*(-?)([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})(?:[,.]([0-9]{1,3}))?([ \t]|$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_search(s.begin(), s.end(), m, structure))
        return fixed;
    const auto number = [&](int group) { return m[group].matched ? std::stoll(m[group].str()) : 0LL; };
    const long long ms = number(2) * 3600000 + number(3) * 60000 + number(4) * 1000 + number(5);
    const std::size_t end = static_cast<std::size_t>(m.position(6));
    return {static_cast<std::int32_t>(m[1].length() > 0 ? -ms : ms), std::nullopt, end, true};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    // The line read as a time code: what the fixed positions read stands.
    const TTime time = ReferenceTime(line);
    std::optional<TTimeCode> read;
    FUZZ_CHECK(Rejection([&] { read = ReadTimeCode(line); }) == time.Error);
    FUZZ_CHECK(time.Error || (read->Ms == time.Ms && read->End == time.End && read->ByStructure == time.ByStructure));
    const TTime fixed = ReferenceFixedTime(line);
    FUZZ_CHECK(fixed.Error || (read && read->Ms == fixed.Ms && !read->ByStructure));
    FUZZ_CHECK(time.Error || TimeToMs(line) == time.Ms);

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
        FUZZ_CHECK(subs.ReadByStructure().TimeCodes == 0);
        return 0;
    }

    // A timing line. The old split: the start before the arrow less one character, the end from the second character
    // after it. A start without a blank before the arrow is all the text before it where that reads; an end without a
    // blank after the arrow is all the text after it where the old end does not read by the fixed positions and that does.
    const std::string_view shortStart = arrow > 1 ? line.substr(0, arrow - 1) : std::string_view();
    const std::string_view shortEnd = line.substr(std::min(arrow + 4, line.size()));
    TTime start = ReferenceTime(shortStart);
    if (arrow > 0 && !IsBlank(line[arrow - 1])) {
        if (const TTime whole = ReferenceTime(line.substr(0, arrow)); !whole.Error)
            start = whole;
    }
    std::string_view endText = shortEnd;
    TTime stop = ReferenceTime(shortEnd);
    if (!(arrow + 3 < line.size() && IsBlank(line[arrow + 3])) && ReferenceFixedTime(shortEnd).Error) {
        if (const TTime whole = ReferenceTime(line.substr(arrow + 3)); !whole.Error) {
            stop = whole;
            endText = line.substr(arrow + 3);
        }
    }
    if (start.Error)
        stop = TTime{};

    // Today's reading, by the fixed positions and the old split alone: a line it reads keeps its end, and its start
    // unless a character before the arrow was dropped.
    const TTime oldStart = ReferenceFixedTime(shortStart);
    const TTime oldStop = ReferenceFixedTime(shortEnd);
    if (!oldStart.Error && !oldStop.Error) {
        FUZZ_CHECK(!start.Error && !stop.Error && stop.Ms == oldStop.Ms && !stop.ByStructure);
        FUZZ_CHECK(start.Ms == oldStart.Ms || (arrow > 0 && !IsBlank(line[arrow - 1])));
    }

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

    // A start above zero gets new time codes and keeps what follows the end time code as it was read, and its time
    // codes read by their structure are counted; any other is written back whole, and nothing of it is counted.
    const std::string out = SrtOutputLine(sub, newStart, newStop);
    const TSubList::TReadByStructure counted = subs.ReadByStructure();
    if (sub.Start > 0) {
        const std::string_view tail = endText.size() > stop.End ? endText.substr(stop.End) : std::string_view();
        FUZZ_CHECK(out == ReferenceMsToTime(newStart) + " --> " + ReferenceMsToTime(newStop) + std::string(tail));
        const int loose = int(start.ByStructure) + int(stop.ByStructure);
        FUZZ_CHECK(counted.TimeCodes == loose && counted.FirstIndex == (loose > 0 ? 1 : -1));
    } else {
        FUZZ_CHECK(out == line);
        FUZZ_CHECK(counted.TimeCodes == 0);
    }
    return 0;
}
