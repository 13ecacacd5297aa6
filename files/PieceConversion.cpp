#include "files/PieceConversion.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "core/Conversion.h"
#include "core/Error.h"
#include "core/MicroDvd.h"
#include "files/FileLines.h"
#include "files/Loading.h"
#include "files/OutputText.h"
#include "process/Workers.h"

// Every job goes the same way, whatever its lines come from: the pieces are read once on the workers for the range and
// the first failure, and once more, when the points of the whole job are known, for the output, which is formatted
// straight into one buffer per piece and handed to the sink in order. A piece's lines are seen only while it is read,
// so a file's text becomes no list of records; a job of one piece runs on the calling thread alone. The two kinds of
// lines, a file's text and a loaded list, each say how a piece is read; the rest is the job's, in Convert below.

namespace {

/// The lines of a file's text, in the pieces of TInputText, as the reading rules cut them.
class TTextLines {
public:
    TTextLines(const TInputText& input, const TConversionSetup& setup) : FInput(input), FSetup(setup) {}

    std::size_t Count() const noexcept { return FInput.Pieces().size(); }
    /// A guess of the bytes of the piece's output.
    std::size_t OutputHint(std::size_t piece) const noexcept
    {
        const std::size_t size = FInput.Pieces()[piece].size();
        return size + size / 8 + 64;
    }
    /// Output lines are made of the input's bytes and of digits, so a piece without NUL gives lines without one.
    bool MayHoldNul(std::size_t piece) const noexcept
    {
        const std::string_view text = FInput.Pieces()[piece];
        return std::memchr(text.data(), '\0', text.size()) != nullptr;
    }
    /// Hands every line of the piece to onLine(record, line, readByStructure), the record none for a kept line, and
    /// gives whether the input ends in it (a Ctrl+Z that begins a SubRip line). A line the parser rejects fails.
    template <class TOnLine>
    bool ForEachLine(std::size_t piece, bool countStructure, TOnLine&& onLine) const
    {
        const std::string_view text = FInput.Pieces()[piece];
        bool first = piece == 0;
        const std::size_t end = ForEachFileLine(FSetup.Format, text, [&](std::string_view line) {
            int byStructure = 0;
            const std::optional<TSub> record =
                FileLineRecord(FSetup.Format, line, std::exchange(first, false), countStructure ? &byStructure : nullptr);
            onLine(record, line, byStructure);
        });
        return end < text.size();
    }
    void CheckUnchanged() const { FInput.CheckUnchanged(); }
    void ThrowFault() const { FInput.ThrowFault(); }
    /// Each line noted its own time codes read by their structure.
    void NoteWhole(TResultWarnings&) const {}
    /// A file of another kind says what it looks like.
    [[noreturn]] void Fail(const TError& rejected) const
    {
        throw WithFormatHint(rejected, FSetup.Format, HeadOfText(FInput.Pieces()), FSetup.Hint);
    }

private:
    const TInputText& FInput;
    const TConversionSetup& FSetup;
};

/// The records of a loaded list, so many a piece. Their lines were read already: no piece fails.
class TListLines {
public:
    TListLines(const TSubList& subs, std::size_t pieceRecords) : FSubs(subs), FPieceRecords(std::max<std::size_t>(1, pieceRecords)) {}

    std::size_t Count() const noexcept { return (static_cast<std::size_t>(FSubs.Count()) + FPieceRecords - 1) / FPieceRecords; }
    std::size_t OutputHint(std::size_t) const noexcept { return FPieceRecords * 48; }
    bool MayHoldNul(std::size_t) const noexcept { return true; }
    template <class TOnLine>
    bool ForEachLine(std::size_t piece, bool, TOnLine&& onLine) const
    {
        const std::size_t end = std::min(static_cast<std::size_t>(FSubs.Count()), (piece + 1) * FPieceRecords);
        for (std::size_t i = piece * FPieceRecords; i < end; ++i) {
            const TSub& sub = FSubs.Items(static_cast<int>(i));
            onLine(FSubs.IsKept(static_cast<int>(i)) ? std::nullopt : std::optional<TSub>(sub), sub.Text, 0);
        }
        return false;
    }
    void CheckUnchanged() const {}
    void ThrowFault() const {}
    /// The list counted the time codes read by their structure as it was loaded.
    void NoteWhole(TResultWarnings& warnings) const { warnings.NoteReadByStructure(FSubs); }
    [[noreturn]] void Fail(const TError& rejected) const { throw rejected; }

private:
    const TSubList& FSubs;
    std::size_t FPieceRecords;
};

/// What the first reading of a piece finds: no records, only the starts that make the range and the first failure.
struct TPieceFacts {
    /// The lines read, up to where they stopped.
    std::uint64_t Lines = 0;
    /// Whether the input ends in the piece.
    bool Ended = false;
    /// The range of the piece, its records counted from the piece's first line, and the start it maps first.
    TRangeFound Found;
    /// The first line the parser rejected, with its index in the piece; its number in the file is set once the
    /// pieces before are counted.
    std::optional<TError> Failure;
    std::uint64_t FailedIndex = 0;
};

template <class TLines>
TPieceFacts ReadPiece(const TLines& lines, TFormat format, std::size_t piece)
{
    TPieceFacts facts;
    try {
        facts.Ended = lines.ForEachLine(piece, false, [&](const std::optional<TSub>& record, std::string_view, int) {
            if (record)
                WidenRangeFound(facts.Found, *record, format, static_cast<std::int64_t>(facts.Lines));
            ++facts.Lines;
        });
    } catch (const TError& rejected) {
        facts.Failure = rejected;
        facts.FailedIndex = facts.Lines;
    }
    return facts;
}

/// What every piece of the second reading shares.
struct TJob {
    const TConversionSetup& Setup;
    TSyncRetimer Retimer;
    /// The encoding of the bytes the sink wants, or none.
    std::optional<TTextEncoding> Encoding;
};

/// A piece converted: its output, its warnings and what it found of the points and the header.
struct TConvertedPiece {
    TResultPiece Piece;
    TResultWarnings Warnings;
    std::vector<std::int64_t> PointLines;
    std::optional<THeaderChange> Header;
};

/// The piece read again and converted, each line's output made from its record as soon as the line is read.
/// atLineStart is what the output so far gives AtOutputTextLineStart, the one thing the output text rule looks at.
template <class TLines>
TConvertedPiece ConvertPiece(const TLines& lines, const TJob& job, std::size_t piece, std::uint64_t firstLine,
                             bool atLineStart)
{
    const TFormat format = job.Setup.Format;
    TConvertedPiece converted{{}, TResultWarnings(format, static_cast<std::int64_t>(firstLine)), {}, {}};
    converted.Piece.AtLineStart = atLineStart;
    if (job.Setup.LocatePoints)
        converted.PointLines.assign(job.Retimer.Points().size(), -1);
    const std::span<const TSyncPoint> points = job.Retimer.Points();
    std::string text;
    if (job.Encoding)
        text.reserve(lines.OutputHint(piece));
    const bool mayHoldNul = job.Encoding && lines.MayHoldNul(piece);
    TSyncCursor cursor(job.Retimer);
    std::int64_t index = 0;
    lines.ForEachLine(piece, true, [&](const std::optional<TSub>& record, std::string_view line, int byStructure) {
        if (byStructure > 0)
            converted.Warnings.NoteReadByStructure(index, byStructure);
        TSub sub = record ? *record : TSub{0, 0, line};
        // A change of frame rate names its new rate in the header that named the old one.
        if (!record && piece == 0 && index == 0 && job.Setup.FrameRates && format == TFormat::MicroDvd &&
            IsFrameRateHeader(line)) {
            converted.Header = THeaderChange{std::string(line), ChangeHeaderRate(line, *job.Setup.FrameRates)};
            const THeaderRate& now = converted.Header->Now;
            if (!now.Changed)
                converted.Warnings.NoteKeptFrameRateHeader(index, line, *job.Setup.FrameRates, now.NamesNew);
            sub.Text = now.Line;
        }
        if (!converted.PointLines.empty() && record && IsRetimed(*record, false, format)) {
            const auto at = std::lower_bound(points.begin(), points.end(), record->Start,
                                             [](TSyncPoint point, std::int32_t v) { return point.Old < v; });
            if (at != points.end() && at->Old == record->Start && converted.PointLines[at - points.begin()] < 0)
                converted.PointLines[at - points.begin()] = index;
        }
        if (!job.Encoding) {
            // Only the warnings count: each line is made and dropped.
            text.clear();
            AppendOutputLine(text, sub, !record, format, cursor, job.Setup.DecimalSeparator, &converted.Warnings,
                             static_cast<std::uint64_t>(index));
        } else {
            const bool atStart = text.empty() ? converted.Piece.AtLineStart : AtOutputTextLineStart(text);
            AppendOutputTextLine(text, atStart, [&](std::string& out) {
                AppendOutputLine(out, sub, !record, format, cursor, job.Setup.DecimalSeparator, &converted.Warnings,
                                 static_cast<std::uint64_t>(index));
            }, mayHoldNul);
        }
        ++index;
    });
    converted.Piece.Lines = index;
    if (!job.Encoding)
        return converted;
    if (!text.empty())
        converted.Piece.AtLineStart = AtOutputTextLineStart(text);
    // The text of decoded UTF-16 and of digits is UTF-8, encoded back here on the piece's own thread.
    if (*job.Encoding == TTextEncoding::EightBit)
        converted.Piece.Bytes = std::move(text);
    else
        AppendUtf16OfUtf8(text, *job.Encoding, converted.Piece.Bytes);
    return converted;
}

template <class TLines>
TConverted Convert(const TLines& lines, const TConversionSetup& setup, const TValuesOfJob& valuesOf,
                   TWorkers& workers, TResultSink& sink)
{
    const TFormat format = setup.Format;
    std::vector<TPieceFacts> facts;
    {
        TInOrder<TPieceFacts> reading(workers, [&facts](TPieceFacts& piece) { facts.push_back(std::move(piece)); });
        for (std::size_t i = 0; i < lines.Count(); ++i)
            reading.Start([&lines, format, i] { return ReadPiece(lines, format, i); });
        reading.Finish();
    }
    // The range comes from this reading and the lines from the next: both must see the same file, and a line that
    // another program changed meanwhile is no fault of the file.
    lines.CheckUnchanged();
    // In order: the first rejected line is the failure, and the input may end inside a piece.
    std::vector<std::uint64_t> firstLines;
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (facts[i].Failure) {
            TError failure = *facts[i].Failure;
            failure.SetLine(line + facts[i].FailedIndex);
            lines.Fail(failure);
        }
        firstLines.push_back(line);
        line += facts[i].Lines;
        if (facts[i].Ended)
            break;
    }
    lines.ThrowFault();

    TConverted result;
    result.Warnings = TResultWarnings(format);
    result.Values = valuesOf();
    result.Lines = static_cast<std::int64_t>(line) - 1;
    for (std::size_t i = 0; i < firstLines.size(); ++i)
        WidenRangeFound(result.Found, facts[i].Found, static_cast<std::int64_t>(firstLines[i]) - 1);
    // Every piece is converted by the points of the whole job: of its range, or its anchors, or those given. A zero
    // width fails at the first record that is mapped, which need not be in the first piece when kept lines come
    // first, so it is met before the sink has a byte.
    const TJob job{setup, TSyncRetimer(result.Values, result.Found.Range), sink.Encoding()};
    job.Retimer.CheckMapping(result.Found);
    result.Points.assign(job.Retimer.Points().begin(), job.Retimer.Points().end());
    if (setup.LocatePoints)
        result.PointLines.assign(result.Points.size(), -1);

    std::size_t added = 0;
    std::uint64_t offset = 0;
    bool atLineStart = true;
    // A piece counts as added only once it is, for memory that runs out meanwhile makes it be handed on again:
    // whatever may fail so comes before the piece is added (Add itself fails before it takes a byte), and nothing
    // after it.
    TInOrder<TConvertedPiece> converting(workers, [&](TConvertedPiece& converted) {
        const std::size_t i = added;
        if (job.Encoding && !atLineStart) {
            // The output so far ends inside a line, after a line that held NUL: the piece is made again behind it.
            converted = ConvertPiece(lines, job, i, firstLines[i], false);
        }
        TResultWarnings warnings = result.Warnings;
        warnings.Merge(converted.Warnings);
        std::vector<std::int64_t> pointLines = result.PointLines;
        for (std::size_t k = 0; k < pointLines.size(); ++k) {
            if (pointLines[k] < 0 && converted.PointLines[k] >= 0)
                pointLines[k] = static_cast<std::int64_t>(firstLines[i]) - 1 + converted.PointLines[k];
        }
        std::optional<THeaderChange> header = i == 0 ? converted.Header : result.Header;
        // Bytes that a file cut short lost were read as zeros; nothing made of them is given on.
        lines.CheckUnchanged();
        converted.Piece.Index = i;
        converted.Piece.Offset = offset;
        const std::size_t size = converted.Piece.Bytes.size();
        const bool endsAtLineStart = converted.Piece.AtLineStart;
        sink.Add(converted.Piece);
        offset += size;
        atLineStart = endsAtLineStart;
        result.Warnings = std::move(warnings);
        result.PointLines = std::move(pointLines);
        result.Header = std::move(header);
        ++added;
    });
    try {
        for (std::size_t i = 0; i < firstLines.size(); ++i) {
            converting.Start([&lines, &job, i, firstLine = firstLines[i]] {
                return ConvertPiece(lines, job, i, firstLine, true);
            });
        }
        converting.Finish();
    } catch (const TError&) {
        // The first reading passed every line, so a line that fails now was changed by another program meanwhile.
        lines.CheckUnchanged();
        throw;
    }
    // What only the whole conversion shows, of all the lines read.
    lines.NoteWhole(result.Warnings);
    result.Warnings.NoteConversion(result.Found, result.Lines, result.Values);
    result.Texts = result.Warnings.Texts();
    lines.CheckUnchanged();
    sink.Finish();
    return result;
}

} // namespace

void TTextSink::Add(TResultPiece& piece)
{
    // Room first, so that a failure takes nothing.
    FText.reserve(FText.size() + piece.Bytes.size());
    FText += piece.Bytes;
    if (FOnPiece)
        FOnPiece(piece.Lines);
}

TConverted ConvertText(const TInputText& input, const TConversionSetup& setup, const TValuesOfJob& values,
                       TWorkers& workers, TResultSink& sink)
{
    return Convert(TTextLines(input, setup), setup, values, workers, sink);
}

TConverted ConvertList(const TSubList& subs, const TConversionSetup& setup, const TRetimeValues& values,
                       TWorkers& workers, TResultSink& sink, std::size_t pieceRecords)
{
    return Convert(TListLines(subs, pieceRecords), setup, [&values] { return values; }, workers, sink);
}
