// Fuzzes the one conversion over pieces as the batch tool runs it, RetimeFile, in pieces of a few dozen bytes on two
// threads, put at their offsets in a named file or written in order, against the same job in one piece on the
// calling thread: the same output bytes, the same warnings, the same failure line, for jobs of the first and last
// value, their anchors, --fps or sync points. Both are held to the
// window's Load and Convert, its list converted in pieces of a few records, and to the core's conversion of the
// whole list; the dry run to the run, its printed points pasted back to the job's bytes; a SubRip failure to the
// slow reading references.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "cli/BatchRetime.h"
#include "cli/DryRun.h"
#include "cli/FailureLine.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "core/SubRip.h"
#include "files/FormatHint.h"
#include "files/Loading.h"
#include "files/OutputText.h"
#include "files/PieceConversion.h"
#include "files/TextForm.h"
#include "process/Workers.h"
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

/// A folder of the fuzzer's own for the files that jobs make, in memory where the system has such a folder; it goes
/// when the fuzzer ends its run.
const std::string& JobFolder()
{
    static const struct TFolder {
        TFolder()
        {
            Name = (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                    : std::filesystem::temp_directory_path().string()) +
                   "/kalvero-fuzz-XXXXXX";
            if (!::mkdtemp(Name.data()))
                FuzzFail("mkdtemp", __FILE__, __LINE__);
        }
        ~TFolder()
        {
            std::error_code error;
            std::filesystem::remove_all(Name, error);
        }
        std::string Name;
    } folder;
    return folder.Name;
}

/// Where a job's result goes: a named file, which takes each piece at its offset from the thread that made it, or a
/// descriptor of the process, which takes the pieces in order.
enum class TTarget { NamedFile, Descriptor };

/// Runs the job into a fresh file: one it makes by name, or one in memory that it writes in place as it writes any
/// descriptor of its own. Nothing else is left in the folder of a named file.
TJobResult RunJob(TOptions options, const TBatchShape& shape, TTarget target = TTarget::Descriptor)
{
    const TFuzzFile memory("");
    const std::string named = JobFolder() + "/out";
    options.Output = target == TTarget::NamedFile ? named : memory.Name();
    TJobResult result;
    try {
        result.Warnings = RetimeFile(options, shape);
    } catch (const TError& failure) {
        result.Failure = FailureLine(options.Input, failure);
    }
    if (target == TTarget::Descriptor) {
        result.Output = memory.Bytes();
        return result;
    }
    std::error_code error;
    if (std::filesystem::exists(named, error)) {
        std::ifstream file(named, std::ios::binary);
        result.Output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        std::filesystem::remove(named, error);
    }
    FUZZ_CHECK(std::filesystem::is_empty(JobFolder(), error));
    return result;
}

/// The same file through the window's Load, Convert in pieces of pieceRecords on the workers, and Save; its Convert
/// held to the core's conversion of the whole list, which knows no frame-rate header.
TJobResult WindowJob(const TOptions& options, std::size_t pieceRecords, unsigned threads)
{
    TJobResult result;
    TLoadState state;
    try {
        std::string original;
        TSubList subs;
        LoadSubtitles(options.Input, options.Format, original, subs, state);
        const TRetimeValues values = RetimeValuesOf(options, options.Format);
        std::string converted;
        TTextSink pane(converted);
        TWorkers workers(threads);
        TConversionSetup setup = ConversionSetupOf(options);
        result.Warnings = ConvertList(subs, setup, values, workers, pane, pieceRecords).Texts;
        if (!options.Fps) {
            std::string whole;
            TResultWarnings warnings(options.Format);
            ConvertSubs(
                subs, options.Format, values, ".", [&](std::string_view line) { AddOutputTextLine(whole, line); },
                &warnings);
            FUZZ_CHECK(whole == converted);
            FUZZ_CHECK(warnings.Texts() == result.Warnings);
        }
        result.Output = ResultBytes(state.Form, converted);
    } catch (const TError& failure) {
        // The batch tool's hint, from the start of the text the load read.
        result.Failure =
            FailureLine(options.Input, WithFormatHint(failure, options.Format, state.Head, THintFor::BatchTool));
    }
    return result;
}

/// The dry run's report, or the line it failed with.
std::string DryRun(const TOptions& options, const TBatchShape& shape)
{
    try {
        return DryRunReport(options, shape);
    } catch (const TError& failure) {
        return FailureLine(options.Input, failure);
    }
}

/// The arguments of the "points:" line of a dry run's report, OLD=NEW each.
std::vector<std::string> PrintedPoints(const std::string& report)
{
    const std::size_t at = report.find("\n  points: ");
    std::vector<std::string> points;
    if (at == std::string::npos)
        return points;
    std::istringstream words(report.substr(at + 11, report.find('\n', at + 1) - at - 11));
    for (std::string word; words >> word;) {
        if (word.find('=') != std::string::npos)
            points.push_back(word);
    }
    return points;
}

/// Values that parse, so that most jobs get as far as their output, picked by pick; a free text now and then.
std::string Value(TFuzzBytes& bytes, std::uint8_t pick, TFormat format)
{
    static const char* const Frames[] = {"0", "1", "25", "100", "1000", "-7", "2147483647", "99999"};
    static const char* const Times[] = {"00:00:00,000", "00:00:01,000", "00:00:05,500", "01:00:00,000",
                                        "99:59:59,999", "00:00:-5,000", "00:00:02,000", "00:10:00,000"};
    if (pick & 0x80)
        return std::string(bytes.Text(16));
    return format == TFormat::MicroDvd ? Frames[pick % 8] : Times[pick % 8];
}

std::string Value(TFuzzBytes& bytes, TFormat format)
{
    const std::uint8_t pick = bytes.Byte();
    return Value(bytes, pick, format);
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
    // costs more than the job, so most runs do without. Output in order is gathered into a few bytes at most.
    const std::uint8_t pieceByte = bytes.Byte();
    const TBatchShape pieces{std::size_t(1) + (pieceByte & 0x80 ? pieceByte % 64 : pieceByte % 8),
                             mode & 0x10 ? 2u : 0u, std::size_t(1) + pieceByte % 16};
    // The job: mostly the first and last value, now and then sync points or a change of frame rate.
    const std::uint8_t job = bytes.Byte();
    if ((job & 0xC0) == 0x40) {
        // One to eight points, their OLD values spread so that few share one, their NEW values as the values are.
        for (int n = 0; n <= (job & 7); ++n) {
            const std::uint8_t old = bytes.Byte();
            const std::string oldText = old & 0x80 ? std::string(bytes.Text(12))
                                        : options.Format == TFormat::MicroDvd
                                            ? std::to_string(int(old) * 7 - 20)
                                            : ValueText(TFormat::SubRip, int(old) * 1500);
            options.Points.push_back(oldText + "=" + Value(bytes, options.Format));
        }
    } else if ((job & 0xC0) == 0x80) {
        static const char* const Rates[] = {"25:23.976", "23.976:25", "24000/1001:25", "25:24", "30:25", "25:30"};
        options.Fps = ParseOptions({"--fps", Rates[job % 6], "x.sub"}).Fps;
    } else {
        options.First = Value(bytes, job, options.Format);
        options.Last = Value(bytes, options.Format);
        // Now and then an anchor takes the place of an end of the range, or both do.
        if (mode & 0x40)
            options.FirstAt = Value(bytes, options.Format);
        if (mode & 0x80)
            options.LastAt = Value(bytes, options.Format);
    }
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

    // The whole file in one piece, written in order, is what every other way of writing it must give: pieces put at
    // their offsets in a named file, or added in order to a descriptor. Pieces of one byte hold one line each: every
    // line but the first begins a piece.
    const TJobResult whole = RunJob(options, {SIZE_MAX, 0});
    for (const auto& [shape, target] : {std::pair(pieces, TTarget::NamedFile), std::pair(pieces, TTarget::Descriptor),
                                        std::pair(TBatchShape{1, 0}, TTarget::NamedFile)}) {
        const TJobResult inPieces = RunJob(options, shape, target);
        FUZZ_CHECK(inPieces.Failure == whole.Failure);
        FUZZ_CHECK(inPieces.Warnings == whole.Warnings);
        FUZZ_CHECK(inPieces.Output == whole.Output);
    }
    // Nothing is written when the job fails.
    FUZZ_CHECK(!whole.Failure || whole.Output.empty());
    FUZZ_CHECK(WindowJob(options, std::size_t(1) + pieceByte % 64, pieces.Threads) == whole);

    // The dry run is the run without its bytes, in pieces or not; what it prints as points gives the job's bytes.
    const std::string report = DryRun(options, {SIZE_MAX, 0});
    FUZZ_CHECK(DryRun(options, pieces) == report);
    if (whole.Failure) {
        FUZZ_CHECK(report == *whole.Failure);
    } else {
        std::string warnings;
        for (const std::string& warning : whole.Warnings)
            warnings += "  warning: " + warning + "\n";
        FUZZ_CHECK(report.ends_with(warnings));
        // Points leave a frame-rate header as it is, and a value of 100 hours or more cannot be typed.
        const bool pastable = report.find("\n  frame-rate header ") == std::string::npos &&
                              report.find("\n  note: ") == std::string::npos;
        TOptions pasted = options;
        pasted.First.clear();
        pasted.Last.clear();
        pasted.FirstAt.reset();
        pasted.LastAt.reset();
        pasted.Fps.reset();
        pasted.Points = PrintedPoints(report);
        // A file without a subtitle and without an anchor given has no point to print; nothing is re-timed then.
        FUZZ_CHECK(!pasted.Points.empty() ||
                   report.find("\n  points: none, for nothing is re-timed\n") != std::string::npos);
        if (!pasted.Points.empty()) {
            const TJobResult again = RunJob(pasted, pieces);
            FUZZ_CHECK(!pastable || (!again.Failure && again.Output == whole.Output));
        }
    }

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
                    const bool webVtt =
                        text.starts_with("WEBVTT") &&
                        (text.size() == 6 || std::string_view(" \t\r\n").find(text[6]) != std::string_view::npos);
                    expected = "kalvero-retime: " + EscapeControls(options.Input) + ":" + std::to_string(number) +
                               ": " + OneLineMessage(*rejected) + (webVtt ? " (the file looks like WebVTT)" : "");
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
