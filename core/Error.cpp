#include "core/Error.h"

std::string ShortenQuoted(std::string_view message)
{
    const std::size_t open = message.find('\'');
    const std::size_t close = message.rfind('\'');
    if (open == std::string_view::npos || close == open || close - open - 1 <= QuotedTextShown)
        return std::string(message);
    // The cut steps back to the start of a UTF-8 character, so that no character is shown in part.
    std::size_t cut = open + 1 + QuotedTextShown;
    for (int back = 0; back < 3 && cut > open + 1 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    std::string shown(message.substr(0, cut));
    shown += "...";
    shown += message.substr(close);
    return shown;
}
