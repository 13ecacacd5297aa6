// Every row of the committed reference tables, made from the x87's own 80-bit arithmetic, on every platform.
#include <bit>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/NumberText.h"
#include "core/Retime.h"
#include "core/SyncPoints.h"
#include "tests/core/NativeExtended.h"

namespace {

// One group of a table: its name, the row count its heading gives, and its rows.
struct TTableGroup {
    std::string Name;
    std::size_t Declared = 0;
    std::vector<std::string> Rows;
};

struct TTable {
    std::string Error;
    std::vector<TTableGroup> Groups;
};

// Reads a table: "#" lines are comments, "group NAME ROWS" starts a group, every other line is a row of it.
TTable ReadTable(const std::string& name)
{
    TTable table;
    const std::string path = std::string(KALVERO_REFERENCE_TABLES) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        table.Error = "cannot read " + path;
        return table;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 6, "group ") == 0) {
            std::size_t blank = line.rfind(' ');
            table.Groups.push_back({line.substr(6, blank - 6), std::stoul(line.substr(blank + 1)), {}});
        } else if (table.Groups.empty()) {
            table.Error = "a row before the first group: " + line;
            return table;
        } else {
            table.Groups.back().Rows.push_back(line);
        }
    }
    return table;
}

const TTable& RetimeTable()
{
    static const TTable table = ReadTable("retime.txt");
    return table;
}

const TTable& PointsTable()
{
    static const TTable table = ReadTable("points.txt");
    return table;
}

const TTable& NumberTextTable()
{
    static const TTable table = ReadTable("number-text.txt");
    return table;
}

const char* const retimeGroups[] = {"worked-examples",
                                    "extremes",
                                    "faults",
                                    "near-ties",
                                    "quotient-midpoints",
                                    "sum-midpoints",
                                    "remainder-decides",
                                    "beyond-32-bits",
                                    "power-of-two-carries",
                                    "random"};

const char* const numberTextGroups[] = {"plain-forms", "near-powers-of-ten", "fifteen-nines", "nineteen-digits",
                                        "exponent-forms"};

// The group of that name, with as many rows as its heading says; nullptr after a failure.
const TTableGroup* FindGroup(const TTable& table, const std::string& name)
{
    if (!table.Error.empty()) {
        ADD_FAILURE() << table.Error;
        return nullptr;
    }
    for (const TTableGroup& group : table.Groups) {
        if (group.Name != name)
            continue;
        if (group.Rows.empty() || group.Rows.size() != group.Declared) {
            ADD_FAILURE() << name << " has " << group.Rows.size() << " rows, its heading says " << group.Declared;
            return nullptr;
        }
        return &group;
    }
    ADD_FAILURE() << "no group " << name;
    return nullptr;
}

// The next blank-separated field of a row.
std::string_view Field(std::string_view& rest)
{
    std::size_t blank = rest.find(' ');
    std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return field;
}

template <class TInt>
bool ParseInt(std::string_view text, TInt& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A mapped value as the table writes it: the double's bits in hexadecimal and the new value.
std::string ResultText(double mapped, std::int64_t newValue)
{
    char text[64];
    std::snprintf(text, sizeof text, "%016" PRIx64 " %" PRId64, std::bit_cast<std::uint64_t>(mapped), newValue);
    return text;
}

// The name the tables give a fault.
std::string FaultText(const TError& error)
{
    return error.what() == std::string_view("Invalid floating point operation")  ? std::string("invalid")
           : error.what() == std::string_view("Floating point division by zero") ? std::string("zero-divide")
                                                                                 : std::string(error.what());
}

std::int32_t Wrapped(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// "near-ties" -> "NearTies".
std::string CaseName(const testing::TestParamInfo<const char*>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param; *c != '\0'; ++c) {
        if (*c == '-') {
            upper = true;
        } else {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
    }
    return name;
}

// A row: m M F L v, then the mapped double's bits and the new value, or "invalid" or "zero-divide".
class RetimeReference : public testing::TestWithParam<const char*> {};

TEST_P(RetimeReference, EveryRowMatches)
{
    const TTableGroup* group = FindGroup(RetimeTable(), GetParam());
    ASSERT_NE(group, nullptr);
    long mismatches = 0, nativeMismatches = 0;
    for (const std::string& line : group->Rows) {
        std::string_view rest = line;
        std::int32_t in[5];
        for (std::int32_t& value : in)
            ASSERT_TRUE(ParseInt(Field(rest), value)) << "malformed row: " << line;
        const std::string expected(rest);
        const auto [min, max, first, last, value] = in;

        const auto faultText = [](const TError& error) {
            return error.what() == std::string_view("Invalid floating point operation")  ? std::string("invalid")
                   : error.what() == std::string_view("Floating point division by zero") ? std::string("zero-divide")
                                                                                         : std::string(error.what());
        };
        std::string got;
        std::optional<std::int64_t> newValue;
        try {
            double mapped = MapValue(value, {min, max}, first, last);
            newValue = NewValue(mapped);
            got = ResultText(mapped, *newValue);
        } catch (const TError& error) {
            got = faultText(error);
        }
        if (got != expected && ++mismatches <= 5)
            ADD_FAILURE() << line << ": got " << got;

        // The retimer's short path gives the same new value, and the same fault.
        try {
            const std::int64_t retimed = TRetimer({min, max}, first, last).NewValueOf(value);
            if (retimed != newValue && ++mismatches <= 5)
                ADD_FAILURE() << line << ": the retimer gives " << retimed;
        } catch (const TError& error) {
            if (newValue || faultText(error) != got) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << line << ": the retimer fails with " << error.what();
            }
        }

        // Where the processor has the 64-bit significand, the table must also agree with it.
        std::int32_t width = Wrapped(std::int64_t(max) - min);
        if (nativeExtendedAvailable && width != 0) {
            double native =
                NativeMap(Wrapped(std::int64_t(value) - min), width, Wrapped(std::int64_t(last) - first), first);
            if (ResultText(native, NativeNewValue(native)) != expected && ++nativeMismatches <= 5)
                ADD_FAILURE() << line << ": this processor's long double gives "
                              << ResultText(native, NativeNewValue(native));
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << group->Rows.size() << " rows";
    EXPECT_EQ(nativeMismatches, 0) << "of " << group->Rows.size() << " rows against native long double";
}

INSTANTIATE_TEST_SUITE_P(Table, RetimeReference, testing::ValuesIn(retimeGroups), CaseName);

const char* const pointsGroups[] = {"one-point",  "three-points",       "four-points",
                                    "six-points", "outside-the-points", "anchors-as-points"};

// A row: the number of points K, each point's OLD and NEW, the value, then the mapped double's bits and the new
// value, or the fault. The rows of one set of points come as the values of a file do, mostly rising, so one cursor
// goes through them as a conversion does. In anchors-as-points the two points are the anchors in their own order:
// first-at and first, then last-at and last.
class PointsReference : public testing::TestWithParam<const char*> {};

TEST_P(PointsReference, EveryRowMatches)
{
    const TTableGroup* group = FindGroup(PointsTable(), GetParam());
    ASSERT_NE(group, nullptr);
    const bool asAnchors = std::string_view(GetParam()) == "anchors-as-points";
    long mismatches = 0;
    const auto mismatch = [&](const std::string& line, const std::string& what) {
        if (++mismatches <= 5)
            ADD_FAILURE() << line << ": " << what;
    };
    std::vector<TSyncPoint> points;
    std::optional<TSyncRetimer> retimer;
    std::optional<TSyncCursor> cursor;
    for (const std::string& line : group->Rows) {
        std::string_view rest = line;
        std::size_t count = 0;
        ASSERT_TRUE(ParseInt(Field(rest), count) && count >= 1) << "malformed row: " << line;
        std::vector<TSyncPoint> given(count);
        for (TSyncPoint& point : given)
            ASSERT_TRUE(ParseInt(Field(rest), point.Old) && ParseInt(Field(rest), point.New))
                << "malformed row: " << line;
        std::int32_t value = 0;
        ASSERT_TRUE(ParseInt(Field(rest), value)) << "malformed row: " << line;
        const std::string expected(rest);

        if (given != points || !retimer) {
            points = given;
            cursor.reset();
            if (asAnchors) {
                // The anchors of a list whose own range lies elsewhere: only the anchors count.
                const TRetimeValues values{given[0].New, given[1].New, {given[0].Old, given[1].Old}, {}};
                retimer.emplace(values, TRange{-7, 7});
            } else {
                ASSERT_EQ(SortSyncPoints(given, TFormat::MicroDvd), given) << "points not sorted by OLD: " << line;
                retimer.emplace(given);
            }
            cursor.emplace(*retimer);
        }

        std::string got, cursorGot;
        try {
            const double mapped = retimer->MapValue(value);
            got = ResultText(mapped, retimer->NewValueOf(value));
        } catch (const TError& error) {
            got = FaultText(error);
        }
        try {
            cursorGot = std::to_string(cursor->NewValueOf(value));
        } catch (const TError& error) {
            cursorGot = FaultText(error);
        }
        if (got != expected)
            mismatch(line, "got " + got);
        const std::size_t blank = expected.find(' ');
        if (cursorGot != (blank == std::string::npos ? expected : expected.substr(blank + 1)))
            mismatch(line, "the cursor gives " + cursorGot);

        // Anchors the usual way round are today's rule with the anchors as m and M, untouched by the points.
        if (asAnchors && given[0].Old < given[1].Old) {
            std::string anchored;
            try {
                const double mapped = MapValue(value, {given[0].Old, given[1].Old}, given[0].New, given[1].New);
                anchored = ResultText(mapped, NewValue(mapped));
            } catch (const TError& error) {
                anchored = FaultText(error);
            }
            if (anchored != expected)
                mismatch(line, "the anchors give " + anchored);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << group->Rows.size() << " rows";
}

INSTANTIATE_TEST_SUITE_P(Table, PointsReference, testing::ValuesIn(pointsGroups), CaseName);

TEST(ReferenceTables, HoldExactlyTheCheckedPointGroups)
{
    ASSERT_EQ(PointsTable().Error, "");
    std::vector<std::string> found;
    for (const TTableGroup& group : PointsTable().Groups)
        found.push_back(group.Name);
    EXPECT_EQ(found, std::vector<std::string>(std::begin(pointsGroups), std::end(pointsGroups)));
}

// A row: the value, the decimal separator, the text.
class NumberTextReference : public testing::TestWithParam<const char*> {};

TEST_P(NumberTextReference, EveryRowMatches)
{
    const TTableGroup* group = FindGroup(NumberTextTable(), GetParam());
    ASSERT_NE(group, nullptr);
    long mismatches = 0;
    for (const std::string& line : group->Rows) {
        std::string_view rest = line;
        std::int64_t value = 0;
        ASSERT_TRUE(ParseInt(Field(rest), value)) << "malformed row: " << line;
        const std::string_view separator = Field(rest);
        const std::string got = NumberToText(value, separator);
        if (got != rest && ++mismatches <= 5)
            ADD_FAILURE() << line << ": got " << got;
    }
    EXPECT_EQ(mismatches, 0) << "of " << group->Rows.size() << " rows";
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextReference, testing::ValuesIn(numberTextGroups), CaseName);

// A group added to a table is checked only once it is named above.
TEST(ReferenceTables, HoldExactlyTheCheckedGroups)
{
    for (const auto& [table, names] :
         {std::pair{&RetimeTable(), std::vector<std::string>(std::begin(retimeGroups), std::end(retimeGroups))},
          std::pair{&NumberTextTable(),
                    std::vector<std::string>(std::begin(numberTextGroups), std::end(numberTextGroups))}}) {
        ASSERT_EQ(table->Error, "");
        std::vector<std::string> found;
        for (const TTableGroup& group : table->Groups)
            found.push_back(group.Name);
        EXPECT_EQ(found, names);
    }
}

} // namespace
