// The MicroDVD reading rules: a whole ".sub" file into pane text and lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

/// The most text a pane holds; a longer MicroDVD text fails with "Text exceeds memo capacity".
inline constexpr std::size_t MaxPaneText = std::size_t(1) << 30;

/// Reads the whole file in one piece and closes it: every LF, CR LF or lone CR becomes CR LF, the text ends before the first NUL.
/// Fails with "Cannot open file %s" (full name), or a message naming the file when reading fails after opening.
std::string ReadSubText(const std::string& fileName);

/// Every line of a CR LF text, in order; a final line break opens no further line, an empty text has none.
void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& onLine);
