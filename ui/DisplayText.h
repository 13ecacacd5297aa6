// How bytes, which Kalvero keeps as they are, are shown on screen.
#pragma once

#include <QString>
#include <string>
#include <string_view>

/// Valid UTF-8 is shown as UTF-8; otherwise each line that is not valid UTF-8 is shown in the code page, the other
/// lines as UTF-8: "caf\xE9" in windows-1252 -> "café". A byte-order mark stays a character of the text.
QString DisplayOf(std::string_view bytes, const std::string& codePage);

/// DisplayOf for bytes whose UTF-8 validity is known already.
QString DisplayOf(std::string_view bytes, const std::string& codePage, bool isUtf8);

/// DisplayOf in the default code page, for captions and boxes.
QString DisplayString(std::string_view bytes);
