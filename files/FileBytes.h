// The bytes of a file as it was opened, mapped or read whole, and whether the file is still that file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/Format.h"
#include "files/FileIdentity.h"
#include "files/MappedFile.h"
#include "process/FileDescriptor.h"

/// The bytes of a file, held once: a regular file mapped when asked and possible, anything else read into memory to
/// its end. Bytes lost to a file cut short while it is mapped read as zeros, and CheckUnchanged fails.
class TFileBytes {
public:
    /// Opens and reads fileName. MicroDVD fails with "Cannot open file %s" (full name; also for a folder), "Cannot read
    /// file %s", or "Text exceeds memo capacity" when the file is longer than maxBytes (a file is never read beyond
    /// maxBytes + 1 bytes); SubRip fails with SrtErrorMessage when the file cannot be opened, and when reading it fails
    /// later on, the bytes end there and ReadFault tells why. A mapping is made with every page in place, unless
    /// populate is false (TMappedFile::Map).
    TFileBytes(const std::string& fileName, TFormat format, bool map, std::size_t maxBytes, bool populate = true);
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    /// The bytes read; empty once Release is called.
    std::string_view Bytes() const noexcept { return FBytes; }
    /// What stopped a SubRip file's reading before its end, if anything did.
    const std::optional<TError>& ReadFault() const noexcept { return FReadFault; }
    /// A regular file as it was when it was opened; none for a pipe or a device.
    const std::optional<TFileIdentity>& Identity() const noexcept { return FOpened; }
    /// Fails with ChangedWhileRead when the file is a regular one that is no longer in the state it was in when it
    /// was opened (TFileIdentity::SameVersion), or that lost bytes of its mapping to being cut short.
    void CheckUnchanged() const;
    /// Gives the bytes up, once nothing refers to them; whether the mapping had lost bytes by then still counts.
    void Release();
    /// TMappedFile::Forget of a mapping; bytes read into memory stay as they are.
    void Forget(std::size_t begin, std::size_t end) const noexcept
    {
        if (FMapped)
            FMapped->Forget(begin, end);
    }

private:
    std::string FFileName;
    TFileDescriptor FFd;
    std::optional<TFileIdentity> FOpened;
    std::optional<TMappedFile> FMapped;
    // Whether the mapping, given up, had lost bytes by then.
    bool FLostBytes = false;
    std::string FRead;
    std::string_view FBytes;
    std::optional<TError> FReadFault;
};

/// "File %s changed while it was read": another program changed or shortened the input while it was being read.
TError ChangedWhileRead(const std::string& fileName);

/// The message for a failed open, read or close of a ".srt" file, chosen by errno: ENOENT -> "File not found", or
/// "Invalid filename" when the folder of fileName does not exist either; ENOTDIR -> "Invalid filename"; EMFILE, ENFILE ->
/// "Too many open files"; EACCES, EPERM, EISDIR -> "File access denied"; any other n -> "I/O error n".
std::string SrtErrorMessage(int error, const std::string& fileName);
