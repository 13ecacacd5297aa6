#include "files/SubReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Error.h"
#include "files/LineBreaks.h"

namespace {

/// The bytes of the file, read at once; the file is closed before this returns. More than maxBytes fail with
/// "Text exceeds memo capacity": a regular file by its size, before anything is read, anything else as soon as
/// one byte too many has come, so that no more than maxBytes + 1 bytes are ever held.
std::string ReadWholeFile(const std::string& fileName, std::size_t maxBytes)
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
    const TError tooLong("Text exceeds memo capacity");
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw tooLong;

    // The size is only a hint: read on until the end, in case the file is not a regular one or grows meanwhile.
    // What does not fit the first block goes into further ones, joined at the end, so that bytes are never held
    // twice over while a buffer grows.
    const std::size_t most = std::max(maxBytes, maxBytes + 1);
    std::size_t blockSize =
        std::min(most, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : std::size_t(65536));
    std::vector<std::string> blocks;
    std::size_t total = 0;
    for (bool end = false; !end;) {
        std::string block(blockSize, '\0');
        std::size_t used = 0;
        while (used < block.size()) {
            const ssize_t n = ::read(fd, block.data() + used, block.size() - used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw TError("Cannot read file " + fileName);
            }
            if (n == 0) {
                end = true;
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        total += used;
        if (total > maxBytes)
            throw tooLong;
        block.resize(used);
        blocks.push_back(std::move(block));
        blockSize = std::min({most - total, blockSize * 2, std::size_t(64) << 20});
    }
    if (blocks.size() == 1)
        return std::move(blocks.front());
    std::string bytes;
    bytes.reserve(total);
    for (std::string& block : blocks) {
        bytes += block;
        std::string().swap(block);
    }
    return bytes;
}

/// How many line breaks of the text are a LF or a lone CR, each one byte shorter than the CR LF it becomes.
std::size_t ShortBreaks(std::string_view text)
{
    std::size_t count = 0;
    TLineBreaks breaks(text);
    for (TLineEnd end = breaks.After(0); end.End != std::string_view::npos; end = breaks.After(end.Next))
        count += end.Next - end.End == 1;
    return count;
}

/// The bytes with every line break made CR LF, in a text made exactly size bytes long.
std::string WithCrLfBreaks(std::string_view bytes, std::size_t size)
{
    std::string text;
    text.reserve(size);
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

} // namespace

std::string NormalizeSubText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    return WithCrLfBreaks(bytes, bytes.size() + ShortBreaks(bytes));
}

std::string_view SubTextOf(std::string_view bytes, std::string& made, std::size_t maxText)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    // The breaks that grow are counted first, so that a text too long for the pane is refused before it is made;
    // a file written with CR LF breaks is its own text.
    const std::size_t growth = ShortBreaks(bytes);
    if (bytes.size() + growth > maxText)
        throw TError("Text exceeds memo capacity");
    if (growth == 0)
        return bytes;
    made = WithCrLfBreaks(bytes, bytes.size() + growth);
    return made;
}

TSubText ReadSubFile(const std::string& fileName, std::size_t maxText)
{
    TSubText file;
    std::string text = ReadWholeFile(fileName, maxText);
    file.Form.Encoding = DetectEncoding(text);
    if (file.Form.Encoding != TTextEncoding::EightBit)
        text = DecodeUtf16(text, file.Form.Encoding);
    // The mark is set aside before the first line is read, and the result gets it back.
    if (text.starts_with(Utf8Mark)) {
        text.erase(0, Utf8Mark.size());
        file.Form.Mark = true;
    }
    std::string made;
    const std::string_view cut = SubTextOf(text, made, maxText);
    if (cut.data() == text.data())
        text.resize(cut.size());
    else
        text = std::move(made);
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
