#include "files/PieceConversion.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "core/Conversion.h"
#include "core/Error.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "files/FileLines.h"
#include "files/Loading.h"
#include "files/OutputText.h"
#include "process/Workers.h"

// Every job goes the same way, whatever its lines come from: the pieces are read once on the workers for the range and
// the first failure, and once more, when the points of the whole job are known, for the output, which is formatted
// straight into a buffer of the piece's and handed to the sink, in order or at its offset. A piece's lines are seen
// only while it is read, so a file's text becomes no list of records; a job of one piece runs on the calling thread
// alone. The two kinds of lines, a file's text and a loaded list, each say how a piece is read; the rest is the
// job's, in Convert below.
//
// A piece of a file whose lines all end in CR LF, none holding another CR or a NUL, comes out as its own bytes with
// each re-timed line's head (its time codes or frame numbers) written anew. Its first reading keeps where those heads
// stand and the values they hold (TLineRecord), and the second writes the output from the bytes and these alone, in
// the file's own encoding: the stretches between the heads are the file's bytes as they are, UTF-16 included.

namespace {

/// A line of a piece whose output the job writes anew or warns about, as the first reading found it.
struct TLineRecord {
    std::int32_t Start;
    std::int32_t Stop;
    /// Where its bytes begin in the piece's bytes, as the file has them.
    std::uint32_t At;
    /// How many lines it comes after the line of the record before it, or after the piece's start, less one.
    std::uint16_t Step;
    /// How many of its bytes the new head takes the place of.
    std::uint8_t Head;
    /// A re-timed line's time codes read by their structure (0 to 2), or KeptTiming.
    std::uint8_t Kind;
};

/// The kind of a SubRip timing line that is kept as it is, its start being 0 or less.
constexpr std::uint8_t KeptTiming = 3;

/// Strings that one piece's work leaves for the next, so that their memory is in place already.
class TStringPool {
public:
    std::string Take()
    {
        std::lock_guard lock(FMutex);
        if (FFree.empty())
            return {};
        std::string taken = std::move(FFree.back());
        FFree.pop_back();
        return taken;
    }
    void Give(std::string&& text) noexcept
    {
        text.clear();
        try {
            std::lock_guard lock(FMutex);
            FFree.push_back(std::move(text));
        } catch (const std::bad_alloc&) {
            // The string goes with its memory.
        }
    }
    /// Lets every string go: memory ran out, and the work goes on with fewer at it.
    void Clear() noexcept
    {
        std::lock_guard lock(FMutex);
        std::vector<std::string>().swap(FFree);
    }

private:
    std::mutex FMutex;
    std::vector<std::string> FFree;
};

/// The buffers of one piece's work, taken from the pool and given back when the work is done.
class TTakenBuffers {
public:
    explicit TTakenBuffers(TStringPool& pool) : FPool(pool)
    {
        Buffers.Decoded = pool.Take();
        Buffers.Broken = pool.Take();
    }
    ~TTakenBuffers()
    {
        FPool.Give(std::move(Buffers.Decoded));
        FPool.Give(std::move(Buffers.Broken));
    }
    TTakenBuffers(const TTakenBuffers&) = delete;
    TTakenBuffers& operator=(const TTakenBuffers&) = delete;

    TPieceBuffers Buffers;

private:
    TStringPool& FPool;
};

/// Where a line stands in the bytes of its piece as the file has them, when its text is a stretch of them (or of
/// their UTF-8): the offset of its first byte and of the first byte of its kept text, after its head.
struct TBytesPlace {
    std::size_t At = 0;
    std::size_t TextAt = 0;
};

/// A line as the parser read it: its record, none for a kept line, what the record does not tell, and where it
/// stands when that is asked for.
struct TLineRead {
    const std::optional<TSub>& Record;
    std::string_view Line;
    /// How many of its time codes were read by their structure.
    int ByStructure = 0;
    /// Whether it is a SubRip timing line.
    bool Timing = false;
    std::optional<TBytesPlace> Place;
};

/// The lines of a file's text, in the pieces of TInputText, as the reading rules cut them.
class TTextLines {
public:
    TTextLines(const TInputText& input, const TConversionSetup& setup)
        : FInput(input), FSetup(setup), FHeld(input.Held())
    {
    }

    std::size_t Count() const noexcept { return FHeld ? FInput.Pieces().size() : FInput.Count(); }
    /// The piece's bytes as the file has them, when its output may be made of them.
    std::string_view Bytes(std::size_t piece) const noexcept
    {
        return FHeld ? std::string_view() : FInput.Bytes(piece);
    }
    /// Where they begin among the bytes of the file after its mark.
    std::size_t Offset(std::size_t piece) const noexcept { return FHeld ? 0 : FInput.Offset(piece); }
    /// The size in the file's encoding of the head that a re-timed SubRip line gets for new values of 0 to
    /// 99:59:59,999, "hh:mm:ss,mmm --> hh:mm:ss,mmm"; 0 for MicroDVD, whose heads have no one size.
    std::size_t PlainHeadBytes() const noexcept
    {
        return FSetup.Format == TFormat::SubRip ? (FInput.Form().Encoding == TTextEncoding::EightBit ? 29 : 58) : 0;
    }
    /// A guess of the bytes of the output text of the piece whose text is given, before any encoding: the text of a
    /// UTF-16 file takes about half its bytes.
    std::size_t OutputHint(std::size_t, const TTextPiece& text) const noexcept
    {
        return text.Text.size() + text.Text.size() / 8 + 64;
    }
    /// The piece's text; Whole only when it is made of Bytes.
    TTextPiece Text(std::size_t piece, TPieceBuffers& buffers) const
    {
        if (FHeld)
            return TTextPiece{FInput.Pieces()[piece], false, {}, false};
        return FInput.Prepare(piece, buffers);
    }
    /// Hands every line of the text to onLine(TLineRead), and gives whether the input ends in it (a Ctrl+Z that begins
    /// a SubRip line). With places, the place of a line that is a stretch of the bytes, and ends in CR LF, is told;
    /// else none is. A line the parser rejects fails.
    template <class TOnLine>
    bool ForEachLine(std::size_t piece, const TTextPiece& text, bool countStructure, bool places,
                     TOnLine&& onLine) const
    {
        const TTextEncoding encoding = FInput.Form().Encoding;
        // UTF-16: the units of the text before a line, counted from the last line counted.
        std::size_t counted = 0;
        std::size_t units = 0;
        const auto bytesAt = [&](std::size_t at) {
            if (encoding == TTextEncoding::EightBit)
                return at;
            units += Utf16UnitsOf(text.Text.substr(counted, at - counted));
            counted = at;
            return 2 * units;
        };
        bool first = piece == 0;
        const std::size_t end = ForEachFileLine(FSetup.Format, text.Text, [&](std::string_view line, TLinePlace at) {
            int byStructure = 0;
            bool timing = false;
            const std::optional<TSub> record = FileLineRecord(FSetup.Format, line, std::exchange(first, false),
                                                              countStructure ? &byStructure : nullptr, &timing);
            std::optional<TBytesPlace> place;
            // The line is its bytes when it is a view of them, and its break is CR LF; a record's text ends the line.
            const bool suffix = !record || record->Text.empty() ||
                                record->Text.data() + record->Text.size() == line.data() + line.size();
            if (places && suffix && line.data() == text.Text.data() + at.Start &&
                at.Next - at.Start == line.size() + 2 && text.Text[at.Next - 2] == '\r') {
                const std::size_t textAt = at.Start + line.size() - (record ? record->Text.size() : line.size());
                const std::size_t lineAt = bytesAt(at.Start);
                place = TBytesPlace{lineAt, bytesAt(textAt)};
            }
            onLine(TLineRead{record, line, byStructure, timing, place});
        });
        return end < text.Text.size();
    }
    /// How the piece ends the text.
    TPieceEnd End(const TTextPiece& text) const { return {text.Text.size(), text.EndsText, text.Fault}; }
    /// Which pieces are read, of those that were, and the fault that cut the text short.
    TTextEnd Settle(const std::vector<TPieceEnd>& ends) const
    {
        if (!FHeld)
            return FInput.Settle(ends);
        TTextEnd end{ends.size(), {}};
        try {
            FInput.ThrowFault();
        } catch (const TError& fault) {
            end.Fault = fault;
        }
        return end;
    }
    /// The bytes of a piece are done with for now.
    void Forget(std::size_t piece) const noexcept
    {
        if (!FHeld)
            FInput.Forget(piece);
    }
    void CheckUnchanged() const { FInput.CheckUnchanged(); }
    /// Each line noted its own time codes read by their structure.
    void NoteWhole(TResultWarnings&) const {}
    /// A file of another kind says what it looks like.
    [[noreturn]] void Fail(const TError& rejected) const
    {
        throw WithFormatHint(rejected, FSetup.Format, FInput.Head(), FSetup.Hint);
    }
    TTextEncoding Encoding() const noexcept { return FInput.Form().Encoding; }

private:
    const TInputText& FInput;
    const TConversionSetup& FSetup;
    bool FHeld;
};

/// The records of a loaded list, so many a piece. Their lines were read already: no piece fails.
class TListLines {
public:
    TListLines(const TSubList& subs, std::size_t pieceRecords)
        : FSubs(subs), FPieceRecords(std::max<std::size_t>(1, pieceRecords))
    {
    }

    std::size_t Count() const noexcept
    {
        return (static_cast<std::size_t>(FSubs.Count()) + FPieceRecords - 1) / FPieceRecords;
    }
    std::string_view Bytes(std::size_t) const noexcept { return {}; }
    std::size_t Offset(std::size_t) const noexcept { return 0; }
    std::size_t PlainHeadBytes() const noexcept { return 0; }
    std::size_t OutputHint(std::size_t, const TTextPiece&) const noexcept { return FPieceRecords * 48; }
    TTextPiece Text(std::size_t, TPieceBuffers&) const { return {}; }
    template <class TOnLine>
    bool ForEachLine(std::size_t piece, const TTextPiece&, bool, bool, TOnLine&& onLine) const
    {
        const std::size_t end = std::min(static_cast<std::size_t>(FSubs.Count()), (piece + 1) * FPieceRecords);
        for (std::size_t i = piece * FPieceRecords; i < end; ++i) {
            const TSub& sub = FSubs.Items(static_cast<int>(i));
            const std::optional<TSub> record = FSubs.IsKept(static_cast<int>(i)) ? std::nullopt
                                                                                 : std::optional<TSub>(sub);
            onLine(TLineRead{record, sub.Text, 0, false, {}});
        }
        return false;
    }
    TPieceEnd End(const TTextPiece&) const { return {}; }
    TTextEnd Settle(const std::vector<TPieceEnd>& ends) const { return {ends.size(), {}}; }
    void Forget(std::size_t) const noexcept {}
    void CheckUnchanged() const {}
    /// The list counted the time codes read by their structure as it was loaded.
    void NoteWhole(TResultWarnings& warnings) const { warnings.NoteReadByStructure(FSubs); }
    [[noreturn]] void Fail(const TError& rejected) const { throw rejected; }
    TTextEncoding Encoding() const noexcept { return TTextEncoding::EightBit; }

private:
    const TSubList& FSubs;
    std::size_t FPieceRecords;
};

/// What the first reading of a piece finds: no list of records, only the starts that make the range, the first
/// failure, and where the output's lines stand.
struct TPieceFacts {
    /// The lines read, up to where they stopped.
    std::uint64_t Lines = 0;
    /// Whether the input ends in the piece.
    bool Ended = false;
    /// How the piece ends the text.
    TPieceEnd End;
    /// The range of the piece, its records counted from the piece's first line, and the start it maps first.
    TRangeFound Found;
    /// The first line the parser rejected, with its index in the piece; its number in the file is set once the
    /// pieces before are counted.
    std::optional<TError> Failure;
    std::uint64_t FailedIndex = 0;
    /// Whether the output of the piece ends where a line starts (AtOutputTextLineStart), when the output before it
    /// ends inside a line [0] and where a line starts [1].
    bool EndsAtLineStart[2] = {false, true};
    /// Whether the output of the piece, when the output before it ends where a line starts, is made of its bytes and
    /// Records alone.
    bool Direct = false;
    std::vector<TLineRecord> Records;
    /// Whether the piece is Direct and each of its re-timed lines has a head of PlainHeadBytes: its output is then
    /// its bytes with new heads written over the old, as long as every new value is one of 0 to 99:59:59,999.
    bool SameSize = false;
    /// Whether its bytes were put in the result early (TResultSink::PutEarly), where they stand in the file.
    bool PutEarly = false;
    /// The lowest and the highest value of its re-timed records, starts and ends.
    std::int32_t Lowest = std::numeric_limits<std::int32_t>::max();
    std::int32_t Highest = std::numeric_limits<std::int32_t>::min();
    /// Whether the first line of the job, in this piece, is a frame-rate header.
    bool FrameRateHeader = false;
};

/// The output of a line holds NUL there, and loses what follows (AppendOutputTextLine).
std::size_t NulOf(std::string_view text)
{
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()) : std::string_view::npos;
}

template <class TLines>
TPieceFacts ReadPiece(const TLines& lines, TFormat format, std::size_t piece, bool direct, TStringPool& pool)
{
    TPieceFacts facts;
    TTakenBuffers taken(pool);
    const TTextPiece text = lines.Text(piece, taken.Buffers);
    facts.End = lines.End(text);
    // A piece of a file of at most 4 GiB of bytes, whose text is those bytes whole, and holds no NUL.
    const std::string_view bytes = lines.Bytes(piece);
    const bool mayHoldNul = text.Text.empty() || NulOf(text.Text) != std::string_view::npos;
    direct = direct && text.Whole && !mayHoldNul && !bytes.empty() &&
             bytes.size() <= std::numeric_limits<std::uint32_t>::max();
    if (direct)
        facts.Records.reserve(bytes.size() / 64);
    // Records take at most half as much memory as the bytes they stand for; a piece of lines that short is read again.
    const std::size_t mostRecords = bytes.size() / 2 / sizeof(TLineRecord);
    const std::size_t plainHead = lines.PlainHeadBytes();
    bool sameSize = plainHead > 0;
    bool anyEmpty = false;
    try {
        std::int64_t recorded = -1;
        facts.Ended = lines.ForEachLine(piece, text, true, direct, [&](const TLineRead& read) {
            const std::optional<TSub>& record = read.Record;
            const std::string_view line = read.Line;
            const std::optional<TBytesPlace>& place = read.Place;
            const auto index = static_cast<std::int64_t>(facts.Lines);
            const bool retimed = record && IsRetimed(*record, false, format);
            if (record)
                WidenRangeFound(facts.Found, *record, format, index);
            if (index == 0 && piece == 0 && !record && format == TFormat::MicroDvd && IsFrameRateHeader(line))
                facts.FrameRateHeader = true;
            // What the output text rule makes of the line: after a line cut at a NUL, the next starts a line only
            // when it is empty or cut at its first byte.
            if (mayHoldNul) {
                const std::size_t nul = NulOf(retimed ? record->Text : line);
                const bool empty = !retimed && line.empty();
                for (bool& atStart : facts.EndsAtLineStart)
                    atStart = nul != std::string_view::npos ? (retimed ? false : nul == 0) : atStart || empty;
            } else {
                anyEmpty = anyEmpty || (!retimed && line.empty());
            }
            // A timing line kept as it is is told of, and every re-timed line gets a record.
            const bool recordIt = retimed || (record && read.Timing);
            if (direct && recordIt) {
                if (!place || facts.Records.size() >= mostRecords || place->TextAt - place->At > UINT8_MAX ||
                    index - recorded > UINT16_MAX + 1) {
                    direct = false;
                    std::vector<TLineRecord>().swap(facts.Records);
                } else {
                    if (retimed) {
                        sameSize = sameSize && place->TextAt - place->At == plainHead;
                        facts.Lowest = std::min({facts.Lowest, record->Start, record->Stop});
                        facts.Highest = std::max({facts.Highest, record->Start, record->Stop});
                    }
                    facts.Records.push_back({record->Start, record->Stop, static_cast<std::uint32_t>(place->At),
                                             static_cast<std::uint16_t>(index - recorded - 1),
                                             static_cast<std::uint8_t>(place->TextAt - place->At),
                                             retimed ? static_cast<std::uint8_t>(read.ByStructure) : KeptTiming});
                    recorded = index;
                }
            } else if (direct && !place) {
                direct = false;
                std::vector<TLineRecord>().swap(facts.Records);
            }
            ++facts.Lines;
        });
    } catch (const TError& rejected) {
        facts.Failure = rejected;
        facts.FailedIndex = facts.Lines;
        direct = false;
    }
    if (!mayHoldNul)
        facts.EndsAtLineStart[0] = anyEmpty;
    facts.Direct = direct && !facts.Ended;
    facts.SameSize = facts.Direct && sameSize;
    if (!facts.Direct)
        std::vector<TLineRecord>().swap(facts.Records);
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
    /// The size of its bytes, which stays when they have gone to the sink.
    std::uint64_t Size = 0;
    /// Whether it is in its place already (TResultSink::Put).
    bool Put = false;
    TResultWarnings Warnings;
    std::vector<std::int64_t> PointLines;
    std::optional<THeaderChange> Header;
};

/// Notes in converted.PointLines that the record at index, which is re-timed, starts at a point's Old, if it does.
void NotePointLine(TConvertedPiece& converted, std::span<const TSyncPoint> points, std::int32_t start,
                   std::int64_t index)
{
    const auto at = std::lower_bound(points.begin(), points.end(), start,
                                     [](TSyncPoint point, std::int32_t v) { return point.Old < v; });
    if (at != points.end() && at->Old == start && converted.PointLines[at - points.begin()] < 0)
        converted.PointLines[at - points.begin()] = index;
}

/// The head of a re-timed line appended to out in the encoding of the output.
void AppendHead(std::string& out, std::string_view head, TTextEncoding encoding)
{
    if (encoding == TTextEncoding::EightBit) {
        out += head;
        return;
    }
    if (std::any_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        AppendUtf16OfUtf8(head, encoding, out);
        return;
    }
    // Digits and signs, one unit each.
    const std::size_t used = out.size();
    out.resize(used + 2 * head.size());
    char* at = out.data() + used;
    const bool big = encoding == TTextEncoding::Utf16Be;
    for (const char c : head) {
        at[big ? 1 : 0] = c;
        at[big ? 0 : 1] = '\0';
        at += 2;
    }
}

/// Goes through the records of a Direct piece: notes each line's warnings and whether it starts at a point, and
/// hands each re-timed line's new head, made as 8-bit text, to onHead(record, head). converted has its warnings and
/// point lines made ready.
template <class TOnHead>
void ForEachNewHead(const TJob& job, const TPieceFacts& facts, TConvertedPiece& converted, TOnHead&& onHead)
{
    const std::span<const TSyncPoint> points = job.Retimer.Points();
    std::string head;
    TSyncCursor cursor(job.Retimer);
    std::int64_t index = -1;
    for (const TLineRecord& record : facts.Records) {
        index += record.Step + 1;
        if (record.Kind == KeptTiming) {
            converted.Warnings.Note(index, TSub{record.Start, record.Stop, "-->"}, 0, 0);
            continue;
        }
        if (record.Kind > 0)
            converted.Warnings.NoteReadByStructure(index, record.Kind);
        if (!converted.PointLines.empty())
            NotePointLine(converted, points, record.Start, index);
        head.clear();
        AppendOutputLine(head, TSub{record.Start, record.Stop, {}}, false, job.Setup.Format, cursor,
                         job.Setup.DecimalSeparator, &converted.Warnings, static_cast<std::uint64_t>(index));
        onHead(record, head);
    }
}

/// A piece converted, its output still to be made.
TConvertedPiece StartPiece(const TJob& job, const TPieceFacts& facts, std::uint64_t firstLine)
{
    TConvertedPiece converted{{}, 0, false, TResultWarnings(job.Setup.Format, static_cast<std::int64_t>(firstLine)),
                              {}, {}};
    converted.Piece.Lines = static_cast<std::int64_t>(facts.Lines);
    if (job.Setup.LocatePoints)
        converted.PointLines.assign(job.Retimer.Points().size(), -1);
    return converted;
}

/// The piece's output made from its bytes and the records of its first reading: its stretches as they are, each
/// re-timed line's head written anew. The output before it ends where a line starts, and so does its own.
TConvertedPiece DirectPiece(std::string_view bytes, const TJob& job, const TPieceFacts& facts, std::uint64_t firstLine,
                            TStringPool& pool)
{
    TConvertedPiece converted = StartPiece(job, facts, firstLine);
    std::string out = job.Encoding ? pool.Take() : std::string();
    if (job.Encoding)
        out.reserve(bytes.size() + bytes.size() / 8 + 64);
    std::size_t from = 0;
    ForEachNewHead(job, facts, converted, [&](const TLineRecord& record, std::string_view head) {
        if (!job.Encoding)
            return;
        out.append(bytes.substr(from, record.At - from));
        AppendHead(out, head, *job.Encoding);
        from = record.At + record.Head;
    });
    if (job.Encoding)
        out.append(bytes.substr(from));
    converted.Piece.Bytes = std::move(out);
    converted.Size = converted.Piece.Bytes.size();
    return converted;
}

/// The piece's output written in place, over its bytes put there early: each re-timed line's new head over the old
/// one, which has the same size. Gives whether every new head had that size; where one has not, the piece's output
/// is not its bytes so changed, and it is no more written from there on.
bool WriteHeadsInPlace(char* place, TTextEncoding encoding, std::size_t plainHead, const TJob& job,
                       const TPieceFacts& facts, TConvertedPiece& converted)
{
    bool same = true;
    const bool big = encoding == TTextEncoding::Utf16Be;
    ForEachNewHead(job, facts, converted, [&](const TLineRecord& record, std::string_view head) {
        same = same && head.size() * (encoding == TTextEncoding::EightBit ? 1 : 2) == plainHead;
        if (!same)
            return;
        char* at = place + record.At;
        if (encoding == TTextEncoding::EightBit) {
            std::memcpy(at, head.data(), head.size());
            return;
        }
        // A plain head is digits and signs, one unit each.
        for (const char c : head) {
            at[big ? 1 : 0] = c;
            at[big ? 0 : 1] = '\0';
            at += 2;
        }
    });
    return same;
}

/// The piece read again and converted, each line's output made from its record as soon as the line is read.
/// atLineStart is what the output so far gives AtOutputTextLineStart, the one thing the output text rule looks at.
template <class TLines>
TConvertedPiece ConvertPiece(const TLines& lines, const TJob& job, std::size_t piece, std::uint64_t firstLine,
                             bool atLineStart, const TPieceFacts& facts, TStringPool& pool)
{
    const TFormat format = job.Setup.Format;
    // A frame-rate header that a change of rate names anew is no stretch of the bytes.
    if (facts.Direct && atLineStart && (!job.Encoding || *job.Encoding == lines.Encoding()) &&
        !(facts.FrameRateHeader && job.Setup.FrameRates))
        return DirectPiece(lines.Bytes(piece), job, facts, firstLine, pool);

    TConvertedPiece converted{{}, 0, false, TResultWarnings(format, static_cast<std::int64_t>(firstLine)), {}, {}};
    converted.Piece.AtLineStart = atLineStart;
    if (job.Setup.LocatePoints)
        converted.PointLines.assign(job.Retimer.Points().size(), -1);
    const std::span<const TSyncPoint> points = job.Retimer.Points();
    TTakenBuffers taken(pool);
    const TTextPiece prepared = lines.Text(piece, taken.Buffers);
    std::string text = pool.Take();
    if (job.Encoding)
        text.reserve(lines.OutputHint(piece, prepared));
    // Output lines are made of the input's bytes and of digits, so a piece without NUL gives lines without one.
    const bool mayHoldNul = job.Encoding && (prepared.Text.empty() || NulOf(prepared.Text) != std::string_view::npos);
    TSyncCursor cursor(job.Retimer);
    std::int64_t index = 0;
    lines.ForEachLine(piece, prepared, true, false, [&](const TLineRead& read) {
        const std::optional<TSub>& record = read.Record;
        const std::string_view line = read.Line;
        if (read.ByStructure > 0)
            converted.Warnings.NoteReadByStructure(index, read.ByStructure);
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
        if (!converted.PointLines.empty() && record && IsRetimed(*record, false, format))
            NotePointLine(converted, points, record->Start, index);
        if (!job.Encoding) {
            // Only the warnings count: each line is made and dropped.
            text.clear();
            AppendOutputLine(text, sub, !record, format, cursor, job.Setup.DecimalSeparator, &converted.Warnings,
                             static_cast<std::uint64_t>(index));
        } else {
            const bool atStart = text.empty() ? converted.Piece.AtLineStart : AtOutputTextLineStart(text);
            AppendOutputTextLine(
                text, atStart,
                [&](std::string& out) {
                    AppendOutputLine(out, sub, !record, format, cursor, job.Setup.DecimalSeparator, &converted.Warnings,
                                     static_cast<std::uint64_t>(index));
                },
                mayHoldNul);
        }
        ++index;
    });
    converted.Piece.Lines = index;
    if (!job.Encoding) {
        pool.Give(std::move(text));
        return converted;
    }
    if (!text.empty())
        converted.Piece.AtLineStart = AtOutputTextLineStart(text);
    // The text of decoded UTF-16 and of digits is UTF-8, encoded back here on the piece's own thread.
    if (*job.Encoding == TTextEncoding::EightBit) {
        converted.Piece.Bytes = std::move(text);
    } else {
        converted.Piece.Bytes = pool.Take();
        AppendUtf16OfUtf8(text, *job.Encoding, converted.Piece.Bytes);
        pool.Give(std::move(text));
    }
    converted.Size = converted.Piece.Bytes.size();
    return converted;
}

/// The offsets of the pieces in the result, each known once every piece before it is sized. Nothing waits for one:
/// a piece whose offset is not known yet when it is made is put by the hand-on in order instead.
class TOffsets {
public:
    explicit TOffsets(std::size_t count) : FSizes(count, Unknown), FOffsets(count + 1, 0) {}

    /// Notes the size of a piece, which a piece made again has again, and gives its offset when every piece before
    /// it is sized.
    std::optional<std::uint64_t> Size(std::size_t piece, std::uint64_t size)
    {
        std::lock_guard lock(FMutex);
        FSizes[piece] = size;
        for (; FKnown < FSizes.size() && FSizes[FKnown] != Unknown; ++FKnown)
            FOffsets[FKnown + 1] = FOffsets[FKnown] + FSizes[FKnown];
        return piece <= FKnown ? std::optional(FOffsets[piece]) : std::nullopt;
    }

private:
    static constexpr std::uint64_t Unknown = UINT64_MAX;
    std::mutex FMutex;
    std::vector<std::uint64_t> FSizes;
    std::vector<std::uint64_t> FOffsets;
    // The offsets known: of the pieces up to this one.
    std::size_t FKnown = 0;
};

/// Whether every value from lowest to highest has a new value of 0 to 99:59:59,999, whose time code has one size:
/// the new values of both ends do, and those of the points between, for the rule is a straight line between points.
bool AllNewValuesPlain(const TSyncRetimer& retimer, std::int32_t lowest, std::int32_t highest)
{
    if (lowest > highest)
        return true;
    if (!IsPlainTime(retimer.NewValueOf(lowest)) || !IsPlainTime(retimer.NewValueOf(highest)))
        return false;
    return std::all_of(retimer.Points().begin(), retimer.Points().end(), [&](TSyncPoint point) {
        return point.Old <= lowest || point.Old >= highest || IsPlainTime(point.New);
    });
}

template <class TLines>
TConverted Convert(const TLines& lines, const TConversionSetup& setup, const TValuesOfJob& valuesOf, TWorkers& workers,
                   TResultSink& sink)
{
    const TFormat format = setup.Format;
    TStringPool pool;
    // The records of the first reading serve the second when the output is the file's own bytes, or none at all.
    const bool direct = !sink.Encoding() || *sink.Encoding() == lines.Encoding();
    const bool early = sink.Encoding() && direct && lines.PlainHeadBytes() > 0;
    std::vector<TPieceFacts> facts;
    {
        TInOrder<TPieceFacts> reading(workers, [&facts](TPieceFacts& piece) { facts.push_back(std::move(piece)); });
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            reading.Start([&lines, &pool, &sink, format, direct, early, i] {
                try {
                    TPieceFacts read = ReadPiece(lines, format, i, direct, pool);
                    // Its bytes may already be its output, but for the heads: they go to their place at once.
                    if (early && read.SameSize)
                        read.PutEarly = sink.PutEarly(lines.Offset(i), lines.Bytes(i));
                    lines.Forget(i);
                    return read;
                } catch (const std::bad_alloc&) {
                    pool.Clear();
                    throw;
                }
            });
        }
        reading.Finish();
    }
    // The range comes from this reading and the lines from the next: both must see the same file, and a line that
    // another program changed meanwhile is no fault of the file.
    lines.CheckUnchanged();
    std::vector<TPieceEnd> ends;
    ends.reserve(facts.size());
    for (TPieceFacts& piece : facts)
        ends.push_back(std::move(piece.End));
    const TTextEnd textEnd = lines.Settle(ends);
    // In order: the first rejected line is the failure, and the input may end inside a piece. Each piece's output
    // starts where the one before left it.
    std::vector<std::uint64_t> firstLines;
    std::vector<char> startsLine;
    std::uint64_t line = 1;
    bool atLineStart = true;
    for (std::size_t i = 0; i < textEnd.Pieces; ++i) {
        if (facts[i].Failure) {
            TError failure = *facts[i].Failure;
            failure.SetLine(line + facts[i].FailedIndex);
            lines.Fail(failure);
        }
        firstLines.push_back(line);
        startsLine.push_back(atLineStart);
        line += facts[i].Lines;
        atLineStart = facts[i].EndsAtLineStart[atLineStart];
        if (facts[i].Ended)
            break;
    }
    if (textEnd.Fault)
        throw *textEnd.Fault;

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

    const bool atOffsets = job.Encoding && sink.Start();
    // The first pieces put early whose output is their bytes with new heads written over the old: every new value
    // has a head of one size.
    std::size_t inPlace = 0;
    if (atOffsets && lines.PlainHeadBytes() > 0) {
        std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
        std::int32_t highest = std::numeric_limits<std::int32_t>::min();
        for (; inPlace < firstLines.size() && facts[inPlace].PutEarly; ++inPlace) {
            lowest = std::min(lowest, facts[inPlace].Lowest);
            highest = std::max(highest, facts[inPlace].Highest);
        }
        if (inPlace > 0 && !AllNewValuesPlain(job.Retimer, lowest, highest))
            inPlace = 0;
    }
    std::optional<TWritableResult> writable;
    if (inPlace > 0) {
        writable = sink.Writable(lines.Offset(inPlace - 1) + lines.Bytes(inPlace - 1).size());
        if (!writable)
            inPlace = 0;
    }

    // The second reading, which gives whether every piece it meant to write in place was.
    const TConverted before = result;
    std::uint64_t offset = 0;
    const auto secondReading = [&](std::size_t inPlacePieces) {
        TOffsets offsets(firstLines.size());
        std::atomic<bool> allInPlace{true};
        std::size_t added = 0;
        offset = 0;
        // A piece counts as added only once it is, for memory that runs out meanwhile makes it be handed on again:
        // whatever may fail so comes before the piece is added (Add itself fails before it takes a byte), and
        // nothing after it. A piece put at its offset is put again at the same offset.
        TInOrder<TConvertedPiece> converting(workers, [&](TConvertedPiece& converted) {
            const std::size_t i = added;
            TResultWarnings warnings = result.Warnings;
            warnings.Merge(converted.Warnings);
            std::vector<std::int64_t> pointLines = result.PointLines;
            for (std::size_t k = 0; k < pointLines.size(); ++k) {
                if (pointLines[k] < 0 && converted.PointLines[k] >= 0)
                    pointLines[k] = static_cast<std::int64_t>(firstLines[i]) - 1 + converted.PointLines[k];
            }
            std::optional<THeaderChange> header = i == 0 ? converted.Header : result.Header;
            if (!converted.Put) {
                // Bytes that a file cut short lost were read as zeros; nothing made of them is given on.
                lines.CheckUnchanged();
                converted.Piece.Index = i;
                converted.Piece.Offset = offset;
                if (atOffsets)
                    sink.Put(converted.Piece);
                else
                    sink.Add(converted.Piece);
                pool.Give(std::move(converted.Piece.Bytes));
            }
            offset += converted.Size;
            result.Warnings = std::move(warnings);
            result.PointLines = std::move(pointLines);
            result.Header = std::move(header);
            ++added;
        });
        for (std::size_t i = 0; i < firstLines.size(); ++i) {
            converting.Start([&, i] {
                try {
                    if (i < inPlacePieces) {
                        // The piece's bytes are in place: only its heads are written, and nothing is read again.
                        TConvertedPiece converted = StartPiece(job, facts[i], firstLines[i]);
                        const std::size_t at = writable->First + lines.Offset(i);
                        if (!WriteHeadsInPlace(writable->Mapping.Data() + at, lines.Encoding(), lines.PlainHeadBytes(),
                                               job, facts[i], converted))
                            allInPlace = false;
                        writable->Mapping.Forget(at, at + lines.Bytes(i).size());
                        converted.Size = lines.Bytes(i).size();
                        converted.Put = true;
                        offsets.Size(i, converted.Size);
                        return converted;
                    }
                    TConvertedPiece converted =
                        ConvertPiece(lines, job, i, firstLines[i], startsLine[i], facts[i], pool);
                    lines.Forget(i);
                    // The piece goes to its place at once when the pieces before it are sized.
                    if (atOffsets) {
                        if (const std::optional<std::uint64_t> at = offsets.Size(i, converted.Size)) {
                            converted.Piece.Index = i;
                            converted.Piece.Offset = *at;
                            lines.CheckUnchanged();
                            sink.Put(converted.Piece);
                            pool.Give(std::move(converted.Piece.Bytes));
                            converted.Put = true;
                        }
                    }
                    return converted;
                } catch (const std::bad_alloc&) {
                    pool.Clear();
                    throw;
                }
            });
        }
        converting.Finish();
        return allInPlace.load();
    };
    try {
        // A new value that has a head of another size after all makes the output no longer the bytes so changed:
        // every piece is then made again and written where it goes.
        if (!secondReading(inPlace)) {
            result = before;
            writable.reset();
            secondReading(0);
        }
        writable.reset();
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
    sink.Finish(offset);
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
    return Convert(
        TListLines(subs, pieceRecords), setup, [&values] { return values; }, workers, sink);
}
