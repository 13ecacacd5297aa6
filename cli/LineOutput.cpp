#include "cli/LineOutput.h"

#include <unistd.h>

#include "core/Error.h"
#include "files/FileDescriptor.h"

namespace {

constexpr std::size_t FlushSize = std::size_t(1) << 20;

void WriteToFd(int fd, std::string_view bytes)
{
    if (WriteAll(fd, bytes) != bytes.size())
        throw TError("Stream write error");
}

} // namespace

TLineOutput::TLineOutput(std::string fileName, const TTextForm& form)
    : FFileName(fileName == "-" ? std::string() : std::move(fileName)), FForm(form)
{
}

void TLineOutput::Add(std::string_view bytes, bool atLineStart)
{
    if (bytes.empty())
        return;
    if (FEmpty) {
        FEmpty = false;
        FBuffer += ResultMark(FForm, false);
    }
    FAtLineStart = atLineStart;
    // Large pieces go out at once; small ones are gathered first.
    if (bytes.size() >= FlushSize) {
        Flush();
        Write(bytes);
        return;
    }
    FBuffer.append(bytes);
    if (FBuffer.size() >= FlushSize)
        Flush();
}

void TLineOutput::Write(std::string_view bytes)
{
    if (!FFile && FStream < 0) {
        if (FFileName.empty())
            FStream = STDOUT_FILENO;
        else
            FFile = std::make_unique<TAtomicFile>(FFileName);
    }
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

void TLineOutput::Commit()
{
    Flush();
    if (FFile)
        FFile->Commit();
}
