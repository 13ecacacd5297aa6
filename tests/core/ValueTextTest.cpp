#include "core/ValueText.h"

#include <cstdint>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

TEST(ValueFromText, ReadsByFormat)
{
    EXPECT_EQ(ValueFromText(TFormat::MicroDvd, " 100"), 100);
    EXPECT_EQ(ValueFromText(TFormat::MicroDvd, "$64"), 100);
    EXPECT_EQ(ValueFromText(TFormat::SubRip, "00:00:18,000"), 18000);
    EXPECT_THAT([] { ValueFromText(TFormat::MicroDvd, "00:00:18,000"); },
                ThrowsMessage<TError>(StrEq("'00:00:18,000' is not a valid integer value")));
    // A typed value is read like a time code of the file, by its structure where the fixed positions fail.
    EXPECT_EQ(ValueFromText(TFormat::SubRip, "0:00:20"), 20000);
    EXPECT_THAT([] { ValueFromText(TFormat::SubRip, "0:00:20,000x"); },
                ThrowsMessage<TError>(StrEq("'0:' is not a valid integer value")));
}

// What the boxes, the dry run and the warnings show is what the user would type, and reads back as the same value.
TEST(ValueText, IsTheTypedFormAndReadsBack)
{
    const struct {
        TFormat Format;
        std::int32_t Value;
        const char* Text;
    } rows[] = {
        {TFormat::MicroDvd, 250, "250"},
        {TFormat::MicroDvd, -2147483647 - 1, "-2147483648"},
        {TFormat::SubRip, 18000, "00:00:18,000"},
        {TFormat::SubRip, 7384000, "02:03:04,000"},
        // Pins the fault where a negative time was written with a sign in every field, which read as another value.
        {TFormat::SubRip, -1, "-00:00:00,001"},
        {TFormat::SubRip, -1500, "-00:00:01,500"},
        {TFormat::SubRip, -359999999, "-99:59:59,999"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(ValueText(row.Format, row.Value), row.Text);
        EXPECT_EQ(ValueFromText(row.Format, row.Text), row.Value);
    }
}

} // namespace
