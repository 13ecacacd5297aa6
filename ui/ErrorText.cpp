/*
 * Builds failure texts from a message, a reason and a file name. The other ErrorBoxText overloads
 * go through the first, so one place decides about the closing period.
 */
#include "ui/ErrorText.h"

std::string ErrorBoxText(std::string_view message)
{
    std::string text = ShortenQuoted(message);
    // Where char is signed, a last byte such as 0xA9 would otherwise compare as negative and get
    // no period.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::string ErrorBoxText(std::string_view message, std::string_view addition)
{
    std::string text = ErrorBoxText(message);
    if (!addition.empty())
        text.append("\n").append(addition);
    return text;
}

std::string ErrorBoxText(const TError& failure)
{
    const std::string_view message = failure.what();
    const std::string& reason = failure.Reason();
    if (reason.empty() || message.find(reason) != std::string_view::npos)
        return ErrorBoxText(message);
    // The reason gets its own period here, since an addition is appended unchanged.
    return ErrorBoxText(message, ErrorBoxText(reason));
}

std::string LoadFailureAddition(const TError& failure, const std::string& fileName)
{
    if (failure.Line()) {
        const std::size_t slash = fileName.rfind('/');
        const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
        return "Line " + std::to_string(*failure.Line()) + " of " + name + ".";
    }
    if (std::string_view(failure.what()).find(fileName) != std::string_view::npos)
        return {};
    return fileName;
}

std::string Capitalized(std::string sentence)
{
    // Only ASCII letters change; a first byte from 0x80 up stays.
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    return sentence;
}
