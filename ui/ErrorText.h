// The text that the error box shows for a failure's message.
#pragma once

#include <string>
#include <string_view>

/// The message with a "." added when its last byte, taken unsigned, is above "." (0x2E):
/// "File not found" -> "File not found.", "List index out of bounds (0)" and "Stream write error." stay unchanged.
/// A very long quoted text is shortened first (ShortenQuoted), so that a huge line cannot freeze the box.
std::string ErrorBoxText(std::string_view message);
