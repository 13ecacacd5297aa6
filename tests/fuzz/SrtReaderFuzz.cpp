// Fuzzes the SubRip reading rules and LoadSrtFile with arbitrary file bytes against a byte-by-byte cut.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SubList.h"
#include "core/SubRip.h"
#include "tests/fuzz/FuzzSupport.h"
#include "files/Loading.h"
#include "files/PaneText.h"
#include "files/SrtReader.h"

namespace {

/// Lines end at LF, every CR is dropped, a Ctrl+Z that begins a line ends the input, a final LF opens no line.
std::vector<std::string> ReferenceSrtLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != '\x1a') {
        std::string line;
        for (; pos < bytes.size() && bytes[pos] != '\n'; ++pos)
            if (bytes[pos] != '\r')
                line += bytes[pos];
        if (pos < bytes.size())
            ++pos;
        lines.push_back(line);
    }
    return lines;
}

/// The add-line rule of a pane: the line and CR LF, but a line holding NUL loses the rest and the CR LF;
/// while the text then ends inside a line, CR LF and the line are appended instead.
void ReferenceAddLine(std::string& text, const std::string& line)
{
    const std::size_t nul = line.find('\0');
    if (!text.empty() && !text.ends_with("\r\n")) {
        text += "\r\n" + line.substr(0, nul);
        return;
    }
    text += line.substr(0, nul);
    if (nul == std::string::npos)
        text += "\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Now and then the input is pushed up against the end of the reader's first buffer, so lines and CR LF pairs cross it.
    if (size >= 2 && data[0] == 0xFF)
        bytes.insert(0, TSrtReader::BufferSize - 32 + data[1] % 48, 'p');
    const std::vector<std::string> expected = ReferenceSrtLines(bytes);
    const TFuzzFile file(bytes);

    std::vector<std::string> lines;
    {
        TSrtReader reader(file.Name());
        std::string line = "stale";
        while (reader.ReadLine(line))
            lines.push_back(line);
        // The end stays the end.
        FUZZ_CHECK(!reader.ReadLine(line));
        reader.Close();
        reader.Close();
    }
    FUZZ_CHECK(lines == expected);

    // Load: each line goes to the pane, then to ParseSrtLine; the first rejected line ends it.
    TPaneText pane;
    TSubList subs;
    const std::optional<std::string> error = Rejection([&] { LoadSrtFile(file.Name(), pane, subs); });
    TSubList one;
    const auto parse = [](const std::string& line, TSubList& list) { ParseSrtLine(line, list); };
    FUZZ_CHECK(error == ParseUntilRejected(expected, one, parse));
    FUZZ_CHECK(SameRecords(subs, one));
    // The rejected line stays in the pane.
    std::string shown;
    for (int i = 0; i < one.Count() + (error ? 1 : 0); ++i)
        ReferenceAddLine(shown, expected[i]);
    FUZZ_CHECK(pane.Text() == shown);
    return 0;
}
