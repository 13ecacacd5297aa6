#include "files/InputText.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <new>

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
        for (std::size_t from = bytes.size() - begin > pieceBytes ? begin + pieceBytes : bytes.size(); from < bytes.size();) {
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

/// How many line breaks of the text are a LF or a lone CR, each one byte shorter than the CR LF it becomes.
std::size_t ShortBreaks(std::string_view text)
{
    std::size_t count = 0;
    TLineBreaks breaks(text);
    for (TLineEnd end = breaks.After(0); end.End != std::string_view::npos; end = breaks.After(end.Next))
        count += end.Next - end.End == 1;
    return count;
}

/// The bytes with every line break made CR LF, in a text made exactly size bytes long.
std::string WithCrLfBreaks(std::string_view bytes, std::size_t size)
{
    std::string text;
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
    return text;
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
    return WithCrLfBreaks(bytes, bytes.size() + ShortBreaks(bytes));
}

TInputText::TInputText(const std::string& fileName, TFormat format, const TReading& reading)
    : FBytes(fileName, format, reading.Map, reading.MaxText)
{
    const std::string_view bytes = FBytes.Bytes();
    FForm.Encoding = DetectEncoding(bytes.substr(0, 4));
    // The mark is set aside before the first line is read, and the result gets it back.
    const std::size_t markSize = FForm.Encoding == TTextEncoding::EightBit
                                     ? (bytes.starts_with(Utf8Mark) ? Utf8Mark.size() : 0)
                                     : (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ? 2 : 0);
    FForm.Mark = markSize > 0;
    FFault = FBytes.ReadFault();
    Prepare(format, bytes.substr(markSize), markSize, reading);
}

TInputText::~TInputText() = default;

void TInputText::Prepare(TFormat format, std::string_view bytes, std::size_t markSize, const TReading& reading)
{
    const bool sub = format == TFormat::MicroDvd;
    const bool utf16 = FForm.Encoding != TTextEncoding::EightBit;
    const auto cuts = CutPieces(bytes, reading.PieceBytes, FForm.Encoding);
    const std::size_t count = cuts.size();
    FMade.resize(count);
    FPieces.resize(count);
    std::vector<std::optional<TError>> faults(count);
    // MicroDVD: whether the piece held a NUL, which ends the text.
    std::vector<char> endsText(count, 0);
    ForEachIndex(reading.Workers, count, [&](std::size_t i) {
        std::string().swap(FMade[i]);
        std::string_view text = bytes.substr(cuts[i].first, cuts[i].second - cuts[i].first);
        if (utf16) {
            // A read that failed may have stopped inside a character; that is no fault of the text.
            faults[i] = AppendUtf8OfUtf16(text, FForm.Encoding, markSize + cuts[i].first, i + 1 == count && !FFault,
                                          FMade[i]);
            text = FMade[i];
        }
        if (sub) {
            const std::size_t nul = text.find('\0');
            endsText[i] = nul != std::string_view::npos;
            text = text.substr(0, nul);
            // Breaks never straddle two pieces, for a piece ends after a LF.
            if (const std::size_t growth = ShortBreaks(text)) {
                std::string made = WithCrLfBreaks(text, text.size() + growth);
                FMade[i] = std::move(made);
                text = FMade[i];
            }
        }
        FPieces[i] = text;
    });

    // In file order: a MicroDVD file is decoded whole before its lines are read, so any fault ends the reading; a
    // SubRip text ends before the line that its first fault stands in.
    std::size_t kept = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (!faults[i])
            continue;
        if (sub)
            throw *faults[i];
        FFault = std::move(faults[i]);
        FPieces[i] = BeforeLastLf(FPieces[i]);
        kept = i + 1;
        break;
    }
    if (!sub && FFault && kept == count && count > 0)
        FPieces[count - 1] = BeforeLastLf(FPieces[count - 1]);
    if (sub) {
        const auto nul = std::find(endsText.begin(), endsText.end(), 1);
        if (nul != endsText.end())
            kept = static_cast<std::size_t>(nul - endsText.begin()) + 1;
        std::size_t total = 0;
        for (std::size_t i = 0; i < kept; ++i)
            total += FPieces[i].size();
        if (total > reading.MaxText)
            throw TError("Text exceeds memo capacity");
    }
    while (kept > 0 && FPieces[kept - 1].empty())
        --kept;
    FPieces.resize(kept);
    FMade.resize(kept);
    // What is made of the bytes no longer needs them.
    bool allMade = true;
    for (std::size_t i = 0; i < kept; ++i)
        allMade = allMade && !FMade[i].empty() && FPieces[i].data() == FMade[i].data();
    if (allMade)
        FBytes.Release();
}

void TInputText::ThrowFault() const
{
    if (FFault)
        throw *FFault;
}
