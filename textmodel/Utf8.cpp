#include "textmodel/Utf8.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t HighBits = 0x8080808080808080ull;

/// Where the first byte at or above 0x80 is, from pos on; eight bytes are looked at in one step.
std::size_t SkipAscii(std::string_view bytes, std::size_t pos) noexcept
{
    while (pos + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + pos, 8);
        if (word & HighBits)
            break;
        pos += 8;
    }
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80)
        ++pos;
    return pos;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) noexcept
{
    const std::size_t n = bytes.size();
    std::size_t i = SkipAscii(bytes, 0);
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            i = SkipAscii(bytes, i);
            continue;
        }
        // The range of the second byte depends on the lead byte; it rules out overlong forms, surrogates and
        // anything above U+10FFFF. Every further byte is 0x80 to 0xBF.
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

bool IsAscii(std::string_view bytes) noexcept
{
    return SkipAscii(bytes, 0) == bytes.size();
}
