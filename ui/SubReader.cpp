#include "ui/SubReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

/// The line breaks of a text, found from left to right. The next CR and the next LF are each searched with
/// memchr and kept until a line passes them, so every byte is looked at about twice, however the lines end.
class TLineBreaks {
public:
    explicit TLineBreaks(std::string_view text)
        : FText(text), FCr(Find('\r', 0)), FLf(Find('\n', 0))
    {
    }

    /// Lines must be asked for in order, each from where the one before it ended.
    TLineEnd After(std::size_t start)
    {
        if (FCr < start)
            FCr = Find('\r', start);
        if (FLf < start)
            FLf = Find('\n', start);
        const std::size_t brk = std::min(FCr, FLf);
        if (brk == std::string_view::npos)
            return {brk, brk};
        // CR LF is one break; LF CR is two.
        const bool crLf = brk == FCr && FLf == brk + 1;
        return {brk, brk + (crLf ? 2 : 1)};
    }

private:
    std::size_t Find(char c, std::size_t from) const
    {
        if (from >= FText.size())
            return std::string_view::npos;
        const void* found = std::memchr(FText.data() + from, c, FText.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - FText.data()) : std::string_view::npos;
    }

    std::string_view FText;
    std::size_t FCr;
    std::size_t FLf;
};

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
    TLineBreaks breaks(bytes);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const TLineEnd end = breaks.After(start);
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
    TLineBreaks breaks(text);
    std::size_t start = 0;
    while (start < text.size()) {
        const TLineEnd end = breaks.After(start);
        onLine(text.substr(start, end.End - start));
        start = end.Next;
    }
}
