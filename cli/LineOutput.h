// The result's bytes, written as they come to standard output or to a file that is replaced at the end.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "files/AtomicSave.h"
#include "files/PieceConversion.h"
#include "files/TextForm.h"

/// The result's pieces, sent to standard output in order, or to a file that TAtomicFile replaces only at Finish: a
/// regular file takes each piece at its offset, from the thread that made it, and anything else (a device, a pipe, a
/// descriptor of this process) in order. The file is made at Start, so a failure before it leaves no trace. The mark
/// of the input's form goes in front of the first byte.
class TLineOutput final : public TResultSink {
public:
    /// Empty or "-": standard output. Up to bufferBytes are gathered before they are written. A file replaces only
    /// the expected target, when one is given (TAtomicFile).
    TLineOutput(std::string fileName, const TTextForm& form, std::size_t bufferBytes = std::size_t(1) << 20,
                std::optional<TExpectedTarget> expected = std::nullopt);
    TLineOutput(const TLineOutput&) = delete;
    TLineOutput& operator=(const TLineOutput&) = delete;

    /// The input's encoding: the result is written as the file was.
    std::optional<TTextEncoding> Encoding() const override { return FForm.Encoding; }
    /// Makes the file, or takes standard output; true for a regular file.
    bool Start() override;
    /// Appends the next piece of the result, in the input's encoding. A failed allocation leaves the output as it
    /// was, so that the piece may be added again.
    void Add(TResultPiece& piece) override;
    /// Writes the piece at its offset, after the mark.
    void Put(const TResultPiece& piece) override;
    /// A regular file, made at the first of these, takes bytes early; nothing else does, nor a file whose making or
    /// writing fails here, which Start and Put then meet again in their turn.
    bool PutEarly(std::uint64_t offset, std::string_view bytes) override;
    /// A mapping of the file from the first byte of the result on.
    std::optional<TWritableResult> Writable(std::size_t size) override;
    /// Writes what is still buffered, or the mark in front of a result that has bytes; a file then replaces its
    /// target.
    void Finish(std::uint64_t size) override;

private:
    /// Makes the file, or takes standard output, unless that is done.
    void Open();
    void Write(std::string_view bytes);
    void Flush();

    std::string FFileName;
    TTextForm FForm;
    std::size_t FBufferBytes;
    std::optional<TExpectedTarget> FExpected;
    std::unique_ptr<TAtomicFile> FFile;
    // Standard output once written to; -1 before.
    int FStream = -1;
    std::string FBuffer;
    bool FEmpty = true;
    bool FAtOffsets = false;
    // Guards the making of the file by the threads that put bytes early, and tells when that is no use.
    std::mutex FEarly;
    bool FNoEarly = false;
};

/// Writes a report, such as the help text, to standard output at once; fails with "Write error: " and the system's
/// reason: "Write error: No space left on device".
void WriteToStandardOutput(std::string_view text);
