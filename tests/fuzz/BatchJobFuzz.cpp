// Fuzzes the batch tool's own job, RetimeFile, in pieces of a few dozen bytes on two threads, against the same job in
// one piece on the calling thread: the same output bytes, the same warnings, the same failure line. Both are held
// to the window's Load, Convert and Save of the same file, and a SubRip failure to the slow reading references.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "cli/BatchRetime.h"
#include "cli/FailureLine.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "core/SubRip.h"
#include "files/FormatHint.h"
#include "files/Loading.h"
#include "files/OutputText.h"
#include "files/TextForm.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"

namespace {

/// What one job gave: its output, its warnings, or the line it failed with.
struct TJobResult {
    std::string Output;
    std::vector<std::string> Warnings;
    std::optional<std::string> Failure;
    bool operator==(const TJobResult&) const = default;
};

/// Runs the job into a fresh file in memory, which it writes in place as it writes any descriptor of its own.
TJobResult RunJob(TOptions options, const TBatchShape& shape)
{
    const TFuzzFile output("");
    options.Output = output.Name();
    TJobResult result;
    try {
        result.Warnings = RetimeFile(options, shape).Texts();
    } catch (const TError& failure) {
        result.Failure = FailureLine(options.Input, failure);
    }
    result.Output = output.Bytes();
    return result;
}

/// The same file through the window's Load, Convert and Save.
TJobResult WindowJob(const TOptions& options)
{
    TJobResult result;
    TLoadState state;
    try {
        std::string original;
        TSubList subs;
        LoadSubtitles(options.Input, options.Format, original, subs, state);
        const TRetimeValues values = RetimeValuesOf(options, options.Format);
        std::string converted;
        TResultWarnings warnings(options.Format);
        ConvertSubs(subs, options.Format, values.First, values.Last, ".",
                    [&](std::string_view line) { AddOutputTextLine(converted, line); }, &warnings, values.Anchors);
        result.Output = ResultBytes(state.Form, converted);
        result.Warnings = warnings.Texts();
    } catch (const TError& failure) {
        // The batch tool's hint, from the start of the text the load read.
        result.Failure = FailureLine(options.Input, WithFormatHint(failure, options.Format, state.Head, THintFor::BatchTool));
    }
    return result;
}

/// Values that parse, so that most jobs get as far as their output; a free text now and then.
std::string Value(TFuzzBytes& bytes, TFormat format)
{
    static const char* const Frames[] = {"0", "1", "25", "100", "1000", "-7", "2147483647", "99999"};
    static const char* const Times[] = {"00:00:00,000", "00:00:01,000", "00:00:05,500", "01:00:00,000",
                                        "99:59:59,999", "00:00:-5,000", "00:00:02,000", "00:10:00,000"};
    const std::uint8_t pick = bytes.Byte();
    if (pick & 0x80)
        return std::string(bytes.Text(16));
    return format == TFormat::MicroDvd ? Frames[pick % 8] : Times[pick % 8];
}

/// Each byte as one UTF-16 unit (U+0000 to U+00FF), so that any bytes make UTF-16 text; with faulty, a 1F byte
/// becomes a lone low surrogate, where the text stops being UTF-16.
std::string AsUtf16(std::string_view bytes, bool bigEndian, bool faulty = false)
{
    std::string units;
    for (const char c : bytes) {
        const std::string_view unit = faulty && c == '\x1f' ? "\xDC\x00" : std::string_view(&c, 1);
        const char high = unit.size() == 2 ? unit[0] : '\0';
        const char low = unit.size() == 2 ? unit[1] : c;
        units += bigEndian ? high : low;
        units += bigEndian ? low : high;
    }
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzBytes bytes(data, size);
    const std::uint8_t mode = bytes.Byte();
    TOptions options;
    options.Format = mode & 1 ? TFormat::SubRip : TFormat::MicroDvd;
    // Pieces of 1 to 64 bytes: every oddity of the reading rules meets a piece boundary somewhere, and pieces of a
    // line or two come often, so that any line may begin one. Now and then two threads share them; starting threads
    // costs more than the job, so most runs do without.
    const std::uint8_t pieceByte = bytes.Byte();
    const TBatchShape pieces{std::size_t(1) + (pieceByte & 0x80 ? pieceByte % 64 : pieceByte % 8), mode & 0x10 ? 2u : 0u};
    options.First = Value(bytes, options.Format);
    options.Last = Value(bytes, options.Format);
    // Now and then an anchor takes the place of an end of the range, or both do.
    if (mode & 0x40)
        options.FirstAt = Value(bytes, options.Format);
    if (mode & 0x80)
        options.LastAt = Value(bytes, options.Format);
    std::string file(bytes.Rest());
    // Now and then the first line comes again as the second, where no rule of the first line may reach it.
    if (mode & 0x20) {
        const std::size_t lf = file.find('\n');
        if (lf != std::string::npos)
            file.insert(lf + 1, file.substr(0, lf + 1));
    }
    // Now and then the bytes are given a mark, or become UTF-16 text of either byte order, with or without a mark.
    switch (mode >> 1 & 7) {
    case 1:
        file.insert(0, Utf8Mark);
        break;
    case 2:
        file = "\xFF\xFE" + AsUtf16(file, false);
        break;
    case 3:
        file = AsUtf16(file, true);
        break;
    case 4:
        file = "\xFE\xFF" + AsUtf16(file, true);
        break;
    // UTF-16 that stops being UTF-16: at a lone surrogate, or at a byte left over at the end.
    case 5:
        file = "\xFF\xFE" + AsUtf16(file, false, true);
        break;
    case 6:
        file = AsUtf16(file, true, true) + "x";
        break;
    default:
        break;
    }
    const TFuzzFile input(file);
    options.Input = input.Name();

    const TJobResult whole = RunJob(options, {SIZE_MAX, 0});
    // Pieces of one byte hold one line each: every line but the first begins a piece.
    for (const TBatchShape& shape : {pieces, TBatchShape{1, 0}}) {
        const TJobResult inPieces = RunJob(options, shape);
        FUZZ_CHECK(inPieces.Failure == whole.Failure);
        FUZZ_CHECK(inPieces.Warnings == whole.Warnings);
        FUZZ_CHECK(inPieces.Output == whole.Output);
    }
    // Nothing is written when the job fails.
    FUZZ_CHECK(!whole.Failure || whole.Output.empty());
    FUZZ_CHECK(WindowJob(options) == whole);

    // A SubRip file fails at the first line of its reading that the parser rejects, or else at the fault that cut
    // its text short; a failure after the reading names no line.
    if (options.Format == TFormat::SubRip) {
        const TReferenceText decoded = ReferenceFileText(file);
        std::optional<std::string> expected;
        if (decoded.Error && !decoded.Utf16) {
            expected = "kalvero-retime: " + OneLineMessage(*decoded.Error);
        } else {
            std::uint64_t number = 0;
            for (const std::string& line : ReferenceSrtLines(decoded.Text, decoded.Error.has_value())) {
                ++number;
                TSubList subs;
                if (const auto rejected = Rejection([&] { ParseSrtLine(line, subs); })) {
                    // A text that starts with the WebVTT signature, alone or before a blank or a line break, says so.
                    const std::string_view text(decoded.Text);
                    const bool webVtt = text.starts_with("WEBVTT") &&
                                        (text.size() == 6 || std::string_view(" \t\r\n").find(text[6]) != std::string_view::npos);
                    expected = "kalvero-retime: " + EscapeControls(options.Input) + ":" + std::to_string(number) + ": " +
                               OneLineMessage(*rejected) + (webVtt ? " (the file looks like WebVTT)" : "");
                    break;
                }
            }
            if (!expected && decoded.Error)
                expected = "kalvero-retime: " + OneLineMessage(*decoded.Error);
        }
        if (expected)
            FUZZ_CHECK(whole.Failure == expected);
        else
            FUZZ_CHECK(!whole.Failure || whole.Failure->find(EscapeControls(options.Input) + ":") == std::string::npos);
    }
    return 0;
}
