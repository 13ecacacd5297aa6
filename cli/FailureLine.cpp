/*
 * Builds the one line reported for a failure, in which no control byte of a file name or message
 * survives to break the line or steer the terminal. FailureLine joins the program's name, the
 * place when one is known, and the message; the name passes through EscapeControls alone, the
 * message through ShortenQuoted first. EscapeControls walks the bytes once, with Utf8Length
 * telling whole characters from stray bytes.
 */
#include "cli/FailureLine.h"

namespace {

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

/// The length of the UTF-8 character that starts at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    // 0xC0 and 0xC1 are left out as leads, since they could only start overlong forms, and so is
    // all above 0xF4, which lies beyond U+10FFFF.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // Checked before the loop below reads ahead; a character cut off by the end of the text counts
    // as none.
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
            return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char b)
{
    static constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[b >> 4];
    out += Digits[b & 0xF];
}

} // namespace

std::string EscapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\t' || b == '\n' || b == '\r') {
            out += b == '\t' ? "\\t" : b == '\n' ? "\\n" : "\\r";
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            AppendHex(out, b);
            ++i;
        } else if (b < 0x80) {
            out += text[i++];
        } else if (const std::size_t length = Utf8Length(text, i)) {
            // U+0080 to U+009F are the C1 controls.
            if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                AppendHex(out, b);
                AppendHex(out, static_cast<unsigned char>(text[i + 1]));
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
        } else {
            // A byte outside any UTF-8 character: 8-bit text, whose 0x80 to 0x9F are C1 controls in 8-bit terminals.
            if (b <= 0x9F)
                AppendHex(out, b);
            else
                out += text[i];
            // Only this byte is passed over, since the next one may start a whole character.
            ++i;
        }
    }
    return out;
}

std::string OneLineMessage(std::string_view message)
{
    // Shortened before escaping, so that the cut cannot fall inside an escape such as "\x1b".
    return EscapeControls(ShortenQuoted(message));
}

std::string FailureLine(std::string_view input, const TError& failure)
{
    std::string line = "kalvero-retime: ";
    if (const std::optional<std::uint64_t> number = failure.Line())
        line += EscapeControls(input) + ":" + std::to_string(*number) + ": ";
    return line + OneLineMessage(failure.what());
}
