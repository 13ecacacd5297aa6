// The SubRip reading rules: a ".srt" file read one line at a time.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>

#include "files/TextForm.h"

/// A whole ".srt" file, read at once for a caller that cuts its lines itself.
struct TSrtText {
    /// The text as UTF-8 (or 8-bit) bytes, CRs still in place, a leading byte-order mark set aside.
    std::string Text;
    /// How the file stores its text.
    TTextForm Form;
    /// What stopped the reading (the system, or bytes that are no UTF-16), or none. Text then ends where the fault
    /// stands; reading line by line meets it once the lines before it are read.
    std::exception_ptr Fault;
};

/// An open ".srt" file; lines end at LF, every CR is dropped, a Ctrl+Z at the start of a line ends the input.
/// A Ctrl+Z later in a line and a NUL anywhere are ordinary bytes; a line has no length limit.
/// A UTF-16 file is decoded to UTF-8 buffer by buffer, and a leading byte-order mark is set aside, before these rules apply.
class TSrtReader {
public:
    /// How many bytes one read asks for; the file is never held whole.
    static constexpr std::size_t BufferSize = 65536;

    /// Opens for reading and reads the first bytes, which tell the text form; fails with "File not found", "Invalid
    /// filename", "Too many open files", "File access denied", "I/O error %d", or as DetectEncoding does.
    explicit TSrtReader(const std::string& fileName);
    /// Closes the file if it is still open, silently.
    ~TSrtReader();
    TSrtReader(const TSrtReader&) = delete;
    TSrtReader& operator=(const TSrtReader&) = delete;

    /// How the file stores its text.
    const TTextForm& Form() const noexcept { return FForm; }
    /// The next line into line; false when the input has ended. Fails like the constructor when reading fails, or
    /// as TUtf16Stream does on text that is not UTF-16.
    bool ReadLine(std::string& line);
    /// Closes the file; safe to call twice. Fails like the constructor when the system fails to close it.
    void Close();
    /// Everything not yet read, as one text, and the file closed; a failure on the way is kept in the result.
    TSrtText ReadAll();

private:
    /// True when a byte is waiting in the buffer, reading more when it is empty; false at the end of the file.
    bool FillBuffer();
    /// Appends what one read of the file gives to bytes; 0 at the end of the file.
    std::size_t ReadSome(std::string& bytes);
    /// Decodes FRaw onto the end of FBuffer; a fault is kept in FBadText.
    void Decode();
    /// After a Ctrl+Z ends the input of a UTF-16 file: fails when the bytes after it are no UTF-16 text.
    void CheckRest();
    /// Decodes what is left of a UTF-16 file onto out, or into out afresh at each read when keep is false.
    void DecodeRest(std::string& out, bool keep);

    std::string FFileName;
    int FFd = -1;
    // The text as UTF-8 (or 8-bit) bytes; for a UTF-16 file, FRaw holds the bytes read and FDecoder turns them into FBuffer.
    std::string FBuffer;
    std::size_t FPos = 0;
    bool FEof = false;
    TTextForm FForm;
    std::string FRaw;
    std::unique_ptr<TUtf16Stream> FDecoder;
    // Where the bytes stop being UTF-16: reported once the text before it has been read.
    std::exception_ptr FBadText;
};

/// Opens the file as TSrtReader does, and reads it whole with ReadAll.
TSrtText ReadSrtText(const std::string& fileName);

/// The message for a failed open, read or close of a ".srt" file, chosen by errno: ENOENT -> "File not found", or
/// "Invalid filename" when the folder of fileName does not exist either; ENOTDIR -> "Invalid filename"; EMFILE, ENFILE ->
/// "Too many open files"; EACCES, EPERM, EISDIR -> "File access denied"; any other n -> "I/O error n".
std::string SrtErrorMessage(int error, const std::string& fileName);
