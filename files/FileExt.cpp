#include "files/FileExt.h"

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
    if (ext == ".sub")
        return TFormat::MicroDvd;
    if (ext == ".srt")
        return TFormat::SubRip;
    return std::nullopt;
}
