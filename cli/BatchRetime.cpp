#include "cli/BatchRetime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/LineOutput.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "files/FileLines.h"
#include "files/FormatHint.h"
#include "files/InputText.h"
#include "files/Loading.h"
#include "files/OutputText.h"

// The text is read as the window reads it (TInputText), in pieces of about a megabyte that end at line breaks, and
// every piece is read twice, on the processors this process may use: first for the reference range and the first
// failure, then again, once the range of the whole file is known, for its output, which is formatted straight into
// one buffer per piece and written in file order. No list of records is made: the first reading keeps only the
// range and the first failure, the second makes each line's output from its record at once, so memory stays near
// the size of the text however many lines it has. A file of one piece is done on the calling thread alone.

namespace {

/// What the first reading of a piece finds: no records, only the starts that make the range and the first failure.
struct TPieceFacts {
    /// The lines read, up to where they stopped.
    std::uint64_t Lines = 0;
    /// Where the lines stopped: the end of the piece, or a Ctrl+Z that ends the input.
    std::size_t End = 0;
    bool Ended = false;
    /// The range of the piece, its records counted from the piece's first line, and the start it maps first.
    TRangeFound Found;
    /// The first line the parser rejected, with its index in the piece; its number in the file is set once the
    /// pieces before are counted.
    std::optional<TError> Failure;
    std::uint64_t FailedIndex = 0;
};

TPieceFacts ReadPiece(TFormat format, std::string_view piece, bool firstPiece)
{
    TPieceFacts facts;
    try {
        facts.End = ForEachFileLine(format, piece, [&](std::string_view line) {
            if (const std::optional<TSub> record = FileLineRecord(format, line, firstPiece && facts.Lines == 0))
                WidenRangeFound(facts.Found, *record, format, static_cast<std::int64_t>(facts.Lines));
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
    TSyncRetimer Retimer;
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
    TSyncCursor cursor(job.Retimer);
    std::uint64_t index = 0;
    ForEachFileLine(job.Format, piece, [&](std::string_view line) {
        int readByStructure = 0;
        const std::optional<TSub> record = FileLineRecord(job.Format, line, firstPiece && index == 0, &readByStructure);
        if (readByStructure > 0)
            converted.Warnings.NoteReadByStructure(static_cast<std::int64_t>(index), readByStructure);
        const bool atStart = text.empty() ? converted.AtLineStart : AtOutputTextLineStart(text);
        AppendOutputTextLine(text, atStart, [&](std::string& out) {
            // The tool reads no regional settings: the number text form always uses ".".
            AppendOutputLine(out, record ? *record : TSub{0, 0, line}, !record, job.Format, cursor, ".",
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
    // Whether the result replaces the input: the output's name is looked at before the input is opened, so that a
    // file that another program puts in the input's place meanwhile is not taken for a file of its own.
    const bool toFile = !options.Output.empty() && options.Output != "-";
    const std::optional<TFileIdentity> outputBefore = toFile ? TFileIdentity::OfName(options.Output) : std::nullopt;
    const TInputText input(options.Input, format, TReading{shape.PieceBytes, &workers, true});
    // Then the name must still lead to the very file read, unchanged, when it is replaced.
    std::optional<TExpectedTarget> expected;
    if (toFile && input.Identity() && (options.InPlace || (outputBefore && outputBefore->SameFile(*input.Identity()))))
        expected = TExpectedTarget{*input.Identity(), ChangedWhileRead(options.Input).what()};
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
            // A file of another kind says what it looks like.
            throw WithFormatHint(failure, format, HeadOfText(input.Pieces()), THintFor::BatchTool);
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
    // Every piece is converted by the points of the whole list: of its range, or its anchors, or those given. A zero
    // width fails at the first record that is mapped, which need not be in the first piece when kept lines come
    // first, so it is met before anything is written.
    TRangeFound found;
    for (std::size_t i = 0; i < facts.size(); ++i)
        WidenRangeFound(found, facts[i].Found, static_cast<std::int64_t>(firstLines[i]) - 1);
    const TConversion job{format, input.Form().Encoding, TSyncRetimer(values, found.Range)};
    job.Retimer.CheckMapping(found);
    TLineOutput output(options.Output, input.Form(), shape.OutputBytes, std::move(expected));
    TResultWarnings warnings(format);
    std::size_t written = 0;
    // A piece counts as written only once it is, for memory that runs out meanwhile makes it be handed on again:
    // whatever may fail so comes before the piece is added (Add itself fails before it takes a byte), and nothing
    // after it.
    TInOrder<TConvertedPiece> converting(workers, [&](TConvertedPiece& converted) {
        const std::size_t i = written;
        if (!output.AtLineStart()) {
            // The output so far ends inside a line, after a line that held NUL: the piece is made again behind it.
            converted = ConvertPiece(job, pieces[i], i == 0, firstLines[i], false);
        }
        // Bytes that a file cut short lost were read as zeros; nothing made of them is written.
        input.CheckUnchanged();
        output.Add(converted.Bytes, converted.AtLineStart);
        warnings.Merge(converted.Warnings);
        ++written;
    });
    try {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            converting.Start([&job, piece = pieces[i], first = i == 0, firstLine = firstLines[i]] {
                return ConvertPiece(job, piece, first, firstLine, true);
            });
        }
        converting.Finish();
    } catch (const TError&) {
        // The first reading passed every line, so a line that fails now was changed by another program meanwhile.
        input.CheckUnchanged();
        throw;
    }
    // What only the whole conversion shows, of all the lines read.
    warnings.NoteConversion(found, static_cast<std::int64_t>(line) - 1, values);
    input.CheckUnchanged();
    output.Commit();
    return warnings;
}
