#include "files/AtomicSave.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"
#include "files/SaveTarget.h"

namespace {

/// A new empty file in folder, made with the mode 0666 less the umask and watched by cleanup; -1 when it cannot be made.
int CreateTempFile(const std::string& folder, std::string& name, TSignalCleanup& cleanup)
{
    static std::minstd_rand random(std::random_device{}());
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.kalvero-";
        for (int i = 0; i < 8; ++i)
            name += Digits[random() % (sizeof Digits - 1)];
        name += ".tmp";
        cleanup.Watch(name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    cleanup.Forget();
    name.clear();
    return -1;
}

/// Gives the new file the owner and the group of the one it replaces, as far as this process may: root may give
/// any owner, others only a group they belong to. What cannot be kept stays as made, as it always was.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& fileName)
    : FFileName(fileName)
{
    const TError cannotCreate("Cannot create file " + fileName);

    // A symbolic link stays a link: the file it points to is the one replaced, or made when it is missing.
    const TSaveTarget target = ResolveSaveTarget(fileName);
    if (target.Descriptor >= 0) {
        // A descriptor that the process was given, as the shell gives "> log" or ">> log" to /dev/stdout, is
        // written where it stands: replacing its file would drop what others wrote there before and after.
        const int flags = ::fcntl(target.Descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            throw cannotCreate;
        FFd = ::fcntl(target.Descriptor, F_DUPFD_CLOEXEC, 0);
        if (FFd < 0)
            throw cannotCreate;
        FInPlace = true;
        return;
    }
    FTarget = target.Path;
    struct stat st {};
    const bool exists = ::stat(FTarget.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // A rename would put a plain file in the place of a device or a pipe. A pipe that nobody reads fails at
        // once instead of waiting for a reader; writing then waits as usual.
        FFd = ::open(FTarget.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (FFd < 0)
            throw cannotCreate;
        const int flags = ::fcntl(FFd, F_GETFL);
        if (flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(FFd);
            FFd = -1;
            throw cannotCreate;
        }
        FInPlace = true;
        return;
    }
    if (exists) {
        // A rename would replace a folder's name or a read-only file without a word, so both are refused here.
        // A file without any write bit is read-only for root as well.
        if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(FTarget.c_str(), W_OK) != 0)
            throw cannotCreate;
    } else if (errno != ENOENT) {
        throw cannotCreate;
    }

    const std::size_t slash = FTarget.find_last_of('/');
    FFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : FTarget.substr(0, slash);
    FFd = CreateTempFile(FFolder, FTempName, FCleanup);
    if (FFd < 0)
        throw cannotCreate;
    // A replaced file keeps its owner and group, then its permission bits, which a change of owner may clear.
    if (exists) {
        KeepOwner(FFd, st);
        if (::fchmod(FFd, st.st_mode & 07777) != 0) {
            ::close(FFd);
            FFd = -1;
            ::unlink(FTempName.c_str());
            FTempName.clear();
            throw cannotCreate;
        }
    }
}

TAtomicFile::~TAtomicFile()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FTempName.empty())
        ::unlink(FTempName.c_str());
}

void TAtomicFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TError("Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(n));
        FWritten += static_cast<std::size_t>(n);
    }
#ifdef __linux__
    // A large file starts on its way to the disk while the rest is still being made, so that the flush before
    // the rename has little left to wait for. Only a hint: a failure here shows again at that flush.
    constexpr std::size_t step = std::size_t(8) << 20;
    if (!FInPlace && FWritten - FFlushStarted >= step) {
        ::sync_file_range(FFd, static_cast<off_t>(FFlushStarted), static_cast<off_t>(FWritten - FFlushStarted),
                          SYNC_FILE_RANGE_WRITE);
        FFlushStarted = FWritten;
    }
#endif
}

void TAtomicFile::Commit()
{
    // A device or a pipe may refuse fsync, and a descriptor is written as standard output is; only a file that is
    // about to replace another has to reach the disk first.
    const bool synced = FInPlace || ::fsync(FFd) == 0;
    const int fd = FFd;
    FFd = -1;
    if (!synced || (::close(fd) != 0 && errno != EINTR))
        throw TError("Stream write error");
    if (FInPlace)
        return;
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0)
        throw TError("Cannot create file " + FFileName);
    FTempName.clear();
    FCleanup.Forget();
    // Makes the rename itself durable; a folder that cannot be synced changes nothing about the result.
    const int folder = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void SaveFileAtomically(const std::string& fileName, std::string_view bytes)
{
    TAtomicFile file(fileName);
    file.Write(bytes);
    file.Commit();
}
