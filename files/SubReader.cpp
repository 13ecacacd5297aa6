#include "files/SubReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"
#include "files/LineBreaks.h"

namespace {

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

namespace {

/// Whether every line break of the text is already a CR LF pair.
bool OnlyCrLfBreaks(std::string_view text)
{
    TLineBreaks breaks(text);
    for (TLineEnd end = breaks.After(0); end.End != std::string_view::npos; end = breaks.After(end.Next)) {
        if (end.Next - end.End != 2)
            return false;
    }
    return true;
}

} // namespace

TSubText ReadSubFile(const std::string& fileName, std::size_t maxText)
{
    TSubText file;
    std::string text = ReadWholeFile(fileName);
    file.Form.Encoding = DetectEncoding(text);
    if (file.Form.Encoding != TTextEncoding::EightBit)
        text = DecodeUtf16(text, file.Form.Encoding);
    // The mark is set aside before the first line is read, and the result gets it back.
    if (text.starts_with(Utf8Mark)) {
        text.erase(0, Utf8Mark.size());
        file.Form.Mark = true;
    }
    text.resize(std::min(text.size(), text.find('\0')));
    // A file written with CR LF breaks is its own text; only other breaks make a new one.
    if (!OnlyCrLfBreaks(text))
        text = NormalizeSubText(text);
    if (text.size() > maxText)
        throw TError("Text exceeds memo capacity");
    file.Text = std::move(text);
    return file;
}

std::string ReadSubText(const std::string& fileName, std::size_t maxText)
{
    return ReadSubFile(fileName, maxText).Text;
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
