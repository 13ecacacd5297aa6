// UTF-16 text: told from 8-bit text by its first bytes, decoded to UTF-8 and encoded back, with iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// How a file's bytes stand for its text: 8-bit characters taken as they are, or UTF-16 in one byte order.
enum class TTextEncoding { EightBit, Utf16Le, Utf16Be };

/// The encoding that a file's first four bytes show (all of them when the file is shorter): FF FE is UTF-16 LE and
/// FE FF is UTF-16 BE; without those marks [b,00,c,00] is UTF-16 LE and [00,b,00,c] UTF-16 BE, with b and c not 00;
/// anything else is 8-bit text. FF FE 00 00 and 00 00 FE FF fail with "UTF-32 text is not supported".
TTextEncoding DetectEncoding(std::string_view firstBytes);

/// Converts between UTF-16 of one byte order and UTF-8, piece by piece: a character cut at the end of one piece is
/// finished by the next. A byte-order mark is a character like any other: FF FE (LE) <-> EF BB BF.
class TUtf16Stream {
public:
    /// toUtf8: UTF-16 in, UTF-8 out; else UTF-8 in, UTF-16 out. The encoding must be one of the UTF-16 ones.
    TUtf16Stream(TTextEncoding encoding, bool toUtf8);
    ~TUtf16Stream();
    TUtf16Stream(const TUtf16Stream&) = delete;
    TUtf16Stream& operator=(const TUtf16Stream&) = delete;

    /// Appends the converted piece to out. UTF-16 with an unpaired surrogate fails with "Invalid UTF-16 text: unpaired
    /// surrogate at byte offset N"; bytes that are not UTF-8 fail with "Cannot write the text as UTF-16: invalid UTF-8
    /// at byte offset N", N counted from 0 over all pieces.
    void Convert(std::string_view piece, std::string& out);
    /// The end of the text: fails as Convert does when a character is left unfinished, or with "Invalid UTF-16 text: odd
    /// number of bytes".
    void Finish();

private:
    void* FIconv;
    bool FToUtf8;
    // The bytes of a character that the last piece left unfinished.
    std::string FPending;
    // Bytes converted so far.
    std::uint64_t FOffset = 0;
};

/// A whole UTF-16 text as UTF-8: "\xFF\xFE" "A\0" -> "\xEF\xBB\xBF" "A". Fails as TUtf16Stream does.
std::string DecodeUtf16(std::string_view bytes, TTextEncoding encoding);

/// A whole UTF-8 text as UTF-16: "\xEF\xBB\xBF" "A" -> "\xFF\xFE" "A\0" (LE). Fails as TUtf16Stream does.
std::string EncodeUtf16(std::string_view text, TTextEncoding encoding);
