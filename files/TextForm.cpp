/*
 * Turns text back into file bytes: the mark first, then the text in the file's encoding.
 */
#include "files/TextForm.h"

std::string_view ResultMark(const TTextForm& form, bool emptyResult)
{
    if (!form.Mark || emptyResult)
        return {};
    switch (form.Encoding) {
    case TTextEncoding::Utf16Le:
        return "\xFF\xFE";
    case TTextEncoding::Utf16Be:
        return "\xFE\xFF";
    default:
        return Utf8Mark;
    }
}

std::string ResultBytes(const TTextForm& form, std::string_view text)
{
    std::string bytes(ResultMark(form, text.empty()));
    // 8-bit text is copied as it stands, so bytes that are no UTF-8 survive; the UTF-16 branch
    // throws on them.
    if (form.Encoding == TTextEncoding::EightBit)
        bytes += text;
    else
        AppendUtf16OfUtf8(text, form.Encoding, bytes);
    return bytes;
}
