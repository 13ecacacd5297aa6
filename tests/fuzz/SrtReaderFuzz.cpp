// Fuzzes the SubRip reading rules and LoadSrtFile with arbitrary file bytes against a byte-by-byte cut and a
// unit-by-unit UTF-16 decoder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SubList.h"
#include "core/SubRip.h"
#include "tests/fuzz/FuzzSupport.h"
#include "files/Loading.h"
#include "files/SrtReader.h"
#include "tests/fuzz/References.h"

namespace {

/// Lines end at LF, every CR is dropped, a Ctrl+Z that begins a line ends the input, a final LF opens no line.
/// Text that stops before a fault gives only the lines that it ends with a LF.
std::vector<std::string> ReferenceSrtLines(std::string_view bytes, bool beforeFault)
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
        else if (beforeFault)
            break;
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
    // Now and then the input is pushed up against the end of the reader's first buffer, so lines and CR LF pairs cross
    // it: as 8-bit text, or after a UTF-16 LE mark, so that characters cross it too.
    if (size >= 2 && data[0] == 0xFF)
        bytes.insert(0, TSrtReader::BufferSize - 32 + data[1] % 48, 'p');
    if (size >= 2 && data[0] == 0xFE) {
        std::string padding = "\xFF\xFE";
        for (std::size_t i = 0; i < (TSrtReader::BufferSize - 32 + data[1] % 48) / 2; ++i)
            padding += std::string("p\0", 2);
        bytes.insert(0, padding);
    }
    const TReferenceText decoded = ReferenceFileText(bytes);
    const TFuzzFile file(bytes);
    if (decoded.Error && !decoded.Utf16) {
        FUZZ_CHECK(Rejection([&] { TSrtReader reader(file.Name()); }) == decoded.Error);
        return 0;
    }
    const std::vector<std::string> expected = ReferenceSrtLines(decoded.Text, decoded.Error.has_value());

    std::vector<std::string> lines;
    {
        TSrtReader reader(file.Name());
        FUZZ_CHECK(reader.Form().Mark == decoded.Mark);
        FUZZ_CHECK(reader.Form().Encoding == (!decoded.Utf16     ? TTextEncoding::EightBit
                                              : decoded.BigEndian ? TTextEncoding::Utf16Be
                                                                  : TTextEncoding::Utf16Le));
        std::string line = "stale";
        // The lines before a fault are read, then the fault is reported.
        const auto error = Rejection([&] {
            while (reader.ReadLine(line))
                lines.push_back(line);
        });
        FUZZ_CHECK(error == decoded.Error);
        // The end stays the end.
        FUZZ_CHECK(!reader.ReadLine(line));
        reader.Close();
        reader.Close();
    }
    FUZZ_CHECK(lines == expected);

    // Load: each line goes to the pane, then to ParseSrtLine; the first rejected line ends it, and the failure names
    // that line. Without one, the fault of the text, if any, ends it.
    std::string pane;
    TSubList subs;
    std::optional<std::string> error;
    std::optional<std::uint64_t> errorLine;
    try {
        LoadSrtFile(file.Name(), pane, subs);
    } catch (const TError& e) {
        error = e.what();
        errorLine = e.Line();
    }
    TSubList one;
    const auto parse = [](const std::string& line, TSubList& list) { ParseSrtLine(line, list); };
    const std::optional<std::string> rejected = ParseUntilRejected(expected, one, parse);
    FUZZ_CHECK(error == (rejected ? rejected : decoded.Error));
    FUZZ_CHECK(errorLine == (rejected ? std::optional<std::uint64_t>(one.Count() + 1) : std::nullopt));
    FUZZ_CHECK(SameRecords(subs, one));
    // The rejected line stays in the pane.
    std::string shown;
    for (int i = 0; i < one.Count() + (rejected ? 1 : 0); ++i)
        ReferenceAddLine(shown, expected[i]);
    FUZZ_CHECK(pane == shown);
    return 0;
}
