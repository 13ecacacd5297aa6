// The result's bytes, written as they come to standard output or to a file that is replaced at the end.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/AtomicSave.h"
#include "files/Utf16.h"

/// Bytes sent to standard output, or to a file that TAtomicFile replaces only at Commit. The file is created at the first write, so a failure before it leaves no trace.
/// For a UTF-16 encoding the bytes given are UTF-8 and are written as UTF-16 in that byte order.
class TLineOutput {
public:
    /// Empty or "-": standard output.
    explicit TLineOutput(std::string fileName, TTextEncoding encoding = TTextEncoding::EightBit);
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
    std::unique_ptr<TUtf16Stream> FEncoder;
    std::string FEncoded;
};
