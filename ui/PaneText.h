// The text of a pane as bytes: the truth behind what a pane shows.
#pragma once

#include <string>
#include <string_view>

/// A pane's text with CR LF line breaks; lines are counted and read without decoding anything.
class TPaneText {
public:
    /// The text becomes empty.
    void Clear();
    /// Appends the line and CR LF; a line holding NUL loses the rest and the CR LF ("a", "b\0c", "d" -> "a\r\nb\r\nd").
    void AddLine(std::string_view line);
    /// Replaces the whole text, cut before its first NUL.
    void SetText(std::string_view text);
    /// Lines of the text; a final line break opens no further line ("" -> 0, "a\r\nb\r\n" -> 2).
    int LineCount() const;
    /// Line i counted from 0, whole, without its line break.
    std::string Line(int index) const;
    /// Exactly the bytes the pane holds.
    const std::string& Text() const noexcept;

private:
    std::string FText;
};
