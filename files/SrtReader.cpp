#include "files/SrtReader.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"

namespace {

constexpr char CtrlZ = '\x1a';

bool FolderOfExists(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Appends bytes to line without its CRs.
void AppendWithoutCr(std::string& line, const char* bytes, std::size_t count)
{
    const char* end = bytes + count;
    while (bytes < end) {
        const void* cr = std::memchr(bytes, '\r', static_cast<std::size_t>(end - bytes));
        const char* stop = cr ? static_cast<const char*>(cr) : end;
        line.append(bytes, stop);
        bytes = cr ? stop + 1 : end;
    }
}

} // namespace

std::string SrtErrorMessage(int error, const std::string& fileName)
{
    switch (error) {
    case ENOENT:
        return FolderOfExists(fileName) ? "File not found" : "Invalid filename";
    case ENOTDIR:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(error);
    }
}

TSrtReader::TSrtReader(const std::string& fileName)
    : FFileName(fileName)
{
    do
        FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    while (FFd < 0 && errno == EINTR);
    if (FFd < 0)
        throw TError(SrtErrorMessage(errno, fileName));
    try {
        // A folder opens for reading, but it is no file to read lines from.
        struct stat st {};
        const int statError = ::fstat(FFd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        if (statError != 0)
            throw TError(SrtErrorMessage(statError, fileName));
        // The first four bytes tell UTF-16 from 8-bit text; a short read does not count as the end.
        while (FBuffer.size() < 4 && ReadSome(FBuffer) > 0) {
        }
        FForm.Encoding = DetectEncoding(FBuffer);
        if (FForm.Encoding != TTextEncoding::EightBit) {
            FDecoder = std::make_unique<TUtf16Stream>(FForm.Encoding, true);
            FRaw.swap(FBuffer);
            Decode();
        }
    } catch (...) {
        ::close(FFd);
        FFd = -1;
        throw;
    }
    // The mark is set aside before the first line is read; a file of fewer than three bytes has none.
    if (std::string_view(FBuffer).starts_with(Utf8Mark)) {
        FForm.Mark = true;
        FPos = Utf8Mark.size();
    }
}

TSrtReader::~TSrtReader()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::size_t TSrtReader::ReadSome(std::string& bytes)
{
    const std::size_t used = bytes.size();
    bytes.resize(used + BufferSize);
    ssize_t n;
    do
        n = ::read(FFd, bytes.data() + used, BufferSize);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int error = errno;
        bytes.resize(used);
        throw TError(SrtErrorMessage(error, FFileName));
    }
    bytes.resize(used + static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

bool TSrtReader::FillBuffer()
{
    if (FPos < FBuffer.size())
        return true;
    FBuffer.clear();
    FPos = 0;
    if (FEof || FFd < 0)
        return false;
    if (!FDecoder) {
        FEof = ReadSome(FBuffer) == 0;
        return !FEof;
    }
    // A read may end inside a character and give no whole one.
    while (FBuffer.empty()) {
        if (FBadText) {
            FEof = true;
            std::rethrow_exception(std::exchange(FBadText, nullptr));
        }
        FRaw.clear();
        if (ReadSome(FRaw) == 0) {
            FEof = true;
            FDecoder->Finish();
            return false;
        }
        Decode();
    }
    return true;
}

void TSrtReader::Decode()
{
    // The text before a fault is read as usual, and the fault is reported once reading reaches it, so the lines
    // before it are the same however the file falls into reads.
    try {
        FDecoder->Convert(FRaw, FBuffer);
    } catch (const TError&) {
        FBadText = std::current_exception();
    }
}

void TSrtReader::CheckRest()
{
    if (!FDecoder)
        return;
    if (FBadText)
        std::rethrow_exception(std::exchange(FBadText, nullptr));
    std::string ignored;
    DecodeRest(ignored, false);
}

void TSrtReader::DecodeRest(std::string& out, bool keep)
{
    for (;;) {
        FRaw.clear();
        if (ReadSome(FRaw) == 0)
            break;
        if (!keep)
            out.clear();
        FDecoder->Convert(FRaw, out);
    }
    FDecoder->Finish();
}

bool TSrtReader::ReadLine(std::string& line)
{
    line.clear();
    // The input has ended when no byte is left or the next one is Ctrl+Z.
    if (!FillBuffer())
        return false;
    if (FBuffer[FPos] == CtrlZ) {
        FEof = true;
        FBuffer.clear();
        FPos = 0;
        // A UTF-16 file is decoded whole before its lines are cut, so what follows must be UTF-16 as well.
        CheckRest();
        return false;
    }
    do {
        const char* begin = FBuffer.data() + FPos;
        const std::size_t left = FBuffer.size() - FPos;
        const void* lf = std::memchr(begin, '\n', left);
        if (lf) {
            const std::size_t count = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
            AppendWithoutCr(line, begin, count);
            FPos += count + 1;
            return true;
        }
        AppendWithoutCr(line, begin, left);
        FPos = FBuffer.size();
    } while (FillBuffer());
    // The last line needs no LF.
    return true;
}

void TSrtReader::Close()
{
    if (FFd < 0)
        return;
    const int fd = FFd;
    FFd = -1;
    FBuffer.clear();
    FPos = 0;
    if (::close(fd) != 0 && errno != EINTR)
        throw TError(SrtErrorMessage(errno, FFileName));
}

TSrtText TSrtReader::ReadAll()
{
    TSrtText all;
    all.Form = FForm;
    all.Text.assign(FBuffer, FPos);
    FBuffer.clear();
    FPos = 0;
    try {
        if (FBadText)
            std::rethrow_exception(std::exchange(FBadText, nullptr));
        if (FDecoder) {
            DecodeRest(all.Text, true);
        } else {
            struct stat st {};
            if (::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode))
                all.Text.reserve(static_cast<std::size_t>(st.st_size) + BufferSize);
            while (ReadSome(all.Text) > 0) {
            }
        }
        FEof = true;
        Close();
    } catch (const TError&) {
        all.Fault = std::current_exception();
    }
    return all;
}

TSrtText ReadSrtText(const std::string& fileName)
{
    TSrtReader reader(fileName);
    return reader.ReadAll();
}

