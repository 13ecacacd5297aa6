// The output text rule: how lines are joined into the text of a pane or of a result, CR LF after each, a line
// holding NUL cut there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Whether the next line added to text starts a line of its own: the text is empty, or ends with CR or LF.
inline bool AtOutputTextLineStart(std::string_view text) noexcept
{
    return text.empty() || text.back() == '\n' || text.back() == '\r';
}

/// Appends a line to text, the line being made at the end of text by write(text), so that it is formatted in place
/// and never copied: the line and CR LF; a line holding NUL loses the rest and the CR LF ("a", "b\0c", "d" ->
/// "a\r\nb\r\nd"); when the text ends inside a line (only after such a NUL line) CR LF goes first.
/// atStart is AtOutputTextLineStart of the text before; mayHoldNul false spares the search for a NUL where the caller
/// knows the line holds none.
template <class TWrite>
void AppendOutputTextLine(std::string& text, bool atStart, TWrite&& write, bool mayHoldNul = true)
{
    if (!atStart)
        text += "\r\n";
    const std::size_t start = text.size();
    write(text);
    const std::size_t nul = mayHoldNul ? std::string_view(text).find('\0', start) : std::string_view::npos;
    if (nul != std::string_view::npos)
        text.resize(nul);
    else if (atStart)
        text += "\r\n";
}

/// AppendOutputTextLine of a line that is there already: "a\r\n" + "b" -> "a\r\nb\r\n".
inline void AddOutputTextLine(std::string& text, std::string_view line)
{
    AppendOutputTextLine(text, AtOutputTextLineStart(text), [line](std::string& out) { out += line; });
}
