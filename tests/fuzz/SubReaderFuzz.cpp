// Fuzzes the MicroDVD reading rules and the window's Load with arbitrary file bytes, read in one piece and in pieces
// of a few bytes, against a byte-by-byte cut, a unit-by-unit UTF-16 decoder and a line-by-line rule for kept lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MicroDvd.h"
#include "core/SubList.h"
#include "tests/fuzz/FuzzSupport.h"
#include "files/FileLines.h"
#include "files/InputText.h"
#include "files/Loading.h"
#include "files/Utf16.h"
#include "tests/fuzz/References.h"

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

/// The text that TInputText gives for these lines.
std::string JoinedText(const TSubLines& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.Lines.size(); ++i) {
        text += lines.Lines[i];
        if (i + 1 < lines.Lines.size() || lines.FinalBreak)
            text += "\r\n";
    }
    return text;
}

/// A failure's message and the line it names.
struct TFailure {
    std::string Message;
    std::optional<std::uint64_t> Line;
    bool operator==(const TFailure&) const = default;
};

/// The text of the file, its pieces joined, and its lines as the cutter hands them on.
struct TRead {
    std::string Text;
    std::vector<std::string> Lines;
    TTextForm Form;
};

TRead ReadSub(const std::string& fileName, const TReading& reading)
{
    const TInputText input(fileName, TFormat::MicroDvd, reading);
    TRead read;
    read.Form = input.Form();
    for (const std::string_view piece : input.Pieces()) {
        read.Text += piece;
        ForEachFileLine(TFormat::MicroDvd, piece, [&](std::string_view line) { read.Lines.emplace_back(line); });
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The last byte picks the size of the pieces, which every reading must give the same text for.
    const std::size_t pieceBytes = size > 0 ? data[size - 1] % 40 : 0;
    const TReading readings[] = {{}, {pieceBytes, nullptr, true}};

    // Nothing but the bytes the rules drop goes missing, and every break comes out as CR LF.
    FUZZ_CHECK(NormalizeSubText(bytes) == JoinedText(ReferenceSubLines(bytes)));

    // The file is decoded whole first: UTF-32 and faulty UTF-16 give no text at all.
    const TReferenceText decoded = ReferenceFileText(bytes);
    const TFuzzFile file(bytes);
    if (decoded.Error) {
        for (const TReading& reading : readings)
            FUZZ_CHECK(Rejection([&] { ReadSub(file.Name(), reading); }) == decoded.Error);
        std::string pane;
        TSubList subs;
        FUZZ_CHECK(Rejection([&] { LoadSubtitles(file.Name(), TFormat::MicroDvd, pane, subs); }) == decoded.Error);
        FUZZ_CHECK(pane.empty() && subs.Count() == 0);
        return 0;
    }
    const TSubLines expected = ReferenceSubLines(decoded.Text);
    const std::string expectedText = JoinedText(expected);
    for (const TReading& reading : readings) {
        const TRead read = ReadSub(file.Name(), reading);
        FUZZ_CHECK(read.Text == expectedText);
        FUZZ_CHECK(read.Lines == expected.Lines);
        FUZZ_CHECK(read.Form.Mark == decoded.Mark);
        FUZZ_CHECK(read.Form.Encoding == (!decoded.Utf16      ? TTextEncoding::EightBit
                                          : decoded.BigEndian ? TTextEncoding::Utf16Be
                                                              : TTextEncoding::Utf16Le));
        // Decoded UTF-16 is encoded back to the very same bytes.
        if (decoded.Utf16)
            FUZZ_CHECK(EncodeUtf16(DecodeUtf16(bytes, read.Form.Encoding), read.Form.Encoding) == bytes);
    }

    // A capacity just below, at or just above the text's length, and the same about the file's length: a file
    // longer than the capacity is refused before its text is looked at.
    const std::size_t offset = size > 0 ? data[size - 1] % 3 : 1;
    for (const std::size_t length : {expectedText.size(), size}) {
        const std::size_t capacity = length + offset - 1;
        if (capacity == std::size_t(-1))
            continue;
        TReading reading = readings[1];
        reading.MaxText = capacity;
        std::string text;
        const auto error = Rejection([&] { text = ReadSub(file.Name(), reading).Text; });
        if (expectedText.size() > capacity || size > capacity)
            FUZZ_CHECK(error == "Text exceeds memo capacity");
        else
            FUZZ_CHECK(!error && text == expectedText);
    }

    // Load: the pane shows the whole text; blank lines and a first-line header are kept, every other line is parsed,
    // and the records are those of the lines before the first rejected one, whose failure names its line.
    std::string pane;
    TSubList subs;
    TLoadState state;
    std::optional<TFailure> failure;
    try {
        LoadSubtitles(file.Name(), TFormat::MicroDvd, pane, subs, state);
    } catch (const TError& e) {
        failure = TFailure{e.what(), e.Line()};
    }
    FUZZ_CHECK(pane == expectedText);

    TSubList one;
    std::optional<TFailure> expectedFailure;
    for (std::size_t i = 0; i < expected.Lines.size() && !expectedFailure; ++i) {
        const std::string& line = expected.Lines[i];
        if (ReferenceKeptSubLine(line, i == 0)) {
            one.AddKept(line);
        } else if (const auto error = Rejection([&] { ParseSubLine(line, one); })) {
            expectedFailure = TFailure{*error, i + 1};
        }
    }
    FUZZ_CHECK(failure == expectedFailure);
    FUZZ_CHECK(state.RejectedLine ==
               (failure ? std::optional<int>(static_cast<int>(*failure->Line) - 1) : std::nullopt));
    FUZZ_CHECK(SameRecords(subs, one));
    return 0;
}
