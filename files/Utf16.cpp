#include "files/Utf16.h"

#include <bit>
#include <cstddef>
#include <iterator>

#include <utf8.h>

// Runs of ASCII, most of a subtitle file, are converted a block at a time with the vector unit that every processor
// of its kind has; elsewhere, and for every other character, utf8cpp converts unit by unit.
#if defined(__SSE2__)
#include <emmintrin.h>
#define KALVERO_UTF16_BLOCKS 1
#elif defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define KALVERO_UTF16_BLOCKS 1
#else
#define KALVERO_UTF16_BLOCKS 0
#endif

namespace {

/// The UTF-16 units of bytes in one byte order, read as utf8cpp reads a range of 16-bit values.
template <bool BigEndian>
struct TUnitReader {
    using iterator_category = std::input_iterator_tag;
    using value_type = std::uint16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::uint16_t;

    const unsigned char* At;

    std::uint16_t operator*() const
    {
        return BigEndian ? static_cast<std::uint16_t>(At[0] << 8 | At[1])
                         : static_cast<std::uint16_t>(At[1] << 8 | At[0]);
    }
    TUnitReader& operator++()
    {
        At += 2;
        return *this;
    }
    TUnitReader operator++(int)
    {
        TUnitReader before = *this;
        At += 2;
        return before;
    }
    bool operator==(const TUnitReader&) const = default;
};

/// Writes the 16-bit values that utf8cpp hands it as bytes in one byte order.
template <bool BigEndian>
struct TUnitWriter {
    char* At;

    TUnitWriter& operator*() { return *this; }
    TUnitWriter& operator++() { return *this; }
    TUnitWriter& operator++(int) { return *this; }
    TUnitWriter& operator=(std::uint16_t unit)
    {
        At[BigEndian ? 0 : 1] = static_cast<char>(unit >> 8);
        At[BigEndian ? 1 : 0] = static_cast<char>(unit & 0xFF);
        At += 2;
        return *this;
    }
};

#if KALVERO_UTF16_BLOCKS
/// The 8 units of 16 bytes at in written at out as 8 bytes, each its unit's low byte; gives how many of them, from
/// the first, are ASCII, and so written right.
template <bool BigEndian>
unsigned NarrowBlock(const unsigned char* in, char* out)
{
#if defined(__SSE2__)
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if constexpr (BigEndian)
        units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
    // Two bits a unit.
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFF;
    return others == 0 ? 8 : static_cast<unsigned>(std::countr_zero(others)) / 2;
#else
    uint8x16_t bytes = vld1q_u8(in);
    if constexpr (BigEndian)
        bytes = vrev16q_u8(bytes);
    const uint16x8_t units = vreinterpretq_u16_u8(bytes);
    vst1_u8(reinterpret_cast<std::uint8_t*>(out), vmovn_u16(units));
    // Eight bits a unit.
    const std::uint64_t others = vget_lane_u64(vreinterpret_u64_u8(vmovn_u16(vcgeq_u16(units, vdupq_n_u16(0x80)))), 0);
    return others == 0 ? 8 : static_cast<unsigned>(std::countr_zero(others)) / 8;
#endif
}

/// How many bytes of UTF-8 the 8 units of 16 bytes at in become, a pair of surrogates being two and two.
template <bool BigEndian>
unsigned Utf8BytesOfBlock(const unsigned char* in)
{
#if defined(__SSE2__)
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if constexpr (BigEndian)
        units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i below80 = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    if (_mm_movemask_epi8(below80) == 0xFFFF)
        return 8;
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    const __m128i below800 = _mm_cmpeq_epi16(top, zero);
    const __m128i surrogate = _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)));
    // Three bytes a unit, less one below U+0080, one below U+0800 and one for a surrogate: each test gives -1.
    const __m128i less = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(zero, below80), below800), surrogate);
    const __m128i sums = _mm_sad_epu8(less, zero);
    return 24 - static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
    uint8x16_t bytes = vld1q_u8(in);
    if constexpr (BigEndian)
        bytes = vrev16q_u8(bytes);
    const uint16x8_t units = vreinterpretq_u16_u8(bytes);
    const uint16x8_t top = vandq_u16(units, vdupq_n_u16(0xF800));
    const uint16x8_t less = vaddq_u16(vaddq_u16(vshrq_n_u16(vcltq_u16(units, vdupq_n_u16(0x80)), 15),
                                                vshrq_n_u16(vceqq_u16(top, vdupq_n_u16(0)), 15)),
                                      vshrq_n_u16(vceqq_u16(top, vdupq_n_u16(0xD800)), 15));
    return 24 - vaddvq_u16(less);
#endif
}

/// How many units of UTF-16 the 16 bytes of UTF-8 at in become: one for each byte but a continuation byte, and one
/// more for the first of four.
inline unsigned UnitsOfBlock(const unsigned char* in)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if (_mm_movemask_epi8(bytes) == 0)
        return 16;
    // Bytes taken as signed: a continuation byte is below -64 (0xC0), the first of four is from -16 (0xF0) to -1.
    const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
    const __m128i firstOfFour =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-17)), _mm_cmplt_epi8(bytes, _mm_setzero_si128()));
    // Each test gives -1: 1 + continuation - firstOfFour units a byte.
    const __m128i units = _mm_sub_epi8(_mm_add_epi8(_mm_set1_epi8(1), continuation), firstOfFour);
    const __m128i sums = _mm_sad_epu8(units, _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
    const uint8x16_t bytes = vld1q_u8(in);
    const uint8x16_t lead = vorrq_u8(vcltq_u8(bytes, vdupq_n_u8(0x80)), vcgeq_u8(bytes, vdupq_n_u8(0xC0)));
    const uint8x16_t firstOfFour = vcgeq_u8(bytes, vdupq_n_u8(0xF0));
    return vaddvq_u8(vshrq_n_u8(lead, 7)) + vaddvq_u8(vshrq_n_u8(firstOfFour, 7));
#endif
}

/// The 16 bytes at in written at out as 16 units, 32 bytes; gives how many of them, from the first, are ASCII, and
/// so written right.
template <bool BigEndian>
unsigned WidenBlock(const unsigned char* in, char* out)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = BigEndian ? _mm_unpacklo_epi8(zero, bytes) : _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = BigEndian ? _mm_unpackhi_epi8(zero, bytes) : _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
    // The top bit of each byte, one bit a byte.
    const auto others = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    return others == 0 ? 16 : static_cast<unsigned>(std::countr_zero(others));
#else
    const uint8x16_t bytes = vld1q_u8(in);
    const uint8x16_t zero = vdupq_n_u8(0);
    const uint8x16x2_t units = BigEndian ? vzipq_u8(zero, bytes) : vzipq_u8(bytes, zero);
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out), units.val[0]);
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out + 16), units.val[1]);
    // Four bits a byte.
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(vcgeq_u8(bytes, vdupq_n_u8(0x80))), 4);
    const std::uint64_t others = vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
    return others == 0 ? 16 : static_cast<unsigned>(std::countr_zero(others)) / 4;
#endif
}
#endif

bool IsHighSurrogate(std::uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(std::uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

TError OddBytes()
{
    return TError("Invalid UTF-16 text: odd number of bytes");
}

TError Unpaired(std::uint64_t offset)
{
    return TError("Invalid UTF-16 text: unpaired surrogate at byte offset " + std::to_string(offset));
}

/// Where the first fault of the piece stands, counted in its bytes, and what it is; only looked for once the fast
/// decoding has met one. A high surrogate cut off by the end of the text is an odd byte when one is left over.
template <bool BigEndian>
std::pair<std::size_t, TError> FindFault(std::string_view piece, std::uint64_t offset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const auto unit = [&](std::size_t at) { return *TUnitReader<BigEndian>{bytes + at}; };
    std::size_t at = 0;
    while (at + 2 <= piece.size()) {
        const std::uint16_t u = unit(at);
        if (IsLowSurrogate(u))
            return {at, Unpaired(offset + at)};
        if (!IsHighSurrogate(u)) {
            at += 2;
            continue;
        }
        if (at + 4 > piece.size())
            return {at, (piece.size() - at) % 2 != 0 ? OddBytes() : Unpaired(offset + at)};
        if (!IsLowSurrogate(unit(at + 2)))
            return {at, Unpaired(offset + at)};
        at += 4;
    }
    return {at, OddBytes()};
}

template <bool BigEndian>
std::optional<TError> AppendUtf8(std::string_view piece, std::uint64_t offset, bool last, std::string& out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t whole = piece.size() & ~std::size_t(1);
    const std::size_t used = out.size();
    // The room is counted first, so that no more memory is touched than the text needs: a unit below U+0080 becomes
    // one byte, below U+0800 two, a surrogate (half a pair) two, any other three.
    std::size_t room = 0;
    const unsigned char* counted = bytes;
#if KALVERO_UTF16_BLOCKS
    for (; bytes + whole - counted >= 16; counted += 16)
        room += Utf8BytesOfBlock<BigEndian>(counted);
#endif
    for (TUnitReader<BigEndian> unit{counted}, end{bytes + whole}; unit != end; ++unit) {
        const std::uint16_t u = *unit;
        room += u < 0x80 ? 1 : u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
    }
    out.resize(used + room);
    try {
        // ASCII a block at a time where it comes in blocks; a character below U+0800 is two bytes of UTF-8 made
        // here; a run of all other units goes to utf8cpp. Such a run ends before a unit below U+0800 or at the end,
        // so a pair of surrogates is never cut. There is room for at least a byte a unit up to the end.
        const unsigned char* in = bytes;
        const unsigned char* const end = bytes + whole;
        char* at = out.data() + used;
        while (in != end) {
#if KALVERO_UTF16_BLOCKS
            if (end - in >= 16) {
                const unsigned ascii = NarrowBlock<BigEndian>(in, at);
                in += 2 * ascii;
                at += ascii;
                if (ascii == 8)
                    continue;
            }
#endif
            const std::uint16_t u = *TUnitReader<BigEndian>{in};
            if (u < 0x80) {
                *at++ = static_cast<char>(u);
                in += 2;
            } else if (u < 0x800) {
                *at++ = static_cast<char>(0xC0 | u >> 6);
                *at++ = static_cast<char>(0x80 | (u & 0x3F));
                in += 2;
            } else {
                const unsigned char* others = in + 2;
                while (others != end && *TUnitReader<BigEndian>{others} >= 0x800)
                    others += 2;
                at = utf8::utf16to8(TUnitReader<BigEndian>{in}, TUnitReader<BigEndian>{others}, at);
                in = others;
            }
        }
        out.resize(static_cast<std::size_t>(at - out.data()));
        if (last && whole != piece.size())
            return OddBytes();
        return std::nullopt;
    } catch (const utf8::invalid_utf16&) {
        auto [at, fault] = FindFault<BigEndian>(piece, offset);
        char* end = utf8::unchecked::utf16to8(TUnitReader<BigEndian>{bytes}, TUnitReader<BigEndian>{bytes + at},
                                              out.data() + used);
        out.resize(static_cast<std::size_t>(end - out.data()));
        return fault;
    }
}

/// Every character but the continuation bytes of UTF-8 becomes one unit, one of four bytes a pair of them.
std::size_t UnitsOf(std::string_view text) noexcept
{
    std::size_t units = 0;
    std::size_t counted = 0;
#if KALVERO_UTF16_BLOCKS
    for (; text.size() - counted >= 16; counted += 16)
        units += UnitsOfBlock(reinterpret_cast<const unsigned char*>(text.data()) + counted);
#endif
    for (const char c : text.substr(counted)) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80 ? 1 + (b >= 0xF0) : 0;
    }
    return units;
}

template <bool BigEndian>
void AppendUtf16(std::string_view text, std::string& out)
{
    const std::size_t used = out.size();
    out.resize(used + UnitsOf(text) * 2);
    try {
        // ASCII a block at a time where it comes in blocks and there is room for a whole block; a two-byte
        // character is made into its unit here; a run of all other bytes goes to utf8cpp. Such a run ends before an
        // ASCII byte or the first of two, C2 to DF, which no character has inside: so it ends where a character
        // ends, or the text is no UTF-8 there and utf8cpp finds it so.
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* const end = in + text.size();
        const auto isFirstOfTwo = [](unsigned char b) { return b >= 0xC2 && b <= 0xDF; };
        char* at = out.data() + used;
        [[maybe_unused]] const char* const room = out.data() + out.size();
        while (in != end) {
#if KALVERO_UTF16_BLOCKS
            if (end - in >= 16 && room - at >= 32) {
                const unsigned ascii = WidenBlock<BigEndian>(in, at);
                in += ascii;
                at += 2 * ascii;
                if (ascii == 16)
                    continue;
            }
#endif
            TUnitWriter<BigEndian> writer{at};
            const unsigned char b = *in;
            if (b < 0x80) {
                writer = b;
                ++in;
            } else if (isFirstOfTwo(b) && end - in >= 2 && (in[1] & 0xC0) == 0x80) {
                writer = static_cast<std::uint16_t>((b & 0x1F) << 6 | (in[1] & 0x3F));
                in += 2;
            } else {
                const unsigned char* others = in + 1;
                while (others != end && *others >= 0x80 && !isFirstOfTwo(*others))
                    ++others;
                writer = utf8::utf8to16(in, others, writer);
                in = others;
            }
            at = writer.At;
        }
        out.resize(static_cast<std::size_t>(at - out.data()));
    } catch (const utf8::exception&) {
        out.resize(used);
        const auto bad = utf8::find_invalid(text.begin(), text.end());
        throw TError("Cannot write the text as UTF-16: invalid UTF-8 at byte offset " +
                     std::to_string(bad - text.begin()));
    }
}

} // namespace

TTextEncoding DetectEncoding(std::string_view firstBytes)
{
    const std::string_view b = firstBytes.substr(0, 4);
    if (b == std::string_view("\xFF\xFE\0\0", 4) || b == std::string_view("\0\0\xFE\xFF", 4))
        throw TError("UTF-32 text is not supported");
    if (b.starts_with("\xFF\xFE"))
        return TTextEncoding::Utf16Le;
    if (b.starts_with("\xFE\xFF"))
        return TTextEncoding::Utf16Be;
    if (b.size() == 4) {
        if (b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0)
            return TTextEncoding::Utf16Le;
        if (b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0)
            return TTextEncoding::Utf16Be;
    }
    return TTextEncoding::EightBit;
}

std::optional<TError> AppendUtf8OfUtf16(std::string_view piece, TTextEncoding encoding, std::uint64_t offset, bool last,
                                        std::string& out)
{
    return encoding == TTextEncoding::Utf16Be ? AppendUtf8<true>(piece, offset, last, out)
                                              : AppendUtf8<false>(piece, offset, last, out);
}

void AppendUtf16OfUtf8(std::string_view text, TTextEncoding encoding, std::string& out)
{
    if (encoding == TTextEncoding::Utf16Be)
        AppendUtf16<true>(text, out);
    else
        AppendUtf16<false>(text, out);
}

std::size_t Utf16UnitsOf(std::string_view text) noexcept
{
    return UnitsOf(text);
}

std::string DecodeUtf16(std::string_view bytes, TTextEncoding encoding)
{
    std::string text;
    if (std::optional<TError> fault = AppendUtf8OfUtf16(bytes, encoding, 0, true, text))
        throw *fault;
    return text;
}

std::string EncodeUtf16(std::string_view text, TTextEncoding encoding)
{
    std::string bytes;
    AppendUtf16OfUtf8(text, encoding, bytes);
    return bytes;
}
