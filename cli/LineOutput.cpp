#include "cli/LineOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/Error.h"
#include "process/FileDescriptor.h"

namespace {

/// A piece at least this large goes out at once rather than being gathered with others.
constexpr std::size_t LargePiece = std::size_t(64) << 10;

void WriteToFd(int fd, std::string_view bytes)
{
    if (WriteAll(fd, bytes) != bytes.size())
        throw TError("Stream write error");
}

} // namespace

TLineOutput::TLineOutput(std::string fileName, const TTextForm& form, std::size_t bufferBytes,
                         std::optional<TExpectedTarget> expected)
    : FFileName(fileName == "-" ? std::string() : std::move(fileName)),
      FForm(form),
      FBufferBytes(bufferBytes),
      FExpected(std::move(expected))
{
}

void TLineOutput::Add(TResultPiece& piece)
{
    const std::string_view bytes = piece.Bytes;
    if (bytes.empty())
        return;
    // All that may run out of memory comes before the piece is taken, since a piece that fails to be added is
    // handed on again: the file is made before the first write, and the buffer holds the mark and a small piece
    // before either goes in.
    const std::string_view mark = FEmpty ? ResultMark(FForm, false) : std::string_view();
    // A large piece is written from where it stands: gathering it would cost the one thread that writes in order a
    // second pass over its bytes.
    const bool large = bytes.size() >= std::min(FBufferBytes, LargePiece);
    if (large || FBuffer.size() + mark.size() + bytes.size() >= FBufferBytes)
        Open();
    FBuffer.reserve(FBuffer.size() + mark.size() + (large ? 0 : bytes.size()));
    FEmpty = false;
    FBuffer.append(mark);
    // Large pieces go out at once; small ones are gathered first.
    if (large) {
        Flush();
        Write(bytes);
        return;
    }
    FBuffer.append(bytes);
    if (FBuffer.size() >= FBufferBytes)
        Flush();
}

bool TLineOutput::Start()
{
    Open();
    FAtOffsets = FFile && !FFile->InPlace();
    return FAtOffsets;
}

void TLineOutput::Put(const TResultPiece& piece)
{
    if (!piece.Bytes.empty())
        FFile->WriteAt(ResultMark(FForm, false).size() + piece.Offset, piece.Bytes);
}

bool TLineOutput::PutEarly(std::uint64_t offset, std::string_view bytes)
{
    {
        std::lock_guard lock(FEarly);
        if (FNoEarly || FFileName.empty())
            return false;
        try {
            Open();
        } catch (const TError&) {
            FNoEarly = true;
            return false;
        }
        if (FFile->InPlace()) {
            FNoEarly = true;
            return false;
        }
    }
    try {
        FFile->WriteAt(ResultMark(FForm, false).size() + offset, bytes);
        return true;
    } catch (const TError&) {
        return false;
    }
}

std::optional<TWritableResult> TLineOutput::Writable(std::size_t size)
{
    const std::size_t mark = ResultMark(FForm, false).size();
    if (!FAtOffsets || size == 0)
        return std::nullopt;
    std::optional<TWritableMapping> mapping = FFile->MapFirst(mark + size);
    if (!mapping)
        return std::nullopt;
    return TWritableResult{std::move(*mapping), mark};
}

void TLineOutput::Open()
{
    if (FFile || FStream >= 0)
        return;
    if (FFileName.empty())
        FStream = STDOUT_FILENO;
    else
        FFile = std::make_unique<TAtomicFile>(FFileName, FExpected);
}

void TLineOutput::Write(std::string_view bytes)
{
    Open();
    if (FFile)
        FFile->Write(bytes);
    else
        WriteToFd(FStream, bytes);
}

void TLineOutput::Flush()
{
    Write(FBuffer);
    FBuffer.clear();
}

void TLineOutput::Finish(std::uint64_t size)
{
    if (!FAtOffsets) {
        Flush();
    } else {
        // Bytes put early beyond the end of the result go.
        const std::string_view mark = ResultMark(FForm, size == 0);
        FFile->Resize(mark.size() + size);
        FFile->WriteAt(0, mark);
    }
    if (FFile)
        FFile->Commit();
}

void WriteToStandardOutput(std::string_view text)
{
    if (WriteAll(STDOUT_FILENO, text) != text.size())
        throw TError(std::string("Write error: ") + std::strerror(errno));
}
