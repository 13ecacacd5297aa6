// The result's bytes, written as they come to standard output or to a file that is replaced at the end.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/AtomicSave.h"

/// Bytes sent to standard output, or to a file that TAtomicFile replaces only at Commit. The file is created at the first write, so a failure before it leaves no trace.
class TLineOutput {
public:
    /// Empty or "-": standard output.
    explicit TLineOutput(std::string fileName);
    TLineOutput(const TLineOutput&) = delete;
    TLineOutput& operator=(const TLineOutput&) = delete;

    /// True while nothing is written or the bytes so far end with CR or LF: the one thing the pane's add-line rule looks at.
    bool AtLineBreak() const noexcept { return FLastByte < 0 || FLastByte == '\n' || FLastByte == '\r'; }
    /// Appends bytes unchanged.
    void AddText(std::string_view bytes);
    /// Writes what is still buffered; a file then replaces its target.
    void Commit();

private:
    void Write(std::string_view bytes);
    void Flush();

    std::string FFileName;
    std::unique_ptr<TAtomicFile> FFile;
    // Standard output once written to; -1 before.
    int FStream = -1;
    std::string FBuffer;
    int FLastByte = -1;
};
