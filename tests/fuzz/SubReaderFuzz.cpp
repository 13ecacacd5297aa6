// Fuzzes the MicroDVD reading rules and LoadSubFile with arbitrary file bytes against a byte-by-byte cut.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MicroDvd.h"
#include "core/SubList.h"
#include "tests/fuzz/FuzzSupport.h"
#include "files/Loading.h"
#include "files/PaneText.h"
#include "files/SubReader.h"

namespace {

/// The lines of a ".sub" file and whether its text ends with a line break.
struct TSubLines {
    std::vector<std::string> Lines;
    bool FinalBreak = false;
};

/// Cut before the first NUL; LF, CR LF and a lone CR each end a line; a final break opens no further line.
TSubLines ReferenceSubLines(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    TSubLines result;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            result.FinalBreak = false;
            continue;
        }
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        result.Lines.push_back(line);
        line.clear();
        result.FinalBreak = true;
    }
    if (!line.empty())
        result.Lines.push_back(line);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TSubLines expected = ReferenceSubLines(bytes);
    std::string expectedText;
    for (std::size_t i = 0; i < expected.Lines.size(); ++i) {
        expectedText += expected.Lines[i];
        if (i + 1 < expected.Lines.size() || expected.FinalBreak)
            expectedText += "\r\n";
    }

    // Nothing but the bytes the rules drop goes missing, and every break comes out as CR LF.
    FUZZ_CHECK(NormalizeSubText(bytes) == expectedText);
    const TFuzzFile file(bytes);
    FUZZ_CHECK(ReadSubText(file.Name()) == expectedText);
    std::vector<std::string> lines;
    ForEachTextLine(expectedText, [&](std::string_view l) { lines.emplace_back(l); });
    FUZZ_CHECK(lines == expected.Lines);

    // A capacity just below, at or just above the text's length, and the same about the file's length: a file
    // longer than the capacity is refused before its text is looked at.
    const std::size_t offset = size > 0 ? data[size - 1] % 3 : 1;
    for (const std::size_t length : {expectedText.size(), size}) {
        const std::size_t capacity = length + offset - 1;
        if (capacity == std::size_t(-1))
            continue;
        std::string text;
        const auto error = Rejection([&] { text = ReadSubText(file.Name(), capacity); });
        if (expectedText.size() > capacity || size > capacity)
            FUZZ_CHECK(error == "Text exceeds memo capacity");
        else
            FUZZ_CHECK(!error && text == expectedText);
    }

    // Load: the pane shows the whole text, and the records are those of the lines before the first rejected one.
    TPaneText pane;
    TSubList subs;
    const std::optional<std::string> error = Rejection([&] { LoadSubFile(file.Name(), pane, subs); });
    FUZZ_CHECK(pane.Text() == expectedText);
    FUZZ_CHECK(pane.LineCount() == static_cast<int>(expected.Lines.size()));
    for (std::size_t i = 0; i < expected.Lines.size(); ++i)
        FUZZ_CHECK(pane.Line(static_cast<int>(i)) == expected.Lines[i]);

    TSubList one;
    const auto parse = [](const std::string& line, TSubList& list) { ParseSubLine(line, list); };
    FUZZ_CHECK(error == ParseUntilRejected(expected.Lines, one, parse));
    FUZZ_CHECK(SameRecords(subs, one));
    return 0;
}
