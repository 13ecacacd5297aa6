// TimeToMs reads back what MsToTime writes, for every field value a time code of 0 .. 99:59:59,999 can hold.
// The whole range of 360 million values takes minutes under the sanitizers, so this walks every hour, minute and
// second with the millisecond values at both ends, every millisecond of the first 1000 seconds, and the fuzz target
// srt_line draws random values from the whole range.
#include <cstdint>

#include <gtest/gtest.h>

#include "core/SubRip.h"

namespace {

/// Checks one value and reports only the first few mismatches.
void CheckRoundTrip(std::int32_t v, int& failures)
{
    if (TimeToMs(MsToTime(v)) != v && ++failures <= 5)
        ADD_FAILURE() << v << " -> \"" << MsToTime(v) << "\" -> " << TimeToMs(MsToTime(v));
}

} // namespace

TEST(TimeRoundTrip, EverySecondWithMillisecondEnds)
{
    int failures = 0;
    for (std::int32_t second = 0; second < 360000; ++second)
        for (std::int32_t ms : {0, 1, 9, 10, 99, 100, 500, 998, 999})
            CheckRoundTrip(second * 1000 + ms, failures);
    EXPECT_EQ(failures, 0);
}

TEST(TimeRoundTrip, EveryMillisecondOfTheFirstThousandSeconds)
{
    int failures = 0;
    for (std::int32_t v = 0; v < 1000000; ++v)
        CheckRoundTrip(v, failures);
    EXPECT_EQ(failures, 0);
}

TEST(TimeRoundTrip, EveryMillisecondOfTheLastThousandSeconds)
{
    int failures = 0;
    for (std::int32_t v = 359000000; v < 360000000; ++v)
        CheckRoundTrip(v, failures);
    EXPECT_EQ(failures, 0);
}
