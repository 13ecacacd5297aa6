// How a pane's bytes are shown as characters, and how what the user typed over them becomes bytes again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The UTF-8 text shown for bytes: the bytes themselves when they are valid UTF-8; otherwise every line that is
/// not valid UTF-8 is decoded in the code page, and the valid lines and the line breaks stay as they are:
/// "ok \xC5\xA1\r\n\x9A" in windows-1250 -> "ok š\r\nš".
std::string ShownText(std::string_view bytes, const std::string& codePage);

/// Which lines of a typed text are lines of the shown text left as they were, found by a diff of whole lines.
/// Lines are the pieces between LF, CR LF or lone CR breaks, the empty piece after a final break included.
struct TLineAlignment {
    /// For each typed line: the shown line it is, or -1 for a line that was typed or changed.
    std::vector<int> Kept;
    /// For each typed or changed line: the shown line in whose place it stands, or -1 for an added line.
    std::vector<int> Replaced;
};

/// A shortest diff of the lines; past MaxDiffSteps different lines between two common ones, the lines between
/// them count as replaced one for one, so that aligning never takes long.
TLineAlignment AlignLines(const std::vector<std::string_view>& shown, const std::vector<std::string_view>& typed);

/// How many lines may differ between two common lines before AlignLines stops looking for more common ones.
inline constexpr int MaxDiffSteps = 1000;

/// The bytes of typed, the shown text of bytes in codePage after the user's changes. Lines left as shown keep their
/// bytes. A typed or changed line is written in UTF-8 when bytes are valid UTF-8 as a whole; otherwise in the code
/// page, except in place of a line that held non-ASCII UTF-8, where it stays UTF-8. Lines are joined with CR LF.
/// A character the code page cannot store fails as EncodeCodePage does, with the line's number from 1.
std::string TypedBytes(std::string_view bytes, const std::string& codePage, std::string_view typed);

/// The text to show when the code page of bytes changes from one to another after the user typed: lines left as
/// shown are shown in the new code page, typed and changed lines stay as typed. Lines are joined with CR LF.
std::string RetypedShown(std::string_view bytes, const std::string& from, const std::string& to,
                         std::string_view typed);

/// The pieces of a text between its line breaks (LF, CR LF, lone CR), the empty piece after a final break included:
/// "a\r\nb\n" -> "a", "b", "".
std::vector<std::string_view> LinePieces(std::string_view text);
