#include "files/SrtReader.h"

#include <cerrno>
#include <cstring>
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
    // A folder opens for reading, but it is no file to read lines from.
    struct stat st {};
    const int statError = ::fstat(FFd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (statError != 0) {
        ::close(FFd);
        FFd = -1;
        throw TError(SrtErrorMessage(statError, fileName));
    }
}

TSrtReader::~TSrtReader()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TSrtReader::FillBuffer()
{
    if (FPos < FBuffer.size())
        return true;
    FBuffer.clear();
    FPos = 0;
    if (FEof || FFd < 0)
        return false;
    FBuffer.resize(BufferSize);
    ssize_t n;
    do
        n = ::read(FFd, FBuffer.data(), FBuffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int error = errno;
        FBuffer.clear();
        throw TError(SrtErrorMessage(error, FFileName));
    }
    FBuffer.resize(static_cast<std::size_t>(n));
    FEof = n == 0;
    return !FEof;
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
