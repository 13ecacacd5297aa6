// The text of a pane as bytes: the truth behind what a pane shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Whether the text ends where the next added line starts a line of its own: it is empty, or ends with CR or LF.
inline bool EndsAtLineBreak(std::string_view text) noexcept
{
    return text.empty() || text.back() == '\n' || text.back() == '\r';
}

/// Appends a line to text by the add-line rule of TPaneText::AddLine, the line being made at the end of text by
/// write(text), so that it is formatted in place and never copied. atBreak is EndsAtLineBreak of the text before;
/// mayHoldNul false spares the search for a NUL where the caller knows the line holds none.
template <class TWrite>
void AppendPaneLine(std::string& text, bool atBreak, TWrite&& write, bool mayHoldNul = true)
{
    // The text ends inside a line (only after a line that held NUL): the new line goes on a line of its own.
    if (!atBreak)
        text += "\r\n";
    const std::size_t start = text.size();
    write(text);
    const std::size_t nul = mayHoldNul ? std::string_view(text).find('\0', start) : std::string_view::npos;
    if (nul != std::string_view::npos)
        text.resize(nul);
    else if (atBreak)
        text += "\r\n";
}

/// A pane's text with CR LF line breaks; lines are counted and read without decoding anything.
/// LF, CR LF and a lone CR each count as one line break, so text set from elsewhere reads the same way.
class TPaneText {
public:
    /// The text becomes empty.
    void Clear();
    /// Appends the line and CR LF; a line holding NUL loses the rest and the CR LF ("a", "b\0c", "d" -> "a\r\nb\r\nd").
    /// When the text ends inside a line (only after such a NUL line) CR LF goes first: "a\r\nb" + "d" -> "a\r\nb\r\nd".
    void AddLine(std::string_view line);
    /// Replaces the whole text, cut before its first NUL.
    void SetText(std::string_view text);
    /// SetText that takes over the string instead of copying it.
    void AdoptText(std::string&& text);
    /// Lines of the text; a final line break opens no further line ("" -> 0, "a\r\nb\r\n" -> 2).
    int LineCount() const;
    /// Line i counted from 0, whole, without its line break; any other index fails with "List index out of bounds (%d)".
    std::string Line(int index) const;
    /// Exactly the bytes the pane holds.
    const std::string& Text() const noexcept;
    /// Whether the text is valid UTF-8; looked at once for each text, whoever asks.
    bool IsUtf8() const;

private:
    /// Brings the index of line starts up to the end of the text.
    void IndexLines() const;

    std::string FText;
    // Where each piece between line breaks starts, for FText[0, FIndexed); rebuilt lazily after appends.
    // Whether a byte breaks a line depends only on the byte before it, so indexing resumes where it stopped.
    mutable std::vector<std::size_t> FStarts{0};
    mutable std::size_t FIndexed = 0;
    // IsUtf8 of the text, once known; any change forgets it.
    mutable std::optional<bool> FUtf8;
};
