#include "files/Utf16.h"

#include <cstddef>
#include <iterator>

#include <utf8.h>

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
        return BigEndian ? static_cast<std::uint16_t>(At[0] << 8 | At[1]) : static_cast<std::uint16_t>(At[1] << 8 | At[0]);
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

bool IsHighSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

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
    for (TUnitReader<BigEndian> unit{bytes}, end{bytes + whole}; unit != end; ++unit) {
        const std::uint16_t u = *unit;
        room += u < 0x80 ? 1 : u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
    }
    out.resize(used + room);
    try {
        char* end = utf8::utf16to8(TUnitReader<BigEndian>{bytes}, TUnitReader<BigEndian>{bytes + whole},
                                   out.data() + used);
        out.resize(static_cast<std::size_t>(end - out.data()));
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

template <bool BigEndian>
void AppendUtf16(std::string_view text, std::string& out)
{
    const std::size_t used = out.size();
    // Every character but the continuation bytes of UTF-8 becomes one unit, one of four bytes a pair of them.
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80 ? 1 + (b >= 0xF0) : 0;
    }
    out.resize(used + units * 2);
    try {
        const TUnitWriter<BigEndian> end =
            utf8::utf8to16(text.begin(), text.end(), TUnitWriter<BigEndian>{out.data() + used});
        out.resize(static_cast<std::size_t>(end.At - out.data()));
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

std::optional<TError> AppendUtf8OfUtf16(std::string_view piece, TTextEncoding encoding, std::uint64_t offset,
                                        bool last, std::string& out)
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
