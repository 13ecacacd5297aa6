// The one owner of an open file descriptor: closed once, when its owner goes, and never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

/// An open descriptor, or none (-1). Move-only; the destructor closes what it still holds.
class TFileDescriptor {
public:
    TFileDescriptor() noexcept = default;
    /// Takes over fd, which may be -1.
    explicit TFileDescriptor(int fd) noexcept : FFd(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    /// open(2) of name, tried again when a signal interrupts it; none when it fails, with errno set.
    static TFileDescriptor Open(const std::string& name, int flags, mode_t mode = 0);
    /// openat(2) of name in folder, likewise.
    static TFileDescriptor OpenAt(const TFileDescriptor& folder, const std::string& name, int flags, mode_t mode = 0);

    int Get() const noexcept { return FFd; }
    explicit operator bool() const noexcept { return FFd >= 0; }

    /// Closes the descriptor now; false when the system reports an error, which for a file written to may be the
    /// first word of a failed write. An interrupted close has closed the descriptor all the same.
    bool Close() noexcept;
    /// Closes whatever is held, without a word.
    void Reset() noexcept;

private:
    int FFd = -1;
};

/// Writes all of bytes to fd, again after a signal or a short write, and gives how many were written: fewer only when
/// write(2) failed or wrote nothing, errno telling why (ENOSPC for nothing). Safe in a signal handler.
std::size_t WriteAll(int fd, std::string_view bytes) noexcept;

/// WriteAll at offset with pwrite(2), which leaves the descriptor's own offset as it is, so that threads may write
/// to one file at once.
std::size_t WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) noexcept;
