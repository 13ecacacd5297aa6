#include "textmodel/CodePageDetection.h"

#include <algorithm>
#include <memory>
#include <uchardet/uchardet.h>

#include "textmodel/CodePage.h"
#include "files/LineBreaks.h"
#include "textmodel/Utf8.h"

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

/// The Windows code page that holds the letters of an ISO-8859 one and more.
constexpr std::pair<std::string_view, std::string_view> WindowsSiblings[] = {
    {"ISO-8859-1", "windows-1252"},  {"ISO-8859-2", "windows-1250"},  {"ISO-8859-4", "windows-1257"},
    {"ISO-8859-5", "windows-1251"},  {"ISO-8859-6", "windows-1256"},  {"ISO-8859-7", "windows-1253"},
    {"ISO-8859-8", "windows-1255"},  {"ISO-8859-9", "windows-1254"},  {"ISO-8859-13", "windows-1257"},
    {"ISO-8859-15", "windows-1252"}, {"ISO-8859-16", "windows-1250"},
};

} // namespace

std::string DetectCodePage(std::string_view text)
{
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), &uchardet_delete);
    std::size_t fed = 0;
    bool controlBytes = false;
    TLineBreaks breaks(text);
    for (std::size_t start = 0; start < text.size() && fed < DetectionSample;) {
        const TLineEnd end = breaks.After(start);
        const std::string_view line =
            text.substr(start, end.End == std::string_view::npos ? text.npos : end.End - start);
        // Only the lines that are shown in a code page tell which one.
        if (!IsValidUtf8(line)) {
            uchardet_handle_data(detector.get(), line.data(), line.size());
            uchardet_handle_data(detector.get(), "\n", 1);
            fed += line.size() + 1;
            controlBytes = controlBytes || std::any_of(line.begin(), line.end(), [](char c) {
                               return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
                           });
        }
        if (end.End == std::string_view::npos)
            break;
        start = end.Next;
    }
    if (fed == 0)
        return std::string(DefaultCodePage);
    uchardet_data_end(detector.get());
    std::string_view answer = uchardet_get_charset(detector.get());
    // Bytes 0x80 to 0x9F are control codes in ISO-8859, which no subtitle holds, but letters and punctuation in the
    // Windows code page of the same script.
    for (const auto& [iso, windows] : WindowsSiblings)
        if (SameName(answer, iso) && (controlBytes || iso == "ISO-8859-1" || iso == "ISO-8859-9"))
            answer = windows;
    for (const std::string& page : CodePages())
        if (SameName(answer, page))
            return page;
    return std::string(DefaultCodePage);
}
