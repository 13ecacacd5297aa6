#include "core/NumberText.h"

void AppendDecimal(std::string& text, std::int64_t value, std::size_t width)
{
    // Digits are made from the right into a buffer that holds the longest int64.
    char digits[20];
    char* end = digits + sizeof digits;
    char* p = end;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    if (length < width)
        text.append(width - length, '0');
    text.append(p, static_cast<std::size_t>(end - p));
}

std::string NumberToText(std::int64_t value, std::string_view decimalSeparator)
{
    std::string text;
    AppendNumberText(text, value, decimalSeparator);
    return text;
}

void AppendNumberText(std::string& text, std::int64_t value, std::string_view decimalSeparator)
{
    constexpr std::int64_t plainLimit = 1000000000000000; // 10^15
    if (value > -plainLimit && value < plainLimit) {
        AppendDecimal(text, value);
        return;
    }

    // The magnitude is taken unsigned so that the smallest int64 has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    int exponent = static_cast<int>(digits.size()) - 1;
    if (digits.size() == 19) {
        // A 19-digit number first loses its last digit, a tie going to the even 18-digit number.
        std::uint64_t kept = magnitude / 10;
        std::uint64_t dropped = magnitude % 10;
        if (dropped > 5 || (dropped == 5 && kept % 2 == 1))
            ++kept;
        digits = std::to_string(kept);
    }

    // Fifteen significant digits; only the 16th decides, and 15 nines carry into a single 1.
    std::uint64_t leading = std::stoull(digits.substr(0, 15));
    if (digits[15] >= '5')
        ++leading;
    digits = std::to_string(leading);
    if (digits.size() > 15) {
        digits = "1";
        ++exponent;
    }
    digits.erase(digits.find_last_not_of('0') + 1);

    if (value < 0)
        text += '-';
    text += digits[0];
    if (digits.size() > 1) {
        text += decimalSeparator;
        text.append(digits, 1);
    }
    text += 'E';
    AppendDecimal(text, exponent);
}
