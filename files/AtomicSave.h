// Writing a file without ever losing the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <optional>

#include "core/Error.h"
#include "files/FileIdentity.h"
#include "files/MappedFile.h"
#include "process/FileDescriptor.h"
#include "process/SignalPolicy.h"

/// The one file that a save may replace, such as the file it was made from, and the message it fails with when the
/// name leads to another file, or to none, or the file is no longer in that state.
struct TExpectedTarget {
    TFileIdentity File;
    std::string Changed;
};

/// A file written in pieces into a temporary file beside fileName, which replaces fileName only at Commit.
/// Without a Commit, or when it fails, the temporary file is removed and fileName keeps its old content (or stays absent);
/// so it is when an ending signal ends the process meanwhile (see TSignalCleanup), and a file made where a link
/// pointed to nothing goes too.
/// A device or a pipe, such as /dev/null, has no content to keep and is written in place, and so is a descriptor of
/// this process named as /dev/stdout, /dev/fd/N or /proc/self/fd/N: ">> log" appends.
class TAtomicFile {
public:
    /// Checks the target and creates the temporary file. fileName is first opened for writing as given, without
    /// cutting it, so that the system decides as it would for "> fileName": permissions, a link it refuses to
    /// follow (fs.protected_symlinks), a read-only file system. Fails with "Cannot create file %s" (full name) when
    /// the system refuses, the folder is missing or closed to us, a folder has that name, the existing file is
    /// read-only, or a pipe has no reader; nothing is left behind then.
    /// With expected, the name must lead to that very file in that state when the temporary file is made and again
    /// just before the rename, or the save fails with expected's message and leaves the file there as it is.
    explicit TAtomicFile(const std::string& fileName, std::optional<TExpectedTarget> expected = std::nullopt);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    /// Whether the bytes go to the target itself, where it stands (a device, a pipe, a descriptor of this process).
    bool InPlace() const noexcept { return FInPlace; }
    /// Appends bytes; fails with "Stream write error" when the system takes only part of them (a full disk).
    void Write(std::string_view bytes);
    /// Puts bytes at offset of the temporary file, from any thread at once; fails as Write does. Only for a file that
    /// is not written in place.
    void WriteAt(std::uint64_t offset, std::string_view bytes) const;
    /// A mapping of the first size bytes of the temporary file, which it holds already, to write through; nothing
    /// when the system refuses one. Only for a file that is not written in place.
    std::optional<TWritableMapping> MapFirst(std::size_t size) const;
    /// Makes the temporary file size bytes long; fails as Write does.
    void Resize(std::uint64_t size) const;
    /// Renames the temporary file over the target, which keeps its permission bits and, where this process may set
    /// them, its owner and group; a new file gets 0666 less the umask. When the target held any bytes, the new ones
    /// reach the disk before the rename, and the rename after it, so that a crash leaves the old file or the new one:
    /// a new file, or one that was empty, has nothing to lose and is left to the system, as the shell's "> name" is.
    /// Fails with "Stream write error" or "Cannot create file %s".
    void Commit();

private:
    void Open();
    /// Fails with the expected target's message unless the name still leads to that file in that state.
    void CheckExpected() const;
    /// Removes what an uncommitted save made: the temporary file, and the file made for a link that pointed nowhere.
    void Discard() noexcept;

    std::string FFileName;
    std::optional<TExpectedTarget> FExpected;
    // The folder that holds the target and the temporary file, and their names in it.
    TFileDescriptor FFolder;
    std::string FTargetName;
    std::string FTempName;
    // The target as the system opened it through fileName, and whether that open made it.
    TFileDescriptor FTarget;
    bool FMadeTarget = false;
    // Removes the file made for a link that pointed nowhere when a signal ends the process before the rename.
    TSignalCleanup FMadeCleanup;
    // What the bytes go to: the temporary file, or the target itself when it is written in place.
    TFileDescriptor FFile;
    bool FInPlace = false;
    // Whether the target held bytes that the rename drops, which the new ones must be on the disk to replace.
    bool FReplacesBytes = false;
    // Bytes written so far, and how many of them the disk has been asked to take while writing goes on.
    std::size_t FWritten = 0;
    std::size_t FFlushStarted = 0;
    TSignalCleanup FCleanup;
};

/// "Cannot create file %s", with the system's reason when the file is not at fault, since no other file could be
/// made either: descriptors (EMFILE, ENFILE), the disk or a quota (ENOSPC, EDQUOT) run out ->
/// "Cannot create file out.srt: Too many open files".
TError CannotCreate(const std::string& fileName, int error);

/// A fresh name for a temporary file, ".kalvero-" and 8 random letters or digits and ".tmp", drawn from the
/// system's random source, which any number of threads may share.
std::string TemporaryName();

/// Writes bytes to a temporary file beside fileName, flushes it and renames it over fileName, keeping the old permission bits.
/// Fails with "Cannot create file %s" or "Stream write error", or as TAtomicFile with expected; on failure fileName
/// keeps its old content and no temporary file stays.
void SaveFileAtomically(const std::string& fileName, std::string_view bytes,
                        std::optional<TExpectedTarget> expected = std::nullopt);
