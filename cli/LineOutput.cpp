#include "cli/LineOutput.h"

#include <cerrno>
#include <unistd.h>

#include "core/Error.h"

namespace {

constexpr std::size_t FlushSize = std::size_t(1) << 20;

void WriteToFd(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TError("Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

TLineOutput::TLineOutput(std::string fileName, TTextEncoding encoding)
    : FFileName(fileName == "-" ? std::string() : std::move(fileName))
{
    if (encoding != TTextEncoding::EightBit)
        FEncoder = std::make_unique<TUtf16Stream>(encoding, false);
}

void TLineOutput::AddText(std::string_view bytes)
{
    if (bytes.empty())
        return;
    FLastByte = static_cast<unsigned char>(bytes.back());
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
    if (FEncoder) {
        FEncoded.clear();
        FEncoder->Convert(bytes, FEncoded);
        bytes = FEncoded;
    }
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
    if (FEncoder)
        FEncoder->Finish();
    if (FFile)
        FFile->Commit();
}
