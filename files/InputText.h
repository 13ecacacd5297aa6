// The text of a file as the reading rules see it, held once, in pieces that end at line breaks: the one way both
// programs read a subtitle file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

    /// The pieces of the text in order; each but the last ends with a LF.
    const std::vector<std::string_view>& Pieces() const noexcept { return FPieces; }
    /// How the file stores its text.
    const TTextForm& Form() const noexcept { return FForm; }
    /// SubRip: throws what cut the text short, if anything did.
    void ThrowFault() const;
    /// TFileBytes::CheckUnchanged.
    void CheckUnchanged() const { FBytes.CheckUnchanged(); }
    /// A regular file as it was when it was opened; none for a pipe or a device.
    const std::optional<TFileIdentity>& Identity() const noexcept { return FBytes.Identity(); }

private:
    void Prepare(TFormat format, std::string_view bytes, std::size_t markSize, const TReading& reading);

    TFileBytes FBytes;
    // Pieces decoded or given other line breaks; the rest are views of the file's bytes.
    std::vector<std::string> FMade;
    std::vector<std::string_view> FPieces;
    TTextForm FForm;
    std::optional<TError> FFault;
};

/// "a\nb\r\rc\0d" -> "a\r\nb\r\n\r\nc": a MicroDVD text ends before its first NUL, and LF, CR LF and a lone CR
/// each become CR LF.
std::string NormalizeSubText(std::string_view bytes);
