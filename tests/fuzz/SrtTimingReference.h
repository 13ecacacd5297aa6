// The SubRip time code and timing line done by hand, for the fuzz targets that check the program against them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "core/IntText.h"
#include "tests/fuzz/FuzzSupport.h"

/// A time code's value in milliseconds, where the text after it starts and how it was read, or the message of its
/// first failing field.
struct TTime {
    std::int32_t Ms = 0;
    std::optional<std::string> Error;
    std::size_t End = 12;
    bool ByStructure = false;
};

/// The fixed fields at 0-based offsets 0, 3, 6 and 9, shorter or empty where the text runs out.
inline TTime ReferenceFixedTime(std::string_view s)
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
inline TTime ReferenceTime(std::string_view s)
{
    const TTime fixed = ReferenceFixedTime(s);
    if (!fixed.Error)
        return fixed;
    static const std::regex structure(
        "^[ \t]*(-?)([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})(?:[,.]([0-9]{1,3}))?([ \t]|$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_search(s.begin(), s.end(), m, structure))
        return fixed;
    const auto number = [&](int group) { return m[group].matched ? std::stoll(m[group].str()) : 0LL; };
    const long long ms = number(2) * 3600000 + number(3) * 60000 + number(4) * 1000 + number(5);
    const std::size_t end = static_cast<std::size_t>(m.position(6));
    return {static_cast<std::int32_t>(m[1].length() > 0 ? -ms : ms), std::nullopt, end, true};
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// The two time codes of a timing line whose arrow stands at arrow, and the text the end time code was read from.
struct TReferenceTiming {
    TTime Start;
    TTime Stop;
    std::string_view EndText;
    /// What follows the end time code as it was read; it stays after the new time codes.
    std::string_view Tail() const { return EndText.size() > Stop.End ? EndText.substr(Stop.End) : std::string_view(); }
};

/// The old split: the start before the arrow less one character, the end from the second character after it. A start
/// without a blank before the arrow is all the text before it where that reads; an end without a blank after the
/// arrow is all the text after it where the old end does not read by the fixed positions and that does. The end is
/// not read when the start fails.
inline TReferenceTiming ReferenceSrtTiming(std::string_view line, std::size_t arrow)
{
    const std::string_view shortStart = arrow > 1 ? line.substr(0, arrow - 1) : std::string_view();
    const std::string_view shortEnd = line.substr(std::min(arrow + 4, line.size()));
    TReferenceTiming timing{ReferenceTime(shortStart), ReferenceTime(shortEnd), shortEnd};
    if (arrow > 0 && !IsBlank(line[arrow - 1])) {
        if (const TTime whole = ReferenceTime(line.substr(0, arrow)); !whole.Error)
            timing.Start = whole;
    }
    if (!(arrow + 3 < line.size() && IsBlank(line[arrow + 3])) && ReferenceFixedTime(shortEnd).Error) {
        if (const TTime whole = ReferenceTime(line.substr(arrow + 3)); !whole.Error) {
            timing.Stop = whole;
            timing.EndText = line.substr(arrow + 3);
        }
    }
    if (timing.Start.Error)
        timing.Stop = TTime{};
    return timing;
}
