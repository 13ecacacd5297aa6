// The MicroDVD reading rules: a whole ".sub" file into pane text and lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/TextForm.h"

/// The most text a pane holds; a longer MicroDVD text fails with "Text exceeds memo capacity".
inline constexpr std::size_t MaxPaneText = std::size_t(1) << 30;

/// The text of a ".sub" file, and how the file stores it.
struct TSubText {
    std::string Text;
    TTextForm Form;
};

/// Reads the whole file in one piece and closes it. UTF-16 is decoded to UTF-8 and a leading byte-order mark is set
/// aside; then every LF, CR LF or lone CR becomes CR LF, and the text ends before the first NUL.
/// Fails with "Cannot open file %s" (full name; also for a folder), "Cannot read file %s" when reading fails after opening,
/// or "Text exceeds memo capacity" when the text, or the file itself, is longer than maxText (a file is never read
/// beyond that, so a file that never ends, such as /dev/zero, is refused as well), or as DetectEncoding and
/// DecodeUtf16 do.
TSubText ReadSubFile(const std::string& fileName, std::size_t maxText = MaxPaneText);

/// The text that 8-bit (or decoded) bytes of a ".sub" file give, after any mark is set aside: cut before the first
/// NUL, and with CR LF breaks; a view of bytes when they are that already, else a view of the text made in made.
/// Fails with "Text exceeds memo capacity" when the text would be longer than maxText.
std::string_view SubTextOf(std::string_view bytes, std::string& made, std::size_t maxText);

/// The text of ReadSubFile.
std::string ReadSubText(const std::string& fileName);

/// ReadSubText with another capacity than MaxPaneText.
std::string ReadSubText(const std::string& fileName, std::size_t maxText);

/// "a\nb\r\rc\0d" -> "a\r\nb\r\n\r\nc": LF, CR LF and a lone CR each become CR LF, and the text ends before its first NUL.
std::string NormalizeSubText(std::string_view bytes);

/// Every line of a CR LF text, in order; a final line break opens no further line, an empty text has none.
/// A LF or a lone CR breaks a line as well.
void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& onLine);
