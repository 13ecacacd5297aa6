#include "cli/BatchRetime.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "cli/LineOutput.h"
#include "cli/Workers.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "files/Loading.h"
#include "files/PaneText.h"
#include "files/SrtReader.h"
#include "files/SubReader.h"
#include "files/TextForm.h"

// The file is cut into pieces of consecutive lines that are parsed, and later converted, on the processors this
// process may use; a file of one piece is done on the calling thread alone.
// Results are always taken back in file order, so the first failure in file order is the one reported, and the
// output is written in order while later pieces are still being converted.

namespace {

constexpr std::size_t PieceLines = 32768;

/// Consecutive lines: copies of them, their bytes one after another, or views of a text that outlives the piece.
class TLinePiece {
public:
    /// The number of the piece's first line in the file, counted from 1.
    std::uint64_t FirstLine = 1;

    /// Keeps a copy of the line.
    void Add(std::string_view line)
    {
        FBytes.append(line);
        FEnds.push_back(FBytes.size());
    }
    /// Keeps only a view of the line.
    void Refer(std::string_view line) { FViews.push_back(line); }
    std::size_t Count() const noexcept { return FEnds.size() + FViews.size(); }
    std::string_view Line(std::size_t i) const
    {
        if (!FViews.empty())
            return FViews[i];
        const std::size_t begin = i == 0 ? 0 : FEnds[i - 1];
        return std::string_view(FBytes).substr(begin, FEnds[i] - begin);
    }

private:
    std::string FBytes;
    std::vector<std::size_t> FEnds;
    std::vector<std::string_view> FViews;
};

/// The records of consecutive lines and their reference range.
struct TParsedPiece {
    TSubList Subs;
    TRange Range;
};

TParsedPiece ParsePiece(TFormat format, const TLinePiece& lines)
{
    TParsedPiece piece;
    for (std::size_t i = 0; i < lines.Count(); ++i)
        ParseFileLine(format, lines.Line(i), lines.FirstLine + i, piece.Subs);
    piece.Range = ReferenceRange(piece.Subs, format);
    return piece;
}

/// The output lines of consecutive records, the same lines added to a pane of their own, and their warnings.
struct TConvertedPiece {
    TLinePiece Lines;
    TPaneText Alone;
    TResultWarnings Warnings;
};

/// The records of the file, piece by piece, read and parsed as the window's Load does; form tells how the file
/// stores its text.
std::vector<TParsedPiece> LoadPieces(TWorkers& workers, const TOptions& options, TTextForm& form)
{
    // The text that Load puts into the Original pane, whose lines are the lines it parses; declared first, so that
    // it outlasts every task that still refers to it.
    std::string text;
    std::vector<TParsedPiece> pieces;
    TInOrder<TParsedPiece> parsing(workers, [&pieces](TParsedPiece piece) { pieces.push_back(std::move(piece)); });
    const TFormat format = options.Format;
    TLinePiece piece;
    const auto startPiece = [&] {
        const std::uint64_t next = piece.FirstLine + piece.Count();
        parsing.Start([format, lines = std::move(piece)] { return ParsePiece(format, lines); });
        piece = TLinePiece();
        piece.FirstLine = next;
    };

    if (format == TFormat::MicroDvd) {
        TSubText file = ReadSubFile(options.Input);
        form = file.Form;
        text = std::move(file.Text);
        ForEachTextLine(text, [&](std::string_view line) {
            piece.Refer(line);
            if (piece.Count() == PieceLines)
                startPiece();
        });
    } else {
        try {
            TSrtReader reader(options.Input);
            form = reader.Form();
            std::string line;
            while (reader.ReadLine(line)) {
                piece.Add(line);
                if (piece.Count() == PieceLines)
                    startPiece();
            }
            reader.Close();
        } catch (const TError&) {
            // Load would have stopped at a bad line before the reading failed; that line's failure comes first.
            parsing.Finish();
            throw;
        }
    }
    if (piece.Count() > 0)
        startPiece();
    parsing.Finish();
    return pieces;
}

/// The reference range of the whole list: the smallest minimum and the largest maximum of its pieces.
TRange WholeRange(const std::vector<TParsedPiece>& pieces)
{
    TRange whole;
    for (const TParsedPiece& piece : pieces) {
        whole.Min = std::min(whole.Min, piece.Range.Min);
        whole.Max = std::max(whole.Max, piece.Range.Max);
    }
    return whole;
}

} // namespace

TResultWarnings RetimeFile(const TOptions& options)
{
    TWorkers workers(WorkerLimit(UsableCpuCount()));
    TTextForm form;
    std::vector<TParsedPiece> pieces = LoadPieces(workers, options, form);
    const std::int32_t first = ValueFromText(options.Format, options.First);
    const std::int32_t last = ValueFromText(options.Format, options.Last);

    // Every piece is converted with the range of the whole list. A zero width fails at the first record that is
    // mapped, which need not be in the first piece when kept lines come first, so it is met before anything is written.
    const TRange whole = WholeRange(pieces);
    for (const TParsedPiece& piece : pieces) {
        if (CheckMapping(piece.Subs, options.Format, whole, first, last))
            break;
    }

    TLineOutput output(options.Output, form.Encoding);
    TResultWarnings warnings(options.Format);
    TInOrder<TConvertedPiece> converting(workers, [&output, &warnings](const TConvertedPiece& piece) {
        warnings.Merge(piece.Warnings);
        if (output.AtLineBreak()) {
            output.AddText(piece.Alone.Text());
            return;
        }
        // The text so far ends inside a line, after a line that held NUL. The add-line rule looks only at the
        // last byte, so a pane holding one such byte takes the lines exactly as the whole pane would.
        TPaneText pane;
        pane.SetText("x");
        for (std::size_t i = 0; i < piece.Lines.Count(); ++i)
            pane.AddLine(piece.Lines.Line(i));
        output.AddText(std::string_view(pane.Text()).substr(1));
    });
    int firstLine = 1;
    for (TParsedPiece& piece : pieces) {
        // The mark goes back in front of the first line of the first piece.
        const bool mark = form.Mark && &piece == &pieces.front();
        const int lines = piece.Subs.Count();
        converting.Start([&piece, &options, first, last, whole, mark, firstLine] {
            TConvertedPiece converted{{}, {}, TResultWarnings(options.Format, firstLine)};
            // The tool reads no regional settings: the number text form always uses ".".
            ConvertSubs(piece.Subs, options.Format, whole, first, last, ".",
                        MarkFirstLine(mark, [&converted](std::string_view line) {
                            converted.Lines.Add(line);
                            converted.Alone.AddLine(line);
                        }),
                        &converted.Warnings);
            // Released here, on all cores, rather than one by one at the end.
            piece.Subs = TSubList();
            return converted;
        });
        firstLine += lines;
    }
    converting.Finish();
    output.Commit();
    return warnings;
}
