#include "files/Utf16.h"

#include <algorithm>

#include <cerrno>
#include <iconv.h>

#include "core/Error.h"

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

TUtf16Stream::TUtf16Stream(TTextEncoding encoding, bool toUtf8)
    : FToUtf8(toUtf8)
{
    // The byte order is named, so that iconv neither takes a mark away nor adds one.
    const char* utf16 = encoding == TTextEncoding::Utf16Be ? "UTF-16BE" : "UTF-16LE";
    const iconv_t cd = toUtf8 ? ::iconv_open("UTF-8", utf16) : ::iconv_open(utf16, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw TError("UTF-16 conversion is not available");
    FIconv = cd;
}

TUtf16Stream::~TUtf16Stream()
{
    ::iconv_close(static_cast<iconv_t>(FIconv));
}

void TUtf16Stream::Convert(std::string_view piece, std::string& out)
{
    std::string joined;
    if (!FPending.empty()) {
        joined = FPending + std::string(piece);
        piece = joined;
        FPending.clear();
    }
    char* in = const_cast<char*>(piece.data());
    std::size_t inLeft = piece.size();
    // A step of at most this many bytes, so that the room made for the output grows with what is converted.
    constexpr std::size_t Step = std::size_t(1) << 20;
    while (inLeft > 0) {
        std::size_t stepLeft = std::min(inLeft, Step);
        const bool last = stepLeft == inLeft;
        // A UTF-16 unit becomes at most three UTF-8 bytes, and a UTF-8 byte at most two UTF-16 bytes.
        const std::size_t used = out.size();
        out.resize(used + (FToUtf8 ? stepLeft / 2 * 3 : stepLeft * 2) + 4);
        char* outAt = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const char* before = in;
        const std::size_t stepSize = stepLeft;
        const std::size_t result = ::iconv(static_cast<iconv_t>(FIconv), &in, &stepLeft, &outAt, &outLeft);
        const int error = errno;
        out.resize(static_cast<std::size_t>(outAt - out.data()));
        FOffset += static_cast<std::size_t>(in - before);
        inLeft -= stepSize - stepLeft;
        if (result != static_cast<std::size_t>(-1))
            continue;
        if (error == EINVAL) {
            // The step ends inside a character: the next step finishes it, or at the end the next piece does.
            if (!last)
                continue;
            FPending.assign(in, inLeft);
            break;
        }
        if (error == EILSEQ) {
            throw TError(FToUtf8 ? "Invalid UTF-16 text: unpaired surrogate at byte offset " + std::to_string(FOffset)
                                 : "Cannot write the text as UTF-16: invalid UTF-8 at byte offset " +
                                       std::to_string(FOffset));
        }
        if (error != E2BIG)
            throw TError("UTF-16 conversion failed");
    }
}

void TUtf16Stream::Finish()
{
    if (FPending.empty())
        return;
    if (!FToUtf8)
        throw TError("Cannot write the text as UTF-16: invalid UTF-8 at byte offset " + std::to_string(FOffset));
    if ((FOffset + FPending.size()) % 2 != 0)
        throw TError("Invalid UTF-16 text: odd number of bytes");
    throw TError("Invalid UTF-16 text: unpaired surrogate at byte offset " + std::to_string(FOffset));
}

namespace {

std::string ConvertWhole(std::string_view text, TTextEncoding encoding, bool toUtf8)
{
    TUtf16Stream stream(encoding, toUtf8);
    std::string out;
    stream.Convert(text, out);
    stream.Finish();
    // Room was made for the longest result; a whole file gives back what it did not need.
    if (out.capacity() > out.size() + out.size() / 4 + 4096)
        out.shrink_to_fit();
    return out;
}

} // namespace

std::string DecodeUtf16(std::string_view bytes, TTextEncoding encoding)
{
    return ConvertWhole(bytes, encoding, true);
}

std::string EncodeUtf16(std::string_view text, TTextEncoding encoding)
{
    return ConvertWhole(text, encoding, false);
}
