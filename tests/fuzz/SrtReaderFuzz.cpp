// Fuzzes the SubRip reading rules and the window's Load with arbitrary file bytes, read in one piece and in pieces
// of a few bytes, against a byte-by-byte cut and a unit-by-unit UTF-16 decoder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SubList.h"
#include "core/SubRip.h"
#include "tests/fuzz/FuzzSupport.h"
#include "files/FileLines.h"
#include "files/InputText.h"
#include "files/Loading.h"
#include "tests/fuzz/References.h"

namespace {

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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The last byte picks the size of the pieces, which every reading must give the same lines for.
    const std::size_t pieceBytes = size > 0 ? data[size - 1] % 40 : 0;
    const TReferenceText decoded = ReferenceFileText(bytes);
    const TFuzzFile file(bytes);
    if (decoded.Error && !decoded.Utf16) {
        FUZZ_CHECK(Rejection([&] { TInputText input(file.Name(), TFormat::SubRip); }) == decoded.Error);
        return 0;
    }
    const std::vector<std::string> expected = ReferenceSrtLines(decoded.Text, decoded.Error.has_value());

    for (const TReading& reading : {TReading{}, TReading{pieceBytes, nullptr, true}}) {
        const TInputText input(file.Name(), TFormat::SubRip, reading);
        FUZZ_CHECK(input.Form().Mark == decoded.Mark);
        FUZZ_CHECK(input.Form().Encoding == (!decoded.Utf16      ? TTextEncoding::EightBit
                                             : decoded.BigEndian ? TTextEncoding::Utf16Be
                                                                 : TTextEncoding::Utf16Le));
        std::vector<std::string> lines;
        for (const std::string_view piece : input.Pieces()) {
            if (ForEachFileLine(TFormat::SubRip, piece, [&](std::string_view line) { lines.emplace_back(line); }) <
                piece.size())
                break;
        }
        // The lines before a fault are read, then the fault is reported.
        FUZZ_CHECK(Rejection([&] { input.ThrowFault(); }) == decoded.Error);
        FUZZ_CHECK(lines == expected);
    }

    // Load: each line goes to the pane, then to ParseSrtLine; the first rejected line ends it, and the failure names
    // that line. Without one, the fault of the text, if any, ends it.
    std::string pane;
    TSubList subs;
    std::optional<std::string> error;
    std::optional<std::uint64_t> errorLine;
    try {
        LoadSubtitles(file.Name(), TFormat::SubRip, pane, subs);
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
