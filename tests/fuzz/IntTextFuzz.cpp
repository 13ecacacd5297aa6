// Fuzzes the integer text conversion and the number text form against slow references.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/IntText.h"
#include "core/NumberText.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"

namespace {

// Holds TextToInt and NumberToText to slow references on arbitrary bytes. The whole input is first
// taken as text: ReferenceTextToInt gives the expected value or nothing, and TextToInt must return
// that value or fail with the NotAnInteger message. The same bytes then supply a 64-bit value and
// a separator for the number text form, whether or not the text was an integer.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The conversion rule spelled out one character at a time, with a 64-bit accumulator.
std::optional<std::int32_t> ReferenceTextToInt(std::string_view text)
{
    // The text ends at its first NUL; without one, find gives npos and substr keeps it all.
    text = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    text.remove_prefix(i);
    if (text.empty())
        return std::nullopt;

    std::size_t prefix = 0;
    // The prefix is looked for before the sign, so "-$1" takes the decimal path and is refused at
    // '$'.
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X')
        prefix = 1;
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        prefix = 2;
    if (prefix > 0) {
        const std::string_view digits = text.substr(prefix);
        if (digits.empty())
            return std::nullopt;
        std::uint64_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(d);
            // Checking after each digit keeps v within 36 bits, so long input cannot wrap, while
            // leading zeros stay harmless.
            if (v > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Hex digits give the bit pattern: "$FFFFFFFF" reads as -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
        // 2147483648 passes here because the sign is applied later: "-2147483648" is valid, and
        // the check after negation refuses the positive one.
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = ReferenceTextToInt(text);
    std::int32_t v = 0;
    const std::optional<std::string> error = Rejection([&] { v = TextToInt(text); });
    if (expected) {
        FUZZ_CHECK(!error && v == *expected);
        // A value's own decimal text reads back as that value.
        FUZZ_CHECK(TextToInt(std::to_string(v)) == v);
    } else {
        // An accepted text leaves error empty, which fails this comparison too.
        FUZZ_CHECK(error == NotAnInteger(text));
    }

    // The same bytes, read as a 64-bit value, through the number text form with either separator.
    TFuzzBytes bytes(data, size);
    const std::int64_t value = bytes.Int64();
    const std::string_view separator = bytes.Byte() % 2 ? "," : ".";
    FUZZ_CHECK(NumberToText(value, separator) == ReferenceNumberToText(value, separator));
    return 0;
}
