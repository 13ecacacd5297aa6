#include "cli/BatchRetime.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "cli/FailureLine.h"
#include "cli/LineOutput.h"
#include "cli/Workers.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "files/Loading.h"
#include "files/MappedFile.h"
#include "files/PaneText.h"
#include "files/SrtReader.h"
#include "files/SubReader.h"
#include "files/TextForm.h"

// The whole text is held once and cut into pieces of about a megabyte at line breaks. Every piece is read twice, on
// the processors this process may use: first for the reference range and the first failure, then again, once the
// range of the whole file is known, for its output, which is formatted straight into one buffer per piece and
// written in file order. Records live only while their piece is at work, so memory stays near the size of the text
// however many lines it has. A file of one piece is done on the calling thread alone.

namespace {

constexpr std::size_t PieceBytes = std::size_t(1) << 20;
// A piece's records are made and let go this many at a time, so that a piece of very short lines (a megabyte of empty
// lines is a million records) needs no more memory than any other.
constexpr int BatchRecords = 8192;
constexpr char CtrlZ = '\x1a';

/// The text the lines are cut from, and how the file stores it.
struct TInput {
    /// MicroDVD: the text of the Original pane, with CR LF breaks only. SubRip: the file's bytes, CRs in place.
    /// A view of the mapped file where that is the text itself, else of Made.
    std::string_view Text;
    std::optional<TMappedFile> Mapped;
    std::string Made;
    TTextForm Form;
    /// SubRip: what stopped the reading, met once the lines before it are read.
    std::exception_ptr Fault;
};

/// A regular file of 8-bit text is mapped, not read: its pages come straight from the system's cache, where reading
/// would first fill as much fresh memory. Anything else is read by the reading rules' own readers.
bool MapInput(const TOptions& options, TInput& input)
{
    input.Mapped = TMappedFile::Map(options.Input, options.Format == TFormat::MicroDvd ? MaxPaneText : SIZE_MAX);
    if (!input.Mapped)
        return false;
    std::string_view bytes = input.Mapped->Bytes();
    if (DetectEncoding(bytes.substr(0, 4)) != TTextEncoding::EightBit) {
        input.Mapped.reset();
        return false;
    }
    // The mark is set aside before the first line is read, and the result gets it back.
    if (bytes.starts_with(Utf8Mark)) {
        bytes.remove_prefix(Utf8Mark.size());
        input.Form.Mark = true;
    }
    input.Text = options.Format == TFormat::MicroDvd ? SubTextOf(bytes, input.Made, MaxPaneText) : bytes;
    // A file shortened by another program while it is read ends the tool as a failed read would.
    TMappedFile::EndOnLostBytes(
        FailureLine(options.Input, TError(options.Format == TFormat::MicroDvd ? "Cannot read file " + options.Input
                                                                               : SrtErrorMessage(EIO, options.Input))) +
        "\n");
    return true;
}

void ReadInput(const TOptions& options, TInput& input)
{
    if (MapInput(options, input))
        return;
    if (options.Format == TFormat::MicroDvd) {
        TSubText file = ReadSubFile(options.Input);
        input.Made = std::move(file.Text);
        input.Form = file.Form;
        input.Text = input.Made;
        return;
    }
    TSrtText file = ReadSrtText(options.Input);
    input.Made = std::move(file.Text);
    input.Form = file.Form;
    input.Fault = file.Fault;
    // Line by line, the reading meets the fault inside the line it stands in, which is never read.
    if (input.Fault) {
        const std::size_t lastBreak = input.Made.rfind('\n');
        input.Made.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    input.Text = input.Made;
}

/// A byte range of the text that begins where a line begins and ends after a LF, or at the end of the text.
struct TPiece {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

std::vector<TPiece> CutPieces(std::string_view text)
{
    std::vector<TPiece> pieces;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.size();
        if (text.size() - begin > PieceBytes) {
            const void* lf = std::memchr(text.data() + begin + PieceBytes, '\n', text.size() - begin - PieceBytes);
            if (lf)
                end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
        }
        pieces.push_back({begin, end});
        begin = end;
    }
    return pieces;
}

/// Hands each line of the piece to onLine in order, cut by the format's reading rules, and gives where the lines
/// stopped: the end of the piece, or for SubRip the Ctrl+Z that ends the input at the start of a line. A SubRip line
/// loses its CRs; one that held a CR before its end is made afresh in the storage of subs.
template <class TOnLine>
std::size_t ForEachPieceLine(TFormat format, std::string_view text, TPiece piece, TSubList& subs, TOnLine&& onLine)
{
    std::string bare;
    for (std::size_t start = piece.Begin; start < piece.End;) {
        if (format == TFormat::SubRip && text[start] == CtrlZ)
            return start;
        const void* found = std::memchr(text.data() + start, '\n', piece.End - start);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : piece.End;
        std::string_view line = text.substr(start, lf - start);
        start = found ? lf + 1 : piece.End;
        if (format == TFormat::MicroDvd) {
            // The text breaks lines only with CR LF; the last line may have none.
            if (found)
                line.remove_suffix(1);
        } else {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.find('\r') != std::string_view::npos) {
                bare.clear();
                for (const char c : line)
                    if (c != '\r')
                        bare += c;
                line = subs.Keep(bare);
            }
        }
        onLine(line);
    }
    return piece.End;
}

/// What the first reading of a piece finds.
struct TPieceFacts {
    /// The lines read, up to where they stopped.
    std::uint64_t Lines = 0;
    std::size_t End = 0;
    /// A Ctrl+Z at the start of a line ended the input in this piece.
    bool Ended = false;
    TRange Range;
    /// The start of the record that the rule maps first, when the piece holds one.
    std::optional<std::int32_t> FirstMappedStart;
    /// The first line the parser rejected, with its index in the piece; its number in the file is set once the
    /// pieces before are counted.
    std::optional<TError> Failure;
    std::uint64_t FailedIndex = 0;
};

/// Widens range to take in other too: the smaller minimum and the larger maximum.
void Widen(TRange& range, TRange other)
{
    range.Min = std::min(range.Min, other.Min);
    range.Max = std::max(range.Max, other.Max);
}

/// The number a line is parsed with: its own in the first piece; in a later piece one that is never 1, which only the
/// header rule looks at, for the pieces before it are not counted yet.
std::uint64_t ParseNumber(bool firstPiece, std::uint64_t index)
{
    return firstPiece ? index + 1 : index + 2;
}

TPieceFacts ReadPiece(TFormat format, std::string_view text, TPiece piece, bool firstPiece)
{
    TPieceFacts facts;
    TSubList subs(TSubTexts::Referred);
    subs.Reserve(BatchRecords);
    // The range and the record mapped first are taken from each batch of records before it goes.
    const auto takeBatch = [&] {
        Widen(facts.Range, ReferenceRange(subs, format));
        if (const int first = FirstMapped(subs, format); first >= 0 && !facts.FirstMappedStart)
            facts.FirstMappedStart = subs.Items(first).Start;
        subs.ClearSubs();
    };
    try {
        facts.End = ForEachPieceLine(format, text, piece, subs, [&](std::string_view line) {
            ParseFileLine(format, line, ParseNumber(firstPiece, facts.Lines), subs);
            ++facts.Lines;
            if (subs.Count() == BatchRecords)
                takeBatch();
        });
    } catch (const TError& rejected) {
        facts.Failure = rejected;
        facts.FailedIndex = facts.Lines;
        return facts;
    }
    takeBatch();
    facts.Ended = facts.End < piece.End;
    return facts;
}

/// The output of a piece, formatted as the Converted pane takes it, and its warnings.
struct TConvertedPiece {
    std::string Text;
    TResultWarnings Warnings;
};

/// What every piece of the conversion shares.
struct TConversion {
    TFormat Format;
    std::string_view Text;
    TRetimer Retimer;
    bool Mark;
};

/// The piece read again and converted. seed is what the output held before, as far as the add-line rule looks:
/// nothing, or a byte inside a line; it stays in front of the result.
TConvertedPiece ConvertPiece(const TConversion& job, TPiece piece, std::uint64_t lines, bool firstPiece,
                             std::uint64_t firstLine, std::string_view seed)
{
    TConvertedPiece converted{std::string(seed), TResultWarnings(job.Format, static_cast<int>(firstLine))};
    converted.Text.reserve(seed.size() + (piece.End - piece.Begin) + (piece.End - piece.Begin) / 8 + 64);
    TSubList subs(TSubTexts::Referred);
    subs.Reserve(std::min<std::uint64_t>(lines, BatchRecords));
    // Output lines are made of the input's bytes and of digits, so a piece without NUL gives lines without one.
    const bool mayHoldNul = std::memchr(job.Text.data() + piece.Begin, '\0', piece.End - piece.Begin) != nullptr;
    std::uint64_t index = 0;
    ForEachPieceLine(job.Format, job.Text, piece, subs, [&](std::string_view line) {
        ParseFileLine(job.Format, line, ParseNumber(firstPiece, index), subs);
        const int record = subs.Count() - 1;
        const bool mark = job.Mark && firstPiece && index == 0;
        AppendPaneLine(converted.Text, EndsAtLineBreak(converted.Text), [&](std::string& text) {
            // The mark goes back in front of the first line.
            if (mark)
                text += Utf8Mark;
            // The tool reads no regional settings: the number text form always uses ".".
            AppendOutputLine(text, subs.Items(record), subs.IsKept(record), job.Format, job.Retimer, ".",
                             &converted.Warnings, static_cast<int>(index));
        }, mayHoldNul);
        ++index;
        // The line's record, and a copy made of it, go with their batch once its output is made.
        if (subs.Count() == BatchRecords)
            subs.ClearSubs();
    });
    return converted;
}

/// The reference range of the whole list: the smallest minimum and the largest maximum of its pieces.
TRange WholeRange(const std::vector<TPieceFacts>& facts)
{
    TRange whole;
    for (const TPieceFacts& piece : facts)
        Widen(whole, piece.Range);
    return whole;
}

} // namespace

TResultWarnings RetimeFile(const TOptions& options)
{
    const TFormat format = options.Format;
    TWorkers workers(WorkerLimit(UsableCpuCount()));
    TInput input;
    ReadInput(options, input);
    const std::string_view text = input.Text;
    std::vector<TPiece> pieces = CutPieces(text);

    std::vector<TPieceFacts> facts;
    {
        TInOrder<TPieceFacts> reading(workers, [&facts](TPieceFacts piece) { facts.push_back(std::move(piece)); });
        for (std::size_t i = 0; i < pieces.size(); ++i)
            reading.Start([format, text, piece = pieces[i], first = i == 0] { return ReadPiece(format, text, piece, first); });
        reading.Finish();
    }
    // In file order: the first rejected line is the failure, and a Ctrl+Z that ends the input ends the pieces.
    std::vector<std::uint64_t> firstLines;
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (facts[i].Failure) {
            TError failure = *facts[i].Failure;
            failure.SetLine(line + facts[i].FailedIndex);
            throw failure;
        }
        firstLines.push_back(line);
        line += facts[i].Lines;
        pieces[i].End = facts[i].End;
        if (facts[i].Ended) {
            pieces.resize(i + 1);
            facts.resize(i + 1);
            break;
        }
    }
    if (input.Fault)
        std::rethrow_exception(input.Fault);

    const TRetimeValues values = RetimeValuesOf(options, format);
    const std::int32_t first = values.First;
    const std::int32_t last = values.Last;
    // Every piece is converted with the range of the whole list, or its anchors. A zero width fails at the first
    // record that is mapped, which need not be in the first piece when kept lines come first, so it is met before
    // anything is written.
    const TRange whole = AnchoredRange(WholeRange(facts), values.Anchors);
    for (const TPieceFacts& piece : facts) {
        if (piece.FirstMappedStart) {
            MapValue(*piece.FirstMappedStart, whole, first, last);
            break;
        }
    }

    const TConversion job{format, text, TRetimer(whole, first, last), input.Form.Mark};
    TLineOutput output(options.Output, input.Form.Encoding);
    TResultWarnings warnings(format);
    std::size_t written = 0;
    TInOrder<TConvertedPiece> converting(workers, [&](TConvertedPiece converted) {
        const std::size_t i = written++;
        if (!output.AtLineBreak()) {
            // The output so far ends inside a line, after a line that held NUL: the piece is made again behind a
            // byte inside a line, which is all that the add-line rule looks at.
            converted = ConvertPiece(job, pieces[i], facts[i].Lines, i == 0, firstLines[i], "x");
            converted.Text.erase(0, 1);
        }
        warnings.Merge(converted.Warnings);
        output.AddText(converted.Text);
    });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        converting.Start([&job, piece = pieces[i], lines = facts[i].Lines, first = i == 0, firstLine = firstLines[i]] {
            return ConvertPiece(job, piece, lines, first, firstLine, {});
        });
    }
    converting.Finish();
    output.Commit();
    return warnings;
}
