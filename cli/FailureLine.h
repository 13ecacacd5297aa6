// How the batch tool reports a failure: one short line on standard error, safe for a terminal.
#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

/// "kalvero-retime: MESSAGE", or "kalvero-retime: INPUT:LINE: MESSAGE" when one line of the file caused the failure,
/// INPUT as given; both go through OneLineMessage.
std::string FailureLine(std::string_view input, const TError& failure);

/// The message with a long quoted text shortened (ShortenQuoted) and its control bytes escaped (EscapeControls).
std::string OneLineMessage(std::string_view message);

/// Control bytes as escapes, every other byte as it is: tab, LF and CR as "\t", "\n" and "\r"; other bytes below
/// 0x20, DEL, and the C1 controls 0x80 to 0x9F (as UTF-8 C2 80 to C2 9F, or as bytes outside a UTF-8 character) as
/// "\xHH": "a\tb\x1b[2J" -> "a\\tb\\x1b[2J". "\xC3\xBC" (ü) stays.
std::string EscapeControls(std::string_view text);
