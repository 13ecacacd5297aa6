#include "files/AtomicSave.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

#include "core/Error.h"
#include "files/SaveTarget.h"

namespace {

/// "a/b/film.srt" -> "a/b" and "film.srt"; "film.srt" -> "." and "film.srt"; "/film.srt" -> "/" and "film.srt".
std::pair<std::string, std::string> SplitName(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return {".", name};
    const std::size_t folderEnd = name.find_last_not_of('/', slash);
    return {folderEnd == std::string::npos ? "/" : name.substr(0, folderEnd + 1), name.substr(slash + 1)};
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Whether name in folder is, by that name and without following a link, the file open as fd.
bool NamesOpenFile(const TFileDescriptor& folder, const std::string& name, const TFileDescriptor& fd)
{
    struct stat named {
    }, opened{};
    return ::fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd.Get(), &opened) == 0 &&
           SameFile(named, opened);
}

/// Gives the new file the owner and the group of the one it replaces, as far as this process may: root may give
/// any owner, others only a group they belong to. What cannot be kept stays as made, as it always was.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

} // namespace

TError CannotCreate(const std::string& fileName, int error)
{
    std::string message = "Cannot create file " + fileName;
    if (error == EMFILE || error == ENFILE || error == ENOSPC || error == EDQUOT)
        message += std::string(": ") + std::strerror(error);
    // Made whole by its constructor: with no descriptor left, a sanitizer cannot check a call on it.
    return TError(message, error != 0 ? std::strerror(error) : "");
}

namespace {

/// "Stream write error", with the system's reason when it gave one.
TError WriteError(int error)
{
    return TError("Stream write error", error != 0 ? std::strerror(error) : "");
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& fileName, std::optional<TExpectedTarget> expected)
    : FFileName(fileName), FExpected(std::move(expected))
{
    // A failure while opening leaves nothing behind, as a save without a Commit does.
    try {
        Open();
    } catch (...) {
        Discard();
        throw;
    }
}

void TAtomicFile::Open()
{
    const auto cannotCreate = [this] { return CannotCreate(FFileName, errno); };
    errno = 0;

    // A symbolic link stays a link: the file it points to is the one replaced, or made when it is missing.
    const TSaveTarget target = ResolveSaveTarget(FFileName);
    if (target.Descriptor >= 0) {
        // A descriptor that the process was given, as the shell gives "> log" or ">> log" to /dev/stdout, is
        // written where it stands: replacing its file would drop what others wrote there before and after.
        const int flags = ::fcntl(target.Descriptor, F_GETFL);
        if (flags < 0)
            throw cannotCreate();
        if ((flags & O_ACCMODE) == O_RDONLY)
            throw CannotCreate(FFileName, EBADF);
        FFile = TFileDescriptor(::fcntl(target.Descriptor, F_DUPFD_CLOEXEC, 0));
        if (!FFile)
            throw cannotCreate();
        FInPlace = true;
        return;
    }
    struct stat st {};
    const bool exists = ::stat(FFileName.c_str(), &st) == 0;
    if (FExpected && !exists)
        throw TError(FExpected->Changed);
    if (!exists && errno != ENOENT)
        throw cannotCreate();
    // A rename would replace a folder's name without a word.
    if (exists && S_ISDIR(st.st_mode))
        throw CannotCreate(FFileName, EISDIR);
    struct stat named {};
    const bool linked = ::lstat(FFileName.c_str(), &named) == 0 && S_ISLNK(named.st_mode);

    // The temporary file goes into the folder of the file replaced: the one the link leads to, or the one the
    // system finds by the folder part of the name, every link in it followed by the system's own rules.
    std::string folder;
    std::tie(folder, FTargetName) = SplitName(linked ? target.Path : FFileName);
    FFolder = TFileDescriptor::Open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!FFolder)
        throw cannotCreate();

    struct stat opened {};
    if (exists || linked) {
        // The system decides whether the name may be written, as it would for "> name"; nothing is cut, and a
        // link that points nowhere yet gets its file made here, where the system allows it. Only then is the
        // file replaced, by a rename that would not ask.
        FTarget = FMadeCleanup.Open(FFileName, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, !exists, FFolder,
                                    FTargetName);
        if (!FTarget)
            throw cannotCreate();
        FMadeTarget = !exists;
        if (::fstat(FTarget.Get(), &opened) != 0)
            throw cannotCreate();
        if (FExpected && !TFileIdentity::Of(opened).SameVersion(FExpected->File))
            throw TError(FExpected->Changed);
        if (S_ISCHR(opened.st_mode) || S_ISBLK(opened.st_mode) || S_ISFIFO(opened.st_mode) ||
            S_ISSOCK(opened.st_mode)) {
            // A rename would put a plain file in the place of a device or a pipe. A pipe that nobody reads has
            // failed the open at once instead of waiting for a reader; writing then waits as usual.
            const int flags = ::fcntl(FTarget.Get(), F_GETFL);
            if (flags < 0 || ::fcntl(FTarget.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
                throw cannotCreate();
            FFile = std::move(FTarget);
            FInPlace = true;
            return;
        }
        // The file opened must be the one the rename replaces, and a file without any write bit is read-only
        // for root as well.
        if (!S_ISREG(opened.st_mode) || !NamesOpenFile(FFolder, FTargetName, FTarget))
            throw CannotCreate(FFileName, 0);
        if (exists && (opened.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            throw CannotCreate(FFileName, EACCES);
    }

    for (int attempt = 0; attempt < 100 && !FFile; ++attempt) {
        std::string name = TemporaryName();
        FFile = FCleanup.Create(FFolder, name);
        if (FFile)
            FTempName = std::move(name);
        else if (errno != EEXIST)
            break;
    }
    if (!FFile)
        throw cannotCreate();
    FReplacesBytes = exists && opened.st_size > 0;
    // A replaced file keeps its owner and group, then its permission bits, which a change of owner may clear.
    if (exists) {
        KeepOwner(FFile.Get(), opened);
        if (::fchmod(FFile.Get(), opened.st_mode & 07777) != 0)
            throw cannotCreate();
    }
}

TAtomicFile::~TAtomicFile()
{
    Discard();
}

void TAtomicFile::Discard() noexcept
{
    FFile.Reset();
    if (!FTempName.empty()) {
        ::unlinkat(FFolder.Get(), FTempName.c_str(), 0);
        FTempName.clear();
    }
    FCleanup.Forget();
    // The file made for a link goes again, unless something else has been put there or written to it meanwhile.
    struct stat opened {};
    if (FMadeTarget && NamesOpenFile(FFolder, FTargetName, FTarget) && ::fstat(FTarget.Get(), &opened) == 0 &&
        opened.st_size == 0)
        ::unlinkat(FFolder.Get(), FTargetName.c_str(), 0);
    FMadeTarget = false;
    FMadeCleanup.Forget();
}

void TAtomicFile::Write(std::string_view bytes)
{
    const std::size_t written = WriteAll(FFile.Get(), bytes);
    FWritten += written;
    if (written != bytes.size())
        throw WriteError(errno);
#ifdef __linux__
    // A large file starts on its way to the disk while the rest is still being made, so that the flush before
    // the rename has little left to wait for. Only a hint: a failure here shows again at that flush.
    constexpr std::size_t step = std::size_t(8) << 20;
    if (FReplacesBytes && FWritten - FFlushStarted >= step) {
        ::sync_file_range(FFile.Get(), static_cast<off_t>(FFlushStarted), static_cast<off_t>(FWritten - FFlushStarted),
                          SYNC_FILE_RANGE_WRITE);
        FFlushStarted = FWritten;
    }
#endif
}

void TAtomicFile::WriteAt(std::uint64_t offset, std::string_view bytes) const
{
    if (WriteAllAt(FFile.Get(), bytes, offset) != bytes.size())
        throw WriteError(errno);
#ifdef __linux__
    // As Write does: the piece starts on its way to the disk at once.
    if (FReplacesBytes)
        ::sync_file_range(FFile.Get(), static_cast<off_t>(offset), static_cast<off_t>(bytes.size()),
                          SYNC_FILE_RANGE_WRITE);
#endif
}

std::optional<TWritableMapping> TAtomicFile::MapFirst(std::size_t size) const
{
    return TWritableMapping::Map(FFile.Get(), size);
}

void TAtomicFile::Resize(std::uint64_t size) const
{
    int result;
    do {
        result = ::ftruncate(FFile.Get(), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw WriteError(errno);
}

void TAtomicFile::Commit()
{
    // A device or a pipe may refuse fsync, and a descriptor is written as standard output is; only a file that is
    // about to replace bytes has to reach the disk first.
    int error = FInPlace || !FReplacesBytes || ::fsync(FFile.Get()) == 0 ? 0 : errno;
    if (!FFile.Close() && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error != 0)
        throw WriteError(error);
    if (FInPlace)
        return;
    CheckExpected();
    // What the system allowed to be written is what is replaced: a file put in its place since then is not.
    struct stat now {};
    if (FTarget && ::fstatat(FFolder.Get(), FTargetName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        !NamesOpenFile(FFolder, FTargetName, FTarget))
        throw TError("Cannot create file " + FFileName);
    if (::renameat(FFolder.Get(), FTempName.c_str(), FFolder.Get(), FTargetName.c_str()) != 0)
        throw CannotCreate(FFileName, errno);
    FTempName.clear();
    FMadeTarget = false;
    FCleanup.Forget();
    FMadeCleanup.Forget();
    FTarget.Reset();
    // Makes the rename itself durable, after the bytes it names; a folder that cannot be synced changes nothing about
    // the result.
    if (!FReplacesBytes)
        return;
    const TFileDescriptor folder = TFileDescriptor::OpenAt(FFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder)
        ::fsync(folder.Get());
}

void TAtomicFile::CheckExpected() const
{
    struct stat now {};
    if (FExpected && (::fstatat(FFolder.Get(), FTargetName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                      !TFileIdentity::Of(now).SameVersion(FExpected->File)))
        throw TError(FExpected->Changed);
}

void SaveFileAtomically(const std::string& fileName, std::string_view bytes, std::optional<TExpectedTarget> expected)
{
    TAtomicFile file(fileName, std::move(expected));
    file.Write(bytes);
    file.Commit();
}

std::string TemporaryName()
{
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the random source (a system too old for it) the name is made unique in this process and unlikely
        // elsewhere; an O_EXCL open decides in any case.
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mixed = (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15u ^
                              static_cast<std::uint64_t>(::getpid()) << 32 ^
                              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed >> 8 | mixed << 56;
        }
    }
    std::string name = ".kalvero-";
    for (const unsigned char byte : random)
        name += Digits[byte % (sizeof Digits - 1)];
    return name + ".tmp";
}
