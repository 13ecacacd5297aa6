// The text of a file as the reading rules see it, held once, in pieces that end at line breaks: the one way both
// programs read a subtitle file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "core/Error.h"
#include "core/Format.h"
#include "files/FileDescriptor.h"
#include "files/FileIdentity.h"
#include "files/MappedFile.h"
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
    /// A regular file is mapped rather than read; bytes lost to a file cut short meanwhile read as zeros, and
    /// CheckUnchanged fails.
    bool Map = false;
    /// MicroDVD: the longest text, and the largest file, that is read.
    std::size_t MaxText = MaxPaneText;
};

/// The text of a file by the reading rules of its format, in pieces. A UTF-16 file is decoded to UTF-8 and its mark,
/// like the UTF-8 mark, is set aside (noted in Form) before the rules apply. MicroDVD: the text ends before its first
/// NUL and every LF, CR LF or lone CR is made CR LF. SubRip: the bytes as they are, CRs and Ctrl+Z included (the line
/// cutter, ForEachFileLine, applies those rules); when reading fails or the bytes stop being UTF-16 the text ends at
/// the last LF before that point, and ThrowFault reports the failure once the lines before it are read.
/// The pieces are views of what the object holds, so it is neither copied nor moved.
class TInputText {
public:
    /// Opens and reads fileName. MicroDVD fails with "Cannot open file %s" (full name; also for a folder), "Cannot read
    /// file %s", or "Text exceeds memo capacity" when the file or its text is longer than reading.MaxText (a file is
    /// never read beyond that); SubRip with SrtErrorMessage. Both fail as DetectEncoding does, and MicroDVD at a
    /// fault of its UTF-16 bytes.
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
    /// Fails with ChangedWhileRead when the file is a regular one that is no longer in the state it was in when it
    /// was opened (TFileIdentity::SameVersion), or that lost bytes of its mapping to being cut short.
    void CheckUnchanged() const;
    /// A regular file as it was when it was opened; none for a pipe or a device.
    const std::optional<TFileIdentity>& Identity() const noexcept { return FOpened; }

private:
    void Prepare(TFormat format, std::string_view bytes, std::size_t markSize, const TReading& reading);

    std::string FFileName;
    TFileDescriptor FFd;
    std::optional<TFileIdentity> FOpened;
    std::optional<TMappedFile> FMapped;
    // Whether the mapping, given up once its pieces were made, had lost bytes by then.
    bool FLostBytes = false;
    std::string FRead;
    // Pieces decoded or given other line breaks; the rest are views of the mapping or of FRead.
    std::vector<std::string> FMade;
    std::vector<std::string_view> FPieces;
    TTextForm FForm;
    std::optional<TError> FFault;
};

/// "File %s changed while it was read": another program changed or shortened the input while it was being read.
TError ChangedWhileRead(const std::string& fileName);

/// The message for a failed open, read or close of a ".srt" file, chosen by errno: ENOENT -> "File not found", or
/// "Invalid filename" when the folder of fileName does not exist either; ENOTDIR -> "Invalid filename"; EMFILE, ENFILE ->
/// "Too many open files"; EACCES, EPERM, EISDIR -> "File access denied"; any other n -> "I/O error n".
std::string SrtErrorMessage(int error, const std::string& fileName);

/// "a\nb\r\rc\0d" -> "a\r\nb\r\n\r\nc": a MicroDVD text ends before its first NUL, and LF, CR LF and a lone CR
/// each become CR LF.
std::string NormalizeSubText(std::string_view bytes);
