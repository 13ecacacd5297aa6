// How bytes, which Kalvero never decodes, are shown on screen and taken back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

/// The character set in which a text's bytes are shown.
enum class TDisplayEncoding { Utf8, Latin1 };

/// The characters shown for some bytes, and the character set that gives the bytes back.
struct TDisplayText {
    QString Text;
    TDisplayEncoding Encoding = TDisplayEncoding::Utf8;
};

/// Bytes that are valid UTF-8 are shown as UTF-8, any others byte for byte as Latin-1: "caf\xE9" -> "café" (Latin-1).
/// A byte-order mark stays a character of the text.
TDisplayText DisplayOf(std::string_view bytes);

/// The characters of DisplayOf as a plain string, for captions and boxes.
QString DisplayString(std::string_view bytes);

/// Characters back to bytes in the given character set; a character Latin-1 lacks becomes "?".
std::string BytesOf(const QString& text, TDisplayEncoding encoding);
