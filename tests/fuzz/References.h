// Slow references that more than one fuzz target checks the program against.
#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Retime.h"

/// True where long double has the 64-bit significand that the retiming rule computes with.
inline constexpr bool NativeExtended = LDBL_MANT_DIG == 64;

/// The mapped value by the processor's own 64-bit-significand steps (where NativeExtended), or the message of the fault.
struct TReferenceMapped {
    double Value = 0;
    std::optional<std::string> Error;
};

inline TReferenceMapped ReferenceMap(std::int32_t v, TRange range, std::int32_t first, std::int32_t last)
{
    const auto wrap = [](std::int64_t x) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(x)); };
    const std::int32_t d = wrap(std::int64_t(v) - range.Min);
    const std::int32_t w = wrap(std::int64_t(range.Max) - range.Min);
    if (w == 0)
        return {0, d == 0 ? "Invalid floating point operation" : "Floating point division by zero"};
    const std::int32_t s = wrap(std::int64_t(last) - first);
    const double q = static_cast<double>(static_cast<long double>(d) / w);
    const long double product = static_cast<long double>(s) * q;
    return {static_cast<double>(product + first), std::nullopt};
}

/// Truncating division with the remainder's sign, "0" in front of short fields: -1 -> "00:00:00,0-1".
inline std::string ReferenceMsToTime(std::int64_t v)
{
    const auto field = [](std::int64_t x, std::size_t width, bool repeat) {
        std::string t = std::to_string(x);
        while (t.size() < width) {
            t.insert(0, "0");
            if (!repeat)
                break;
        }
        return t;
    };
    const std::int64_t mmm = v % 1000, s = v / 1000;
    const std::int64_t ss = s % 60, m = s / 60;
    const std::int64_t mm = m % 60, hh = m / 60;
    return field(hh, 2, false) + ":" + field(mm, 2, false) + ":" + field(ss, 2, false) + "," + field(mmm, 3, true);
}

/// The number text form done on the decimal digits as a string, step by step.
inline std::string ReferenceNumberToText(std::int64_t v, std::string_view separator)
{
    const bool negative = v < 0;
    // The magnitude of INT64_MIN does not fit in int64_t; uint64_t holds every magnitude.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (magnitude < 1000000000000000ULL)
        return (negative ? "-" : "") + std::to_string(magnitude);

    std::string digits = std::to_string(magnitude);
    int e = static_cast<int>(digits.size()) - 1;
    if (digits.size() == 19) {
        std::uint64_t head = magnitude / 10;
        const std::uint64_t last = magnitude % 10;
        if (last > 5 || (last == 5 && head % 2 == 1))
            ++head;
        // No 19-digit magnitude of a 64-bit value rounds up to 19 digits again.
        digits = std::to_string(head);
    }
    std::uint64_t first15 = std::stoull(digits.substr(0, 15));
    if (digits[15] >= '5')
        ++first15;
    std::string kept = std::to_string(first15);
    if (kept.size() == 16) {
        kept = "1";
        ++e;
    }
    while (kept.size() > 1 && kept.back() == '0')
        kept.pop_back();

    std::string text = negative ? "-" : "";
    text += kept[0];
    if (kept.size() > 1)
        text += std::string(separator) + kept.substr(1);
    return text + "E" + std::to_string(e);
}
