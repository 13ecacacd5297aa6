/*
 * Opens a file once and gives its bytes as one view, backed by a mapping or by a string that
 * ReadAll fills. The constructor takes the identity of a regular file before any of its bytes, so
 * that CheckUnchanged can later compare the same open descriptor with it. The format picks how
 * faults show: a failed read throws for MicroDVD, while SubRip keeps the bytes that came before
 * it.
 */
#include "files/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool FolderOfExists(const std::string& fileName)
{
    // The folder part by example: "film.srt" -> ".", "/film.srt" -> "/", "subs/film.srt" ->
    // "subs".
    const std::size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Reads fd to its end onto bytes, but never more than maxBytes + 1 bytes; gives the errno of a failed read, or 0.
/// What does not fit the first block goes into further ones, joined at the end, so that bytes are never held twice
/// over while a buffer grows. The size of a regular file is only a hint: it may grow meanwhile.
int ReadAll(int fd, std::size_t sizeHint, std::size_t maxBytes, std::string& bytes)
{
    // Without a limit maxBytes is SIZE_MAX and maxBytes + 1 wraps to 0; the larger of the two
    // keeps most at SIZE_MAX.
    const std::size_t most = std::max(maxBytes, maxBytes + 1);
    // The byte beyond the hint lets a file of the hinted size end within one block: 100 bytes
    // leave one of 101 free, and the read for it gives 0, the end.
    std::size_t blockSize = std::min(most, sizeHint > 0 ? sizeHint + 1 : std::size_t(65536));
    std::vector<std::string> blocks;
    std::size_t total = 0;
    int error = 0;
    for (bool end = false; !end && error == 0 && total <= maxBytes;) {
        std::string block(blockSize, '\0');
        std::size_t used = 0;
        while (used < block.size()) {
            const ssize_t n = ::read(fd, block.data() + used, block.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) {
                end = true;
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        total += used;
        block.resize(used);
        blocks.push_back(std::move(block));
        // A long pipe with maxBytes 100000 fills 65536 bytes, then a block of 34465, the smallest
        // of the three; total is then 100001, which ends the loop and shows the caller that the
        // limit is passed.
        blockSize = std::min({most - total, blockSize * 2, std::size_t(64) << 20});
    }
    if (blocks.size() == 1) {
        bytes = std::move(blocks.front());
        return error;
    }
    bytes.reserve(total);
    for (std::string& block : blocks) {
        bytes += block;
        // The swap frees the block's memory as soon as it is copied; clear would keep its
        // capacity.
        std::string().swap(block);
    }
    return error;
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

TError ChangedWhileRead(const std::string& fileName)
{
    return TError("File " + fileName + " changed while it was read");
}

TFileBytes::TFileBytes(const std::string& fileName, TFormat format, bool map, std::size_t maxBytes, bool populate)
    : FFileName(fileName)
{
    const bool sub = format == TFormat::MicroDvd;
    const auto openFailure = [&](int error) {
        return TError(sub ? "Cannot open file " + fileName : SrtErrorMessage(error, fileName));
    };
    const auto readFailure = [&](int error) {
        return TError(sub ? "Cannot read file " + fileName : SrtErrorMessage(error, fileName));
    };
    FFd = TFileDescriptor::Open(fileName, O_RDONLY | O_CLOEXEC);
    if (!FFd)
        throw openFailure(errno);
    struct stat st {};
    if (::fstat(FFd.Get(), &st) != 0)
        throw readFailure(errno);
    // A folder opens for reading, but it is no file to load.
    if (S_ISDIR(st.st_mode))
        throw openFailure(EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (regular)
        FOpened = TFileIdentity::Of(st);
    // Refuses by size alone, before anything is mapped or read; the check after ReadAll catches
    // pipes and files that grew.
    if (sub && regular && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw TError("Text exceeds memo capacity");

    // A length of 0 cannot be mapped, and files such as those under /proc may report 0 yet hold
    // text, so ReadAll takes them.
    if (map && regular && st.st_size > 0)
        FMapped = TMappedFile::Map(FFd.Get(), static_cast<std::size_t>(st.st_size), populate);
    if (FMapped) {
        FBytes = FMapped->Bytes();
        return;
    }
    const int error =
        ReadAll(FFd.Get(), regular ? static_cast<std::size_t>(st.st_size) : 0, sub ? maxBytes : SIZE_MAX, FRead);
    if (sub && FRead.size() > maxBytes)
        throw TError("Text exceeds memo capacity");
    if (error != 0 && sub)
        throw readFailure(error);
    if (error != 0)
        FReadFault = TError(SrtErrorMessage(error, fileName));
    FBytes = FRead;
}

void TFileBytes::CheckUnchanged() const
{
    if (!FOpened)
        return;
    const std::optional<TFileIdentity> now = TFileIdentity::OfDescriptor(FFd.Get());
    if (!now || !now->SameVersion(*FOpened) || FLostBytes || (FMapped && FMapped->LostBytes()))
        throw ChangedWhileRead(FFileName);
}

void TFileBytes::Release()
{
    // Asked before the mapping goes; the earlier answer is kept, so a second Release does not
    // clear it.
    FLostBytes = FLostBytes || (FMapped && FMapped->LostBytes());
    FMapped.reset();
    std::string().swap(FRead);
    FBytes = {};
}
