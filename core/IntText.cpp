#include "core/IntText.h"

#include <string>

#include "core/Error.h"

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c)
{
    if (IsDecimalDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Reject(std::string_view text)
{
    throw TError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

std::int32_t TextToInt(std::string_view text)
{
    // Only the characters before the first NUL count, in the value and in the message.
    text = text.substr(0, text.find('\0'));

    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) Reject(text);
    std::string_view rest = text.substr(i);

    std::size_t prefix = 0;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
        prefix = 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        prefix = 2;
    }
    if (prefix > 0) {
        std::string_view digits = rest.substr(prefix);
        if (digits.empty()) Reject(text);
        std::uint64_t value = 0;
        for (char c : digits) {
            int digit = HexDigitValue(c);
            if (digit < 0) Reject(text);
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu) Reject(text);
        }
        // The 32 bits are read as two's complement: FFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = rest[0] == '-';
    if (rest[0] == '-' || rest[0] == '+') rest.remove_prefix(1);
    if (rest.empty()) Reject(text);
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (char c : rest) {
        if (!IsDecimalDigit(c)) Reject(text);
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit) Reject(text);
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}
