#include "ui/SubReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"

namespace {

/// Where a line that begins at start ends, and where the next one begins: after its LF, CR LF or lone CR.
/// Without a further line break the end is npos.
struct TLineEnd {
    std::size_t End;
    std::size_t Next;
};

TLineEnd FindLineEnd(std::string_view text, std::size_t start)
{
    // A plain loop: find_first_of over a set of two is many times slower on large texts.
    std::size_t brk = start;
    while (brk < text.size() && text[brk] != '\r' && text[brk] != '\n')
        ++brk;
    if (brk == text.size())
        return {std::string_view::npos, std::string_view::npos};
    // CR LF is one break; LF CR is two.
    const bool crLf = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
    return {brk, brk + (crLf ? 2 : 1)};
}

/// The bytes of the file, read at once; the file is closed before this returns.
std::string ReadWholeFile(const std::string& fileName)
{
    int fd;
    do
        fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw TError("Cannot open file " + fileName);

    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw TError("Cannot read file " + fileName);
    // A folder opens for reading here, but it is no file to load.
    if (S_ISDIR(st.st_mode))
        throw TError("Cannot open file " + fileName);

    // The size is only a hint: read on until the end, in case the file is not a regular one.
    std::string bytes;
    bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw TError("Cannot read file " + fileName);
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

} // namespace

std::string NormalizeSubText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const TLineEnd end = FindLineEnd(bytes, start);
        text.append(bytes.substr(start, end.End - start));
        if (end.End == std::string_view::npos)
            break;
        text.append("\r\n");
        start = end.Next;
    }
    return text;
}

std::string ReadSubText(const std::string& fileName, std::size_t maxText)
{
    std::string text = NormalizeSubText(ReadWholeFile(fileName));
    if (text.size() > maxText)
        throw TError("Text exceeds memo capacity");
    return text;
}

std::string ReadSubText(const std::string& fileName)
{
    return ReadSubText(fileName, MaxPaneText);
}

void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& onLine)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const TLineEnd end = FindLineEnd(text, start);
        onLine(text.substr(start, end.End - start));
        start = end.Next;
    }
}
