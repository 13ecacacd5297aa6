// One conversion over pieces for every job: the batch tool's run and its dry run over the text of a file, and the
// window's Convert over its loaded list, with the result going to a file, a pane or nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/FrameRate.h"
#include "core/ResultWarnings.h"
#include "core/Retime.h"
#include "core/SubList.h"
#include "core/SyncPoints.h"
#include "files/FormatHint.h"
#include "files/InputText.h"
#include "files/MappedFile.h"
#include "files/Utf16.h"

class TWorkers;

/// A piece of a result as the conversion hands it on: the pieces come in order, each with its place in the result.
struct TResultPiece {
    /// Its place among the pieces, from 0.
    std::size_t Index = 0;
    /// How many bytes of the result come before it, a mark not counted.
    std::uint64_t Offset = 0;
    /// Its bytes in the encoding the sink asked for; none when it asked for none.
    std::string Bytes;
    /// Whether the result then ends where a new line starts (AtOutputTextLineStart).
    bool AtLineStart = true;
    /// How many lines of the job it holds.
    std::int64_t Lines = 0;
};

/// The first bytes of a result in a mapping of its file, from the mapping's byte First on.
struct TWritableResult {
    TWritableMapping Mapping;
    std::size_t First = 0;
};

/// Where a conversion's result goes: a file or standard output, a pane, or nowhere. Each piece comes with its
/// offset, so that a writer that puts pieces at their offsets can take the place of one that appends them.
class TResultSink {
public:
    virtual ~TResultSink() = default;
    /// The encoding the bytes are wanted in: the file's own for a file; EightBit, the text as read (UTF-8 for a
    /// UTF-16 file), for a pane; none when no bytes are wanted, only the warnings.
    virtual std::optional<TTextEncoding> Encoding() const = 0;
    /// Called once before the first piece, when every line has been read and the values hold: a file is made here.
    /// Gives whether the pieces are to be put at their offsets (Put), from any thread and in any order, rather than
    /// added in order (Add).
    virtual bool Start() { return false; }
    /// Takes the next piece. A failure, a failed allocation among them, comes before it takes a byte, so that the same
    /// piece may be given again; once it cannot fail any more it may move the bytes away.
    virtual void Add(TResultPiece&) {}
    /// After Start gave true: puts the piece's bytes at its offset, on the thread that made it. The same piece may
    /// be put again, at the same offset.
    virtual void Put(const TResultPiece&) {}
    /// Before Start, while the lines are read: puts bytes at offset of the result, which may be its final bytes there
    /// or not: every byte of the result is put again later unless it was. Gives false when the sink takes no bytes
    /// so early, or could not take these; any thread may call it.
    virtual bool PutEarly(std::uint64_t /*offset*/, std::string_view /*bytes*/) { return false; }
    /// After Start gave true: a mapping of the first size bytes of the result, put early already, to write the rest
    /// of them in place; nothing when the sink has none.
    virtual std::optional<TWritableResult> Writable(std::size_t /*size*/) { return std::nullopt; }
    /// Called once every piece is in and the job's last check has passed, with the size of the result: a file then
    /// replaces its target.
    virtual void Finish(std::uint64_t /*size*/) {}
};

/// The result as text appended to a string, as a pane holds it; onPiece, when given, is told how many lines each
/// piece brought.
class TTextSink final : public TResultSink {
public:
    explicit TTextSink(std::string& text, std::function<void(std::int64_t lines)> onPiece = {})
        : FText(text), FOnPiece(std::move(onPiece))
    {
    }
    std::optional<TTextEncoding> Encoding() const override { return TTextEncoding::EightBit; }
    void Add(TResultPiece& piece) override;

private:
    std::string& FText;
    std::function<void(std::int64_t)> FOnPiece;
};

/// What a conversion needs besides its lines and values.
struct TConversionSetup {
    TFormat Format = TFormat::MicroDvd;
    /// The separator of the number text form's exponent form; the batch tool reads no regional settings.
    std::string DecimalSeparator = ".";
    /// A change of frame rate, which a MicroDVD frame-rate header then states (ChangeHeaderRate).
    std::optional<TRateChange> FrameRates;
    /// Whether the result tells the first line that starts at each point's Old (TConverted::PointLines).
    bool LocatePoints = false;
    /// Whose words the hint of a file of another kind takes.
    THintFor Hint = THintFor::BatchTool;
};

/// A frame-rate header as it was, and what a change of frame rate made of it.
struct THeaderChange {
    std::string Was;
    THeaderRate Now;
};

/// What a conversion found and did, besides the bytes it gave the sink.
struct TConverted {
    TResultWarnings Warnings{TFormat::MicroDvd};
    /// Their sentences (TResultWarnings::Texts), made before the sink's Finish, so that nothing needs memory to tell
    /// them once a file is in place.
    std::vector<std::string> Texts;
    /// The range of the whole job, its records counted from its first line, at 0.
    TRangeFound Found;
    /// The lines read.
    std::int64_t Lines = 0;
    /// The values the job re-timed by, and the points they mean (SyncPointsOf), sorted by Old.
    TRetimeValues Values;
    std::vector<TSyncPoint> Points;
    /// With LocatePoints, for each point the index of the first line whose subtitle starts at its Old, or -1.
    std::vector<std::int64_t> PointLines;
    /// What a change of frame rate did to the frame-rate header, when the file has one.
    std::optional<THeaderChange> Header;
};

/// The values of a job, asked for once its lines are read; they may fail as a typed value does.
using TValuesOfJob = std::function<TRetimeValues()>;

/// Converts the text of a file, read in pieces on the workers: first for the reference range and the first line the
/// parser rejects, then, once the points of the whole file are known, for the output, each piece's made into a buffer
/// that the next piece takes again and handed to the sink, in file order or at its offset. The first reading keeps,
/// of a piece whose lines end as the output ends them, where its re-timed lines stand and their values, so that its
/// output is made of its own bytes and the new values without reading a line again; the rest are read again. No
/// list of records is made, and a text that is not held is made piece by piece, so memory stays near the size of the
/// text however many lines it has.
/// Fails, before the sink has a byte, at the first rejected line (with its number, and the hint of a file of another
/// kind), with the fault that cut the text short, as values fails, or on a zero width; and with ChangedWhileRead when
/// the file changes while it is read, whenever that is seen. Only then does the sink miss its Finish.
TConverted ConvertText(const TInputText& input, const TConversionSetup& setup, const TValuesOfJob& values,
                       TWorkers& workers, TResultSink& sink);

/// ConvertText of a loaded list, pieceRecords records a piece: the window's Convert. Fails only on a zero width.
TConverted ConvertList(const TSubList& subs, const TConversionSetup& setup, const TRetimeValues& values,
                       TWorkers& workers, TResultSink& sink, std::size_t pieceRecords = 16384);
