#include "cli/BatchRetime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/FailureLine.h"
#include "cli/LineOutput.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "files/FileLines.h"
#include "files/InputText.h"
#include "files/Loading.h"
#include "files/OutputText.h"
#include "files/SignalPolicy.h"

// The text is read as the window reads it (TInputText), in pieces of about a megabyte that end at line breaks, and
// every piece is read twice, on the processors this process may use: first for the reference range and the first
// failure, then again, once the range of the whole file is known, for its output, which is formatted straight into
// one buffer per piece and written in file order. No list of records is made: the first reading keeps only the
// range and the first failure, the second makes each line's output from its record at once, so memory stays near
// the size of the text however many lines it has. A file of one piece is done on the calling thread alone.

namespace {

/// The range's ends by the line index of the first record that has each (-1 when none), and how many records
/// qualify: FindReferenceRange over lines that no list of records holds.
struct TFoundLines {
    std::int32_t Min = 2147483647;
    std::int32_t Max = -2147483647;
    std::int64_t MinIndex = -1;
    std::int64_t MaxIndex = -1;
    std::int64_t Count = 0;
};

/// Adds later, whose indices count from offset, to the lines before it: the first record of each end stays.
void AddFound(TFoundLines& whole, const TFoundLines& later, std::int64_t offset)
{
    if (later.MinIndex >= 0 && (whole.MinIndex < 0 || later.Min < whole.Min)) {
        whole.Min = later.Min;
        whole.MinIndex = offset + later.MinIndex;
    }
    if (later.MaxIndex >= 0 && (whole.MaxIndex < 0 || later.Max > whole.Max)) {
        whole.Max = later.Max;
        whole.MaxIndex = offset + later.MaxIndex;
    }
    whole.Count += later.Count;
}

/// What the first reading of a piece finds: no records, only the starts that make the range and the first failure.
struct TPieceFacts {
    /// The lines read, up to where they stopped.
    std::uint64_t Lines = 0;
    /// Where the lines stopped: the end of the piece, or a Ctrl+Z that ends the input.
    std::size_t End = 0;
    bool Ended = false;
    TRange Range;
    /// Where the range of the piece comes from, by line indices in the piece.
    TFoundLines Found;
    /// The start of the record that the rule maps first, when the piece holds one: the first that is no kept line.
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

TPieceFacts ReadPiece(TFormat format, std::string_view piece, bool firstPiece)
{
    TPieceFacts facts;
    try {
        facts.End = ForEachFileLine(format, piece, [&](std::string_view line) {
            if (const std::optional<TSub> record = FileLineRecord(format, line, firstPiece && facts.Lines == 0)) {
                WidenRange(facts.Range, *record, format);
                // The same starts count, and the first record of each end is kept. M begins at -2147483647, so a
                // start of -2147483648 is no maximum (FindReferenceRange).
                if (format == TFormat::MicroDvd || record->Start > 0) {
                    const bool lowest = record->Start == INT32_MIN;
                    AddFound(facts.Found, {record->Start, lowest ? -2147483647 : record->Start, 0, lowest ? -1 : 0, 1},
                             std::int64_t(facts.Lines));
                }
                if (!facts.FirstMappedStart)
                    facts.FirstMappedStart = record->Start;
            }
            ++facts.Lines;
        });
    } catch (const TError& rejected) {
        facts.Failure = rejected;
        facts.FailedIndex = facts.Lines;
        return facts;
    }
    facts.Ended = facts.End < piece.size();
    return facts;
}

/// The output of a piece in the input's encoding, formatted by the output text rule, and its warnings.
struct TConvertedPiece {
    std::string Bytes;
    /// Whether the text then ends where a new line starts.
    bool AtLineStart = true;
    TResultWarnings Warnings;
};

/// What every piece of the conversion shares.
struct TConversion {
    TFormat Format;
    TTextEncoding Encoding;
    TRetimer Retimer;
};

/// The piece read again and converted, each line's output made from its record as soon as the line is read.
/// atLineStart is what the output so far gives AtOutputTextLineStart, the one thing the output text rule looks at.
TConvertedPiece ConvertPiece(const TConversion& job, std::string_view piece, bool firstPiece, std::uint64_t firstLine,
                             bool atLineStart)
{
    TConvertedPiece converted{{}, atLineStart, TResultWarnings(job.Format, firstLine)};
    std::string text;
    text.reserve(piece.size() + piece.size() / 8 + 64);
    // Output lines are made of the input's bytes and of digits, so a piece without NUL gives lines without one.
    const bool mayHoldNul = std::memchr(piece.data(), '\0', piece.size()) != nullptr;
    std::uint64_t index = 0;
    ForEachFileLine(job.Format, piece, [&](std::string_view line) {
        int readByStructure = 0;
        const std::optional<TSub> record = FileLineRecord(job.Format, line, firstPiece && index == 0, &readByStructure);
        converted.Warnings.NoteReadByStructure(std::int64_t(index), readByStructure);
        const bool atStart = text.empty() ? converted.AtLineStart : AtOutputTextLineStart(text);
        AppendOutputTextLine(text, atStart, [&](std::string& out) {
            // The tool reads no regional settings: the number text form always uses ".".
            AppendOutputLine(out, record ? *record : TSub{0, 0, line}, !record, job.Format, job.Retimer, ".",
                             &converted.Warnings, index);
        }, mayHoldNul);
        ++index;
    });
    if (!text.empty())
        converted.AtLineStart = AtOutputTextLineStart(text);
    // The text of decoded UTF-16 and of digits is UTF-8, encoded back here on the piece's own thread.
    if (job.Encoding == TTextEncoding::EightBit) {
        converted.Bytes = std::move(text);
    } else {
        AppendUtf16OfUtf8(text, job.Encoding, converted.Bytes);
    }
    return converted;
}

} // namespace

TResultWarnings RetimeFile(const TOptions& options, const TBatchShape& shape)
{
    const TFormat format = options.Format;
    TWorkers workers(shape.Threads);
    // A file shortened by another program while it is mapped ends the tool at the first lost byte, with this line.
    EndOnLostBytes(FailureLine(options.Input, ChangedWhileRead(options.Input)) + "\n");
    const TInputText input(options.Input, format, TReading{shape.PieceBytes, &workers, true});
    std::vector<std::string_view> pieces = input.Pieces();

    std::vector<TPieceFacts> facts;
    {
        TInOrder<TPieceFacts> reading(workers, [&facts](TPieceFacts& piece) { facts.push_back(std::move(piece)); });
        for (std::size_t i = 0; i < pieces.size(); ++i)
            reading.Start([format, piece = pieces[i], first = i == 0] { return ReadPiece(format, piece, first); });
        reading.Finish();
    }
    // The range comes from this reading and the lines from the next: both must see the same file, and a line that
    // another program changed meanwhile is no fault of the file.
    input.CheckUnchanged();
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
        pieces[i] = pieces[i].substr(0, facts[i].End);
        if (facts[i].Ended) {
            pieces.resize(i + 1);
            facts.resize(i + 1);
            break;
        }
    }
    input.ThrowFault();

    const TRetimeValues values = RetimeValuesOf(options, format);
    const std::int32_t first = values.First;
    const std::int32_t last = values.Last;
    // Every piece is converted with the range of the whole list, or its anchors. A zero width fails at the first
    // record that is mapped, which need not be in the first piece when kept lines come first, so it is met before
    // anything is written.
    TRange range;
    for (const TPieceFacts& piece : facts)
        Widen(range, piece.Range);
    const TRange whole = AnchoredRange(range, values.Anchors);
    for (const TPieceFacts& piece : facts) {
        if (piece.FirstMappedStart) {
            MapValue(*piece.FirstMappedStart, whole, first, last);
            break;
        }
    }

    const TConversion job{format, input.Form().Encoding, TRetimer(whole, first, last)};
    TLineOutput output(options.Output, input.Form());
    TResultWarnings warnings(format);
    std::size_t written = 0;
    // A piece counts as written only once it is, for memory that runs out meanwhile makes it be handed on again.
    TInOrder<TConvertedPiece> converting(workers, [&](TConvertedPiece& converted) {
        const std::size_t i = written;
        if (!output.AtLineStart()) {
            // The output so far ends inside a line, after a line that held NUL: the piece is made again behind it.
            converted = ConvertPiece(job, pieces[i], i == 0, firstLines[i], false);
        }
        output.Add(converted.Bytes, converted.AtLineStart);
        warnings.Merge(converted.Warnings);
        ++written;
    });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        converting.Start([&job, piece = pieces[i], first = i == 0, firstLine = firstLines[i]] {
            return ConvertPiece(job, piece, first, firstLine, true);
        });
    }
    converting.Finish();
    // What only the whole conversion shows, from the range found by file line; a line beyond the count of a list
    // of records is left out of it.
    TFoundLines found;
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        AddFound(found, facts[i].Found, std::int64_t(firstLines[i]) - 1);
        lines += std::int64_t(facts[i].Lines);
    }
    const auto listIndex = [](std::int64_t index) { return index <= INT32_MAX ? static_cast<int>(index) : -1; };
    warnings.NoteConversion({{found.Min, found.Max}, listIndex(found.MinIndex), listIndex(found.MaxIndex),
                             static_cast<int>(std::min<std::int64_t>(found.Count, INT32_MAX))},
                            lines, first, last, values.Anchors);
    input.CheckUnchanged();
    output.Commit();
    return warnings;
}
