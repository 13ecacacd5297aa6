// The text of a pane as bytes: the truth behind what a pane shows.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/OutputText.h"

/// A pane's text with CR LF line breaks; lines are counted and read without decoding anything.
/// LF, CR LF and a lone CR each count as one line break, so text set from elsewhere reads the same way.
class TPaneText {
public:
    /// The text becomes empty.
    void Clear();
    /// Appends the line by the output text rule (AddOutputTextLine).
    void AddLine(std::string_view line);
    /// Replaces the whole text, cut before its first NUL.
    void SetText(std::string_view text);
    /// SetText that takes over the string instead of copying it.
    void AdoptText(std::string&& text);
    /// The text becomes what make writes into an empty string, also when make fails: a failed Load shows what it read.
    void Make(const std::function<void(std::string&)>& make);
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
