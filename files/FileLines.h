// Cutting the text of a file into the lines that the reading rules hand to the parser, piece by piece.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/Format.h"

/// Where a line stands in its piece: its bytes begin at Start, and the next line at Next, after its break.
struct TLinePlace {
    std::size_t Start = 0;
    std::size_t Next = 0;
};

/// Whether some CR of the text comes before anything but a LF, or ends it: "a\r\nb\r\n" -> false, "a\rb\r\n" ->
/// true. One pass without branches, which the compiler vectorises.
inline bool HasCrBeforeNoLf(std::string_view text)
{
    if (text.empty())
        return false;
    const char* at = text.data();
    unsigned char lone = static_cast<unsigned char>(at[text.size() - 1] == '\r');
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        lone |= static_cast<unsigned char>(at[i] == '\r') & static_cast<unsigned char>(at[i + 1] != '\n');
    return lone != 0;
}

/// Hands each line of a piece of a TInputText to onLine in order, as onLine(line) or onLine(line, place), and gives
/// where the lines stopped: the end of the piece, or for SubRip a Ctrl+Z that begins a line, which ends the input. A
/// MicroDVD line ends at CR LF, the one break its text holds; the last may have none. A SubRip line ends at LF and
/// loses every CR; one that held a CR before its end is made afresh, and lasts only while onLine runs. A final line
/// break opens no further line.
/// "1\r\n00:00:01,000 --> 00:00:02,000\r\n\x1a" (SubRip) -> "1", "00:00:01,000 --> 00:00:02,000", stopped at 35.
template <class TOnLine>
std::size_t ForEachFileLine(TFormat format, std::string_view piece, TOnLine&& onLine)
{
    std::string bare;
    // A SubRip line holds a CR before its end only where the piece has a CR before anything but a LF: told once for
    // the piece, which spares a search of every line.
    const bool anyInnerCr = format == TFormat::SubRip && HasCrBeforeNoLf(piece);
    for (std::size_t start = 0; start < piece.size();) {
        if (format == TFormat::SubRip && piece[start] == '\x1a')
            return start;
        const void* found = std::memchr(piece.data() + start, '\n', piece.size() - start);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - piece.data())
                                     : piece.size();
        std::string_view line = piece.substr(start, lf - start);
        const TLinePlace place{start, found ? lf + 1 : piece.size()};
        start = place.Next;
        if (format == TFormat::MicroDvd) {
            if (found)
                line.remove_suffix(1);
        } else {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (anyInnerCr && line.find('\r') != std::string_view::npos) {
                bare.clear();
                for (const char c : line)
                    if (c != '\r')
                        bare += c;
                line = bare;
            }
        }
        if constexpr (std::is_invocable_v<TOnLine&, std::string_view, TLinePlace>)
            onLine(line, place);
        else
            onLine(line);
    }
    return piece.size();
}
