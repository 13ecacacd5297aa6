// How a pane's bytes are shown as characters, and how what the user typed over them becomes bytes again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "files/TextForm.h"

/// How a loaded text stores what is typed, as the "Text encoding" drop-down tells it.
enum class TTextKind {
    /// UTF-16 in either byte order; the panes hold it as UTF-8.
    Utf16,
    /// Valid UTF-8 with a non-ASCII character, or the UTF-8 mark.
    Utf8,
    /// No byte above 127 and no mark: typed text is stored as UTF-8.
    Ascii,
    /// Lines that are not UTF-8, shown in a code page of the user's choice.
    CodePage,
};

/// The kind of a loaded file's text from its form and the text the Original pane holds:
/// "caf\xE9" -> CodePage, "cafe" -> Ascii, "caf\xC3\xA9" or a mark -> Utf8.
TTextKind TextKindOf(const TTextForm& form, std::string_view text);

/// The drop-down's one entry for a kind that offers no code page: "UTF-8", "UTF-16", "ASCII (typed text as UTF-8)".
std::string FixedEncodingEntry(TTextKind kind);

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

/// A pane's text after its code page changed from one to another while it held typed lines.
struct TReread {
    /// The bytes: every line as TypedBytes stores it in the old code page, but a line kept as typed.
    std::string Bytes;
    /// What to show: every line of Bytes read in the new code page, but a line kept as typed. Lines joined by CR LF.
    std::string Shown;
    /// How many typed lines the old code page cannot store: they stay as typed, to be stored in the new one.
    int KeptAsTyped = 0;
    /// Why the first of them cannot be stored, as TypedBytes would fail.
    std::optional<TError> FirstUnstorable;
};

/// Re-reads typed, the shown text of bytes in from after the user's changes, in the code page to: each typed or
/// changed line is taken back to bytes as Save would take it, then read in to like every other line, so that
/// "caf\xE9" shown as "café", edited to "café!" and re-read in windows-1251 shows "cafй!". A line that from cannot
/// store cannot be read again and stays as typed.
TReread RereadTyped(std::string_view bytes, const std::string& from, const std::string& to, std::string_view typed);

/// The pieces of a text between its line breaks (LF, CR LF, lone CR), the empty piece after a final break included:
/// "a\r\nb\n" -> "a", "b", "".
std::vector<std::string_view> LinePieces(std::string_view text);
