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
#include "tests/fuzz/SrtTimingReference.h"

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
    FUZZ_CHECK(MsToTime(v) == ReferenceMsToTime(v));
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

    // A timing line, read by hand.
    const TReferenceTiming timing = ReferenceSrtTiming(line, arrow);
    const TTime& start = timing.Start;
    const TTime& stop = timing.Stop;
    const std::string_view shortStart = arrow > 1 ? line.substr(0, arrow - 1) : std::string_view();
    const std::string_view shortEnd = line.substr(std::min(arrow + 4, line.size()));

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
    const TSrtTiming split = SplitSrtTiming(line);
    FUZZ_CHECK(split.Start == start.Ms && split.Stop == stop.Ms);

    // A start above zero gets new time codes and keeps what follows the end time code as it was read, and its time
    // codes read by their structure are counted; any other is written back whole, and nothing of it is counted.
    const std::string out = SrtOutputLine(sub, newStart, newStop);
    const TSubList::TReadByStructure counted = subs.ReadByStructure();
    if (sub.Start > 0) {
        FUZZ_CHECK(out ==
                   ReferenceMsToTime(newStart) + " --> " + ReferenceMsToTime(newStop) + std::string(timing.Tail()));
        const int loose = int(start.ByStructure) + int(stop.ByStructure);
        FUZZ_CHECK(counted.TimeCodes == loose && counted.FirstIndex == (loose > 0 ? 1 : -1));
    } else {
        FUZZ_CHECK(out == line);
        FUZZ_CHECK(counted.TimeCodes == 0);
    }
    return 0;
}
