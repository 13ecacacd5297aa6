/*
 * Cuts the extension off a file name and compares extensions by folding ASCII letters only, so the
 * locale plays no part. The extension keeps its dot, the form FormatOfExt compares with.
 */
#include "files/FileExt.h"

#include <algorithm>

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameAsciiCaseAside(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

std::string ExtractFileExt(std::string_view fileName)
{
    // The last of ".", "\", "/" and ":" decides: only a "." that no separator follows starts an extension.
    const std::size_t pos = fileName.find_last_of(".\\/:");
    if (pos == std::string_view::npos || fileName[pos] != '.')
        return {};
    return std::string(fileName.substr(pos));
}

std::optional<TFormat> FormatOfExt(std::string_view ext)
{
    if (SameAsciiCaseAside(ext, ".sub"))
        return TFormat::MicroDvd;
    if (SameAsciiCaseAside(ext, ".srt"))
        return TFormat::SubRip;
    return std::nullopt;
}

bool EndsWithExt(std::string_view fileName, std::string_view ext)
{
    // The size test has to come first: for "a" and ".srt" the subtraction would wrap and substr
    // would throw.
    return fileName.size() >= ext.size() && SameAsciiCaseAside(fileName.substr(fileName.size() - ext.size()), ext);
}
