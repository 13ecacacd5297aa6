// The SubRip reading rules: a ".srt" file read one line at a time.
#pragma once

#include <string>

/// An open ".srt" file; lines end at LF, every CR is dropped, a Ctrl+Z at the start of a line ends the input.
class TSrtReader {
public:
    /// Opens for reading; fails with "File not found", "Invalid filename", "Too many open files", "File access denied" or "I/O error %d".
    explicit TSrtReader(const std::string& fileName);
    ~TSrtReader();
    TSrtReader(const TSrtReader&) = delete;
    TSrtReader& operator=(const TSrtReader&) = delete;

    /// The next line into line; false when the input has ended. Fails like the constructor when reading fails.
    bool ReadLine(std::string& line);
    /// Closes the file; safe to call twice.
    void Close();

private:
    int FFd = -1;
    std::string FBuffer;
    std::size_t FPos = 0;
    bool FEof = false;
};
