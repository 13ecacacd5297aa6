/*
 * Converts text in two passes: a short run of plain digits is turned into a value at once, and
 * anything else is read again from its start by a slower pass that handles blanks, prefixes, signs
 * and range. Every failure leaves through Reject, so a caller gets either a value or a TError.
 */
#include "core/IntText.h"

#include <string>

#include "core/Error.h"

namespace {

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c)
{
    if (IsDecimalDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Reject(std::string_view text)
{
    throw TError("'" + std::string(text.substr(0, text.find('\0'))) + "' is not a valid integer value");
}

} // namespace

std::int32_t TextToInt(std::string_view text)
{
    // Most texts are a few plain digits, which need none of the checks below.
    if (!text.empty() && text.size() <= 9) {
        // Nine digits reach at most 999999999, so the sum cannot overflow 32 bits; a non-digit
        // drops it.
        std::int32_t value = 0;
        std::size_t i = 0;
        while (i < text.size() && IsDecimalDigit(text[i]))
            value = value * 10 + (text[i++] - '0');
        if (i == text.size())
            return value;
    }

    // Only the characters before the first NUL count, in the value and in the message: a NUL ends the text here.
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto atEnd = [end](const char* q) { return q == end || *q == '\0'; };

    while (!atEnd(p) && *p == ' ')
        ++p;
    if (atEnd(p))
        Reject(text);

    // A sign cannot stand before a prefix: "-$5" takes the decimal path and fails at "$".
    std::size_t prefix = 0;
    if (*p == '$' || *p == 'x' || *p == 'X') {
        prefix = 1;
    } else if (*p == '0' && p + 1 != end && (p[1] == 'x' || p[1] == 'X')) {
        prefix = 2;
    }
    if (prefix > 0) {
        p += prefix;
        if (atEnd(p))
            Reject(text);
        std::uint64_t value = 0;
        for (; !atEnd(p); ++p) {
            const int digit = HexDigitValue(*p);
            if (digit < 0)
                Reject(text);
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Testing after each digit keeps the value below 2^36, well within 64 bits, and lets
            // leading zeros pass.
            if (value > 0xFFFFFFFFu)
                Reject(text);
        }
        // The 32 bits are read as two's complement: FFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (atEnd(p))
        Reject(text);
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (; !atEnd(p); ++p) {
        if (!IsDecimalDigit(*p))
            Reject(text);
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > limit)
            Reject(text);
    }
    // The negation runs in 64 bits because 2147483648, the magnitude of the smallest result, has
    // no 32-bit signed form.
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::int32_t>(value);
}
