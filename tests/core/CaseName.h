// Names a row of a parameterised table after the row's Name field, and prints a row's texts in one short line, so
// that a row reads well in the test's name and in gtest's "GetParam() = ..." alike.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/Format.h"

struct TCaseName {
    template <class TRow>
    std::string operator()(const testing::TestParamInfo<TRow>& info) const
    {
        return info.param.Name;
    }
};

/// A text as a row prints it: quoted, with C escapes for quotes, backslashes and bytes outside printable ASCII, cut
/// after 40 bytes: "{1}{2}é\r\n" -> "\"{1}{2}\\xC3\\xA9\\r\\n\"".
inline std::string RowText(std::string_view text)
{
    constexpr std::size_t Shown = 40;
    std::string out = "\"";
    for (unsigned char c : text.substr(0, Shown)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\0':
            out += "\\0";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
    }
    out += '"';
    if (text.size() > Shown)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

/// Lines as a row prints them: {"a", "b"}, each line as RowText prints it, the first four of a longer list and
/// their count: {"1", "2", "3", "4", ... (7 lines)}.
template <class TLineList>
std::string RowLines(const TLineList& lines)
{
    constexpr std::size_t Shown = 4;
    std::string out = "{";
    std::size_t count = 0;
    for (const auto& line : lines) {
        if (count < Shown)
            out += (count ? ", " : "") + RowText(line);
        ++count;
    }
    if (count > Shown)
        out += ", ... (" + std::to_string(count) + " lines)";
    return out + "}";
}

/// A format as a row prints it: "sub" or "srt".
inline const char* RowFormat(TFormat format)
{
    return format == TFormat::MicroDvd ? "sub" : "srt";
}
