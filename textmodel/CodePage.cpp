/*
 * Converts text between UTF-8 and 8-bit code pages through iconv, and lists the pages with their
 * scripts. Decoding and encoding share one pattern: TIconv::Convert runs until it meets something
 * it cannot convert, the caller deals with that spot, then resumes behind it. Decoding puts a
 * private-use character in place of an undefined byte, and encoding turns that character back into
 * the byte, so both must agree on UndefinedByteBase. Any other character that does not fit ends
 * encoding with a TError. The iconv handles live in a per-thread cache, so threads share none.
 */
#include "textmodel/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <map>

#include "core/Error.h"

namespace {

/// One iconv conversion, opened once per thread and reused.
class TIconv {
public:
    // iconv_open takes the target encoding first, then the source.
    TIconv(const std::string& to, const std::string& from) : FHandle(::iconv_open(to.c_str(), from.c_str()))
    {
        // iconv_open reports failure as -1, not null. Throwing here also keeps the destructor from
        // closing a bad handle, since it does not run for an unfinished object. The message names
        // whichever side is not UTF-8.
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw TError("Unknown text encoding " + (to == "UTF-8" ? from : to));
    }
    ~TIconv() { ::iconv_close(FHandle); }
    // A copy would close the same handle a second time.
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    /// Converts in into out from the start; returns where it stopped: the end of in, or a byte it cannot convert.
    std::size_t Convert(std::string_view in, std::size_t from, std::string& out)
    {
        ::iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        // iconv's signature wants a non-const pointer, though it does not write to the input.
        char* inPtr = const_cast<char*>(in.data()) + from;
        std::size_t inLeft = in.size() - from;
        while (inLeft > 0) {
            const std::size_t used = out.size();
            // Any character of these code pages takes at most four bytes in either direction.
            out.resize(used + 4 * inLeft + 4);
            // Taken anew in each round, because the resize may have moved the buffer.
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            // iconv advances inPtr and lowers inLeft even when it fails, so the next round goes on
            // where this one stopped.
            const std::size_t result = ::iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft);
            // Cuts off the unused room, leaving what was there before plus the bytes just written.
            out.resize(out.size() - outLeft);
            if (result != static_cast<std::size_t>(-1))
                break;
            // A full output buffer is worth another round; any other error means the input at this
            // spot cannot be converted.
            if (errno != E2BIG)
                break;
        }
        return in.size() - inLeft;
    }

private:
    iconv_t FHandle;
};

TIconv& Conversion(const std::string& to, const std::string& from)
{
    // A handle keeps conversion state, so each thread has its own map. Map nodes stay put, so a
    // returned reference survives later insertions, and try_emplace builds the uncopyable TIconv
    // in place.
    thread_local std::map<std::pair<std::string, std::string>, TIconv> open;
    auto found = open.find({to, from});
    if (found == open.end())
        found = open.try_emplace({to, from}, to, from).first;
    return found->second;
}

/// The length of the UTF-8 sequence that begins with this byte; 1 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

/// The code point of a well-formed UTF-8 sequence.
unsigned CodePoint(std::string_view sequence)
{
    // char may be signed; without the cast a byte from 0x80 up would widen to a negative value and
    // spoil the shifts.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    switch (sequence.size()) {
    case 2:
        return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
    case 3:
        // "\xEE\xBE\x81" gives 0xE000 + 0xF80 + 0x01 = 0xEF81.
        return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    case 4:
        return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
    default:
        return byte(0);
    }
}

/// A code point as UTF-8: 0xEF81 -> "\xEE\xBE\x81".
std::string Utf8Of(unsigned code)
{
    std::string utf8;
    if (code < 0x80) {
        utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
        utf8 += static_cast<char>(0xC0 | code >> 6);
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        utf8 += static_cast<char>(0xE0 | code >> 12);
        utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
    return utf8;
}

/// Whether the code page leaves the byte undefined.
bool IsUndefinedByte(unsigned char byte, const std::string& codePage)
{
    std::string decoded;
    const char one[1] = {static_cast<char>(byte)};
    // Convert returns 0 when it stops at the byte itself and 1 when it got past it.
    return Conversion("UTF-8", codePage).Convert(std::string_view(one, 1), 0, decoded) == 0;
}

} // namespace

const std::vector<std::string>& CodePages()
{
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> names;
        for (int n = 1250; n <= 1257; ++n)
            names.push_back("windows-" + std::to_string(n));
        // ISO-8859-12 was never published.
        for (int n = 1; n <= 16; ++n)
            if (n != 12)
                names.push_back("ISO-8859-" + std::to_string(n));
        names.push_back("KOI8-R");
        return names;
    }();
    return pages;
}

std::string CodePageScript(const std::string& codePage)
{
    // Every name built in CodePages() needs an entry here. An unlisted one yields an empty script,
    // and CodePageEntry then shows the bare name.
    static const std::map<std::string, std::string, std::less<>> scripts{
        {"windows-1250", "Central European"},
        {"windows-1251", "Cyrillic"},
        {"windows-1252", "Western European"},
        {"windows-1253", "Greek"},
        {"windows-1254", "Turkish"},
        {"windows-1255", "Hebrew"},
        {"windows-1256", "Arabic"},
        {"windows-1257", "Baltic"},
        {"ISO-8859-1", "Western European"},
        {"ISO-8859-2", "Central European"},
        {"ISO-8859-3", "South European"},
        {"ISO-8859-4", "North European"},
        {"ISO-8859-5", "Cyrillic"},
        {"ISO-8859-6", "Arabic"},
        {"ISO-8859-7", "Greek"},
        {"ISO-8859-8", "Hebrew"},
        {"ISO-8859-9", "Turkish"},
        {"ISO-8859-10", "Nordic"},
        {"ISO-8859-11", "Thai"},
        {"ISO-8859-13", "Baltic"},
        {"ISO-8859-14", "Celtic"},
        {"ISO-8859-15", "Western European"},
        {"ISO-8859-16", "South-Eastern European"},
        {"KOI8-R", "Russian"},
    };
    const auto found = scripts.find(codePage);
    return found == scripts.end() ? std::string() : found->second;
}

std::string CodePageEntry(const std::string& codePage)
{
    const std::string script = CodePageScript(codePage);
    return script.empty() ? codePage : codePage + " (" + script + ")";
}

std::string DecodeCodePage(std::string_view bytes, const std::string& codePage)
{
    TIconv& decode = Conversion("UTF-8", codePage);
    std::string text;
    text.reserve(bytes.size() * 2);
    std::size_t pos = 0;
    while ((pos = decode.Convert(bytes, pos, text)) < bytes.size()) {
        // Every byte below 0x80 is defined in these code pages.
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        text.append(byte >= 0x80 ? Utf8Of(UndefinedByteBase + byte) : "\xEF\xBF\xBD");
        ++pos;
    }
    return text;
}

std::string EncodeCodePage(std::string_view utf8, const std::string& codePage, int line)
{
    TIconv& encode = Conversion(codePage, "UTF-8");
    std::string bytes;
    bytes.reserve(utf8.size());
    std::size_t stop = 0;
    while ((stop = encode.Convert(utf8, stop, bytes)) < utf8.size()) {
        const std::string_view character = utf8.substr(stop, SequenceLength(static_cast<unsigned char>(utf8[stop])));
        // The stand-in of an undefined byte is that byte again, as it was loaded.
        const unsigned point = CodePoint(character);
        // The range alone is not enough: U+EF9A in windows-1250 would turn into 0x9A, which that
        // page reads as "š". Such a character goes on to the error below.
        if (point >= UndefinedByteBase + 0x80 && point <= UndefinedByteBase + 0xFF &&
            IsUndefinedByte(static_cast<unsigned char>(point - UndefinedByteBase), codePage)) {
            bytes += static_cast<char>(point - UndefinedByteBase);
            stop += character.size();
            continue;
        }
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", CodePoint(character));
        // The bytes converted so far are dropped with the exception, so a caller gets the whole
        // text or none.
        TError unstorable("Line " + std::to_string(line) + " holds \"" + std::string(character) + "\" (" + code +
                          "), which " + codePage + " cannot store");
        unstorable.SetLine(static_cast<std::uint64_t>(line));
        throw unstorable;
    }
    return bytes;
}
