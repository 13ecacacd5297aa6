// The text of a file as the reading rules see it, held once, in pieces that end at line breaks: the one way both
// programs read a subtitle file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/Format.h"
#include "files/FileBytes.h"
#include "files/FileIdentity.h"
#include "files/TextForm.h"

class TWorkers;

/// The most text a pane holds; a longer MicroDVD text fails with "Text exceeds memo capacity".
inline constexpr std::size_t MaxPaneText = std::size_t(1) << 30;

/// How a file is read.
struct TReading {
    /// A piece ends at the first LF (or UTF-16 LF) at least this many bytes after its start, or at the end of the
    /// file; the largest value gives one piece.
    std::size_t PieceBytes = SIZE_MAX;
    /// The threads that decode and prepare the pieces; none, and the calling thread does it all.
    TWorkers* Workers = nullptr;
    /// A regular file is mapped rather than read (TFileBytes).
    bool Map = false;
    /// MicroDVD: the longest text, and the largest file, that is read.
    std::size_t MaxText = MaxPaneText;
    /// Whether the text is made whole at once and held (Pieces); else each piece is made when it is asked for
    /// (Prepare), into buffers of the caller's, so that no decoded copy of a whole file is ever held, and a mapping
    /// is made without putting every page in place first.
    bool HoldText = true;
    /// When given, the processors that share the pieces: a small file is cut into pieces smaller than PieceBytes,
    /// about four for each of them but none below MinPieceBytes, so that every processor has work and little memory
    /// is at work at once.
    unsigned Processors = 0;
};

/// The smallest piece that TReading::Processors makes.
inline constexpr std::size_t MinPieceBytes = std::size_t(64) << 10;

/// One piece of the text as the reading rules see it (TInputText::Prepare).
struct TTextPiece {
    /// The text: a view of the file's bytes, or of a buffer given to Prepare.
    std::string_view Text;
    /// Whether Text is the piece's bytes (TInputText::Bytes) whole, or for UTF-16 what they decode to whole: nothing
    /// cut off and no line break made anew, so that any stretch of Text is a stretch of the bytes as they are, or
    /// the UTF-8 of one.
    bool Whole = false;
    /// What stopped the bytes being UTF-16 in this piece. SubRip: Text ends at the last LF before it.
    std::optional<TError> Fault;
    /// MicroDVD: a NUL in this piece ended the text, and Text ends before it.
    bool EndsText = false;
};

/// The buffers that Prepare makes a piece's text in, which the caller keeps for the next piece.
struct TPieceBuffers {
    std::string Decoded;
    std::string Broken;
};

/// What reading the pieces in order needs to know of one of them (TInputText::Settle).
struct TPieceEnd {
    /// The size of its text.
    std::size_t Size = 0;
    bool EndsText = false;
    std::optional<TError> Fault;
};

/// How far the pieces are read: the first Pieces of them, and then the fault that cut a SubRip text short, if any.
struct TTextEnd {
    std::size_t Pieces = 0;
    std::optional<TError> Fault;
};

/// The text of a file (TFileBytes) by the reading rules of its format, in pieces. A UTF-16 file is decoded to UTF-8
/// and its mark, like the UTF-8 mark, is set aside (noted in Form) before the rules apply. MicroDVD: the text ends
/// before its first NUL and every LF, CR LF or lone CR is made CR LF. SubRip: the bytes as they are, CRs and Ctrl+Z included (the line
/// cutter, ForEachFileLine, applies those rules); when reading fails or the bytes stop being UTF-16 the text ends at
/// the last LF before that point, and ThrowFault reports the failure once the lines before it are read.
/// The pieces are views of what the object holds, so it is neither copied nor moved.
class TInputText {
public:
    /// Opens and reads fileName as TFileBytes does, with reading.MaxText as the most a MicroDVD file holds, and fails
    /// as it does; MicroDVD also with "Text exceeds memo capacity" when its text is longer than reading.MaxText. Both
    /// fail as DetectEncoding does, and MicroDVD at a fault of its UTF-16 bytes.
    TInputText(const std::string& fileName, TFormat format, const TReading& reading = {});
    ~TInputText();
    TInputText(const TInputText&) = delete;
    TInputText& operator=(const TInputText&) = delete;

    /// The pieces of the text in order, when it is held; each but the last ends with a LF.
    const std::vector<std::string_view>& Pieces() const noexcept { return FPieces; }
    /// Whether the text is held (TReading::HoldText).
    bool Held() const noexcept { return FHeld; }
    /// How many pieces the bytes are cut into; without HoldText, Prepare makes their text.
    std::size_t Count() const noexcept { return FCuts.size(); }
    /// The bytes of a piece as the file has them, its mark set aside: what Prepare makes its text of.
    std::string_view Bytes(std::size_t piece) const noexcept
    {
        return FBody.substr(FCuts[piece].first, FCuts[piece].second - FCuts[piece].first);
    }
    /// Where a piece's bytes begin among the bytes after the mark.
    std::size_t Offset(std::size_t piece) const noexcept { return FCuts[piece].first; }
    /// Makes the text of a piece by the reading rules, in buffers when it is not the bytes as they are; any thread
    /// may prepare any piece, each with buffers of its own.
    TTextPiece Prepare(std::size_t piece, TPieceBuffers& buffers) const;
    /// What the pieces give, read in order: those up to the first in which the text ends (at a NUL, at a fault of
    /// SubRip's bytes) are read; MicroDVD fails at a fault in any piece, and with "Text exceeds memo capacity" when
    /// the text read is longer than MaxText. ends holds every piece's end, in order.
    TTextEnd Settle(const std::vector<TPieceEnd>& ends) const;
    /// The start of the text (HeadOfText), also when it is not held.
    std::string Head() const;
    /// TFileBytes::Forget of a piece's bytes, once they are done with: read again, they come back.
    void Forget(std::size_t piece) const noexcept
    {
        const std::size_t at = static_cast<std::size_t>(FBody.data() - FBytes.Bytes().data());
        FBytes.Forget(at + FCuts[piece].first, at + FCuts[piece].second);
    }
    /// How the file stores its text.
    const TTextForm& Form() const noexcept { return FForm; }
    /// SubRip: throws what cut the text short, if anything did.
    void ThrowFault() const;
    /// TFileBytes::CheckUnchanged.
    void CheckUnchanged() const { FBytes.CheckUnchanged(); }
    /// A regular file as it was when it was opened; none for a pipe or a device.
    const std::optional<TFileIdentity>& Identity() const noexcept { return FBytes.Identity(); }

private:
    void Hold(TWorkers* workers);

    TFormat FFormat;
    std::size_t FMaxText;
    TFileBytes FBytes;
    // The bytes after the mark, and where each piece of them begins and ends.
    std::string_view FBody;
    std::size_t FMarkSize = 0;
    std::vector<std::pair<std::size_t, std::size_t>> FCuts;
    // What cut the reading of the bytes short (a SubRip file read into memory), as the file was opened.
    bool FReadFault = false;
    bool FHeld = false;
    // Pieces decoded or given other line breaks; the rest are views of the file's bytes.
    std::vector<std::string> FMade;
    std::vector<std::string_view> FPieces;
    TTextForm FForm;
    std::optional<TError> FFault;
};

/// "a\nb\r\rc\0d" -> "a\r\nb\r\n\r\nc": a MicroDVD text ends before its first NUL, and LF, CR LF and a lone CR
/// each become CR LF.
std::string NormalizeSubText(std::string_view bytes);
