// The SubRip reading rules: a ".srt" file read one line at a time.
#pragma once

#include <cstddef>
#include <string>

/// An open ".srt" file; lines end at LF, every CR is dropped, a Ctrl+Z at the start of a line ends the input.
/// A Ctrl+Z later in a line and a NUL anywhere are ordinary bytes; a line has no length limit.
class TSrtReader {
public:
    /// How many bytes one read asks for; the file is never held whole.
    static constexpr std::size_t BufferSize = 65536;

    /// Opens for reading; fails with "File not found", "Invalid filename", "Too many open files", "File access denied" or "I/O error %d".
    explicit TSrtReader(const std::string& fileName);
    /// Closes the file if it is still open, silently.
    ~TSrtReader();
    TSrtReader(const TSrtReader&) = delete;
    TSrtReader& operator=(const TSrtReader&) = delete;

    /// The next line into line; false when the input has ended. Fails like the constructor when reading fails.
    bool ReadLine(std::string& line);
    /// Closes the file; safe to call twice. Fails like the constructor when the system fails to close it.
    void Close();

private:
    /// True when a byte is waiting in the buffer, reading more when it is empty; false at the end of the file.
    bool FillBuffer();

    std::string FFileName;
    int FFd = -1;
    std::string FBuffer;
    std::size_t FPos = 0;
    bool FEof = false;
};

/// The message for a failed open, read or close of a ".srt" file, chosen by errno: ENOENT -> "File not found", or
/// "Invalid filename" when the folder of fileName does not exist either; ENOTDIR -> "Invalid filename"; EMFILE, ENFILE ->
/// "Too many open files"; EACCES, EPERM, EISDIR -> "File access denied"; any other n -> "I/O error n".
std::string SrtErrorMessage(int error, const std::string& fileName);
