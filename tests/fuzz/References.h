// Slow references that more than one fuzz target checks the program against.
#pragma once

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    if (magnitude < 1000000000000000ULL) {
        std::string text = negative ? "-" : "";
        return text.append(std::to_string(magnitude));
    }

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

/// UTF-16 of one byte order to UTF-8, unit by unit: the text, or the text before the first fault and its message.
struct TReferenceDecoded {
    std::string Text;
    std::optional<std::string> Error;
};

inline TReferenceDecoded ReferenceDecodeUtf16(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t at) {
        const auto a = static_cast<std::uint8_t>(bytes[at]);
        const auto b = static_cast<std::uint8_t>(bytes[at + 1]);
        return bigEndian ? std::uint32_t(a) << 8 | b : std::uint32_t(b) << 8 | a;
    };
    const auto surrogate = [](std::size_t at) {
        return "Invalid UTF-16 text: unpaired surrogate at byte offset " + std::to_string(at);
    };
    TReferenceDecoded result;
    std::size_t i = 0;
    while (i + 2 <= bytes.size()) {
        std::uint32_t c = unit(i);
        std::size_t size = 2;
        if (c >= 0xDC00 && c <= 0xDFFF) {
            result.Error = surrogate(i);
            return result;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 4 > bytes.size()) {
                result.Error = bytes.size() % 2 ? "Invalid UTF-16 text: odd number of bytes" : surrogate(i);
                return result;
            }
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                result.Error = surrogate(i);
                return result;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            size = 4;
        }
        std::string& t = result.Text;
        if (c < 0x80) {
            t += static_cast<char>(c);
        } else if (c < 0x800) {
            t += static_cast<char>(0xC0 | c >> 6);
            t += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            t += static_cast<char>(0xE0 | c >> 12);
            t += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            t += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            t += static_cast<char>(0xF0 | c >> 18);
            t += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            t += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            t += static_cast<char>(0x80 | (c & 0x3F));
        }
        i += size;
    }
    if (i < bytes.size())
        result.Error = "Invalid UTF-16 text: odd number of bytes";
    return result;
}

/// A file's text as both reading rules see it before cutting lines: 8-bit bytes as they are or UTF-16 decoded to
/// UTF-8 (up to its first fault), with a leading UTF-8 mark set aside.
struct TReferenceText {
    std::string Text;
    bool Mark = false;
    bool Utf16 = false;
    bool BigEndian = false;
    /// UTF-32, or the fault that ends the UTF-16 text.
    std::optional<std::string> Error;
};

inline TReferenceText ReferenceFileText(std::string_view bytes)
{
    TReferenceText result;
    const auto at = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<int>(static_cast<std::uint8_t>(bytes[i])) : -1;
    };
    if ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) ||
        (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)) {
        result.Error = "UTF-32 text is not supported";
        return result;
    }
    const bool le = (at(0) == 0xFF && at(1) == 0xFE) || (at(0) > 0 && at(1) == 0 && at(2) > 0 && at(3) == 0);
    const bool be = (at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0 && at(1) > 0 && at(2) == 0 && at(3) > 0);
    if (le || be) {
        TReferenceDecoded decoded = ReferenceDecodeUtf16(bytes, be);
        result.Text = std::move(decoded.Text);
        result.Error = std::move(decoded.Error);
        result.Utf16 = true;
        result.BigEndian = be;
    } else {
        result.Text = std::string(bytes);
    }
    if (result.Text.substr(0, 3) == "\xEF\xBB\xBF") {
        result.Text.erase(0, 3);
        result.Mark = true;
    }
    return result;
}

/// Whether Load keeps a MicroDVD line as it is: blank (spaces and tabs), or the header "{1}{1}" digits[("."|",") digits]
/// as the first line.
inline bool ReferenceKeptSubLine(std::string_view line, bool firstLine)
{
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return true;
    if (!firstLine || line.substr(0, 6) != "{1}{1}")
        return false;
    const std::string_view rate = line.substr(6);
    const std::size_t sep = rate.find_first_of(".,");
    const std::string_view whole = rate.substr(0, sep);
    const std::string_view part = sep == std::string_view::npos ? "0" : rate.substr(sep + 1);
    const auto digitsOnly = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digitsOnly(whole) && digitsOnly(part);
}

/// Lines end at LF, every CR is dropped, a Ctrl+Z that begins a line ends the input, a final LF opens no line.
/// Text that stops before a fault gives only the lines that it ends with a LF.
inline std::vector<std::string> ReferenceSrtLines(std::string_view bytes, bool beforeFault)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != '\x1a') {
        std::string line;
        for (; pos < bytes.size() && bytes[pos] != '\n'; ++pos)
            if (bytes[pos] != '\r')
                line += bytes[pos];
        if (pos < bytes.size())
            ++pos;
        else if (beforeFault)
            break;
        lines.push_back(line);
    }
    return lines;
}
