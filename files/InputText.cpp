#include "files/InputText.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <new>

#include "files/FormatHint.h"
#include "files/LineBreaks.h"
#include "process/Workers.h"

namespace {

/// Where the pieces of bytes begin and end: a piece ends after the first LF that begins at least pieceBytes after
/// its start, a UTF-16 LF unit in UTF-16 text, or at the end.
std::vector<std::pair<std::size_t, std::size_t>> CutPieces(std::string_view bytes, std::size_t pieceBytes,
                                                           TTextEncoding encoding)
{
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    for (std::size_t begin = 0; begin < bytes.size();) {
        std::size_t end = bytes.size();
        for (std::size_t from = bytes.size() - begin > pieceBytes ? begin + pieceBytes : bytes.size();
             from < bytes.size();) {
            const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
            if (!found)
                break;
            const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
            if (encoding == TTextEncoding::EightBit) {
                end = lf + 1;
                break;
            }
            // A unit of UTF-16 begins at an even offset: 0A 00 in little-endian order, 00 0A in big-endian order.
            if (encoding == TTextEncoding::Utf16Le && lf % 2 == 0 && lf + 1 < bytes.size() && bytes[lf + 1] == 0) {
                end = lf + 2;
                break;
            }
            if (encoding == TTextEncoding::Utf16Be && lf % 2 == 1 && bytes[lf - 1] == 0) {
                end = lf + 1;
                break;
            }
            from = lf + 1;
        }
        pieces.emplace_back(begin, end);
        begin = end;
    }
    return pieces;
}

/// Runs work(i) for every i below count, on the workers when there are any, and waits for all of them. Work that
/// memory ran out for while the others were at work, or while it was being handed to them, is done afterwards, one
/// at a time on the caller, once the threads, and their stacks, are gone; the job goes on without them. Nothing
/// leaves before every piece of work handed out has ended, since the work uses what the caller holds.
template <class TWork>
void ForEachIndex(TWorkers* workers, std::size_t count, TWork&& work)
{
    std::vector<std::future<void>> done;
    if (workers && count >= 2) {
        try {
            done.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                done.push_back(workers->Run([&work, i] { work(i); }));
        } catch (const std::bad_alloc&) {
            // What was not handed out is done on the caller below.
        }
    }
    for (std::future<void>& one : done)
        one.wait();
    std::vector<std::size_t> again;
    for (std::size_t i = 0; i < done.size(); ++i) {
        try {
            done[i].get();
        } catch (const std::bad_alloc&) {
            again.push_back(i);
        }
    }
    if (workers && (!again.empty() || done.size() < count))
        workers->Shrink(0);
    for (const std::size_t i : again)
        work(i);
    for (std::size_t i = done.size(); i < count; ++i)
        work(i);
}

/// Whether every CR of the text comes right before a LF and every LF right after a CR: "a\r\nb\r\n" -> true,
/// "a\r\n\n" -> false. One pass without branches, which the compiler vectorises, where finding each break takes
/// two searches a line.
bool AllBreaksCrLf(std::string_view text)
{
    if (text.empty())
        return true;
    if (text.front() == '\n' || text.back() == '\r')
        return false;
    const char* at = text.data();
    unsigned char odd = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        odd |= static_cast<unsigned char>((at[i] == '\r') != (at[i + 1] == '\n'));
    return odd == 0;
}

/// How many line breaks of the text are a LF or a lone CR, each one byte shorter than the CR LF it becomes.
std::size_t ShortBreaks(std::string_view text)
{
    if (AllBreaksCrLf(text))
        return 0;
    std::size_t count = 0;
    TLineBreaks breaks(text);
    for (TLineEnd end = breaks.After(0); end.End != std::string_view::npos; end = breaks.After(end.Next))
        count += end.Next - end.End == 1;
    return count;
}

/// The bytes with every line break made CR LF, in text, made exactly size bytes long.
void WithCrLfBreaks(std::string_view bytes, std::size_t size, std::string& text)
{
    text.clear();
    text.reserve(size);
    TLineBreaks breaks(bytes);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const TLineEnd end = breaks.After(start);
        text.append(bytes.substr(start, end.End - start));
        if (end.End == std::string_view::npos)
            break;
        text.append("\r\n");
        start = end.Next;
    }
}

/// The piece up to and with its last LF: the line that a fault stands in is never read.
std::string_view BeforeLastLf(std::string_view piece)
{
    const std::size_t lf = piece.rfind('\n');
    return piece.substr(0, lf == std::string_view::npos ? 0 : lf + 1);
}

} // namespace

std::string NormalizeSubText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    WithCrLfBreaks(bytes, bytes.size() + ShortBreaks(bytes), text);
    return text;
}

TInputText::TInputText(const std::string& fileName, TFormat format, const TReading& reading)
    : FFormat(format),
      FMaxText(reading.MaxText),
      FBytes(fileName, format, reading.Map, reading.MaxText, reading.HoldText)
{
    const std::string_view bytes = FBytes.Bytes();
    FForm.Encoding = DetectEncoding(bytes.substr(0, 4));
    // The mark is set aside before the first line is read, and the result gets it back.
    FMarkSize = FForm.Encoding == TTextEncoding::EightBit
                    ? (bytes.starts_with(Utf8Mark) ? Utf8Mark.size() : 0)
                    : (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ? 2 : 0);
    FForm.Mark = FMarkSize > 0;
    FFault = FBytes.ReadFault();
    FReadFault = FFault.has_value();
    FBody = bytes.substr(FMarkSize);
    // The largest piece size gives one piece all the same.
    const std::size_t share = reading.Processors > 0 && reading.PieceBytes < SIZE_MAX
                                  ? FBody.size() / (4 * std::size_t(reading.Processors))
                                  : SIZE_MAX;
    FCuts = CutPieces(FBody, std::min(reading.PieceBytes, std::max(share, MinPieceBytes)), FForm.Encoding);
    if (reading.HoldText)
        Hold(reading.Workers);
}

TInputText::~TInputText() = default;

TTextPiece TInputText::Prepare(std::size_t piece, TPieceBuffers& buffers) const
{
    const bool sub = FFormat == TFormat::MicroDvd;
    const std::string_view bytes = Bytes(piece);
    const bool last = piece + 1 == FCuts.size();
    TTextPiece prepared;
    std::string_view text = bytes;
    if (FForm.Encoding != TTextEncoding::EightBit) {
        // A read that failed may have stopped inside a character; that is no fault of the text.
        buffers.Decoded.clear();
        prepared.Fault = AppendUtf8OfUtf16(bytes, FForm.Encoding, FMarkSize + FCuts[piece].first, last && !FReadFault,
                                           buffers.Decoded);
        text = buffers.Decoded;
    }
    if (sub) {
        const std::size_t nul = text.find('\0');
        prepared.EndsText = nul != std::string_view::npos;
        text = text.substr(0, nul);
        // Breaks never straddle two pieces, for a piece ends after a LF.
        if (const std::size_t growth = ShortBreaks(text)) {
            WithCrLfBreaks(text, text.size() + growth, buffers.Broken);
            text = buffers.Broken;
        }
    } else if (prepared.Fault || (last && FReadFault)) {
        // The line that a fault stands in is never read.
        text = BeforeLastLf(text);
    }
    prepared.Text = text;
    prepared.Whole = !prepared.Fault && !prepared.EndsText && !(last && FReadFault) &&
                     (FForm.Encoding != TTextEncoding::EightBit
                          ? text.data() == buffers.Decoded.data() && text.size() == buffers.Decoded.size()
                          : text.data() == bytes.data() && text.size() == bytes.size());
    return prepared;
}

TTextEnd TInputText::Settle(const std::vector<TPieceEnd>& ends) const
{
    // In file order: a MicroDVD file is decoded whole before its lines are read, so any fault ends the reading; a
    // SubRip text ends before the line that its first fault stands in.
    const bool sub = FFormat == TFormat::MicroDvd;
    TTextEnd end{ends.size(), FReadFault ? FFault : std::nullopt};
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (!ends[i].Fault)
            continue;
        if (sub)
            throw *ends[i].Fault;
        end = {i + 1, ends[i].Fault};
        break;
    }
    if (sub) {
        const auto nul = std::find_if(ends.begin(), ends.end(), [](const TPieceEnd& e) { return e.EndsText; });
        if (nul != ends.end())
            end.Pieces = static_cast<std::size_t>(nul - ends.begin()) + 1;
        std::size_t total = 0;
        for (std::size_t i = 0; i < end.Pieces; ++i)
            total += ends[i].Size;
        if (total > FMaxText)
            throw TError("Text exceeds memo capacity");
    }
    return end;
}

std::string TInputText::Head() const
{
    if (FHeld)
        return HeadOfText(FPieces);
    // The text is not held: its first pieces are made again, as far as the text goes.
    std::string head;
    TPieceBuffers buffers;
    for (std::size_t i = 0; i < FCuts.size() && head.size() < FormatHintHead; ++i) {
        const TTextPiece piece = Prepare(i, buffers);
        head.append(piece.Text.substr(0, FormatHintHead - head.size()));
        if (piece.Fault || piece.EndsText)
            break;
    }
    return head;
}

void TInputText::Hold(TWorkers* workers)
{
    FHeld = true;
    const std::size_t count = FCuts.size();
    FMade.resize(count);
    FPieces.resize(count);
    std::vector<TPieceEnd> ends(count);
    ForEachIndex(workers, count, [&](std::size_t i) {
        TPieceBuffers buffers;
        TTextPiece piece = Prepare(i, buffers);
        // What is made is kept; a text that is the bytes as they are stays a view of them.
        if (piece.Text.data() == buffers.Broken.data() && !piece.Text.empty())
            FMade[i] = std::move(buffers.Broken);
        else if (piece.Text.data() == buffers.Decoded.data() && !piece.Text.empty())
            FMade[i] = std::move(buffers.Decoded);
        else
            std::string().swap(FMade[i]);
        FPieces[i] = FMade[i].empty() ? piece.Text : std::string_view(FMade[i]).substr(0, piece.Text.size());
        ends[i] = {piece.Text.size(), piece.EndsText, std::move(piece.Fault)};
    });
    const TTextEnd end = Settle(ends);
    std::size_t kept = end.Pieces;
    FFault = end.Fault;
    while (kept > 0 && FPieces[kept - 1].empty())
        --kept;
    FPieces.resize(kept);
    FMade.resize(kept);
    // What is made of the bytes no longer needs them.
    bool allMade = true;
    for (std::size_t i = 0; i < kept; ++i)
        allMade = allMade && !FMade[i].empty() && FPieces[i].data() == FMade[i].data();
    if (allMade) {
        FBody = {};
        FBytes.Release();
    }
}

void TInputText::ThrowFault() const
{
    if (FFault)
        throw *FFault;
}
