/*
 * Turns a failure message into box text, judging the last byte after shortening.
 */
#include "ui/ErrorText.h"

#include "core/Error.h"

std::string ErrorBoxText(std::string_view message)
{
    std::string text = ShortenQuoted(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
