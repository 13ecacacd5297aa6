// A regular file's bytes mapped into memory, read-only, so that a large input is read without being copied.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// A mapping of a whole regular file. Pages come in straight from the system's cache, so that neither a copy is made
/// nor fresh memory is filled. Should another program shorten the file while it is mapped, reading the lost bytes
/// raises SIGBUS; the signal policy's EndOnLostBytes says what the process does then.
class TMappedFile {
public:
    /// The mapping of the first size bytes (1 or more) of the open regular file fd; nothing when the system refuses
    /// it, and the caller reads the file its usual way. The mapping holds the file on its own.
    static std::optional<TMappedFile> Map(int fd, std::size_t size);

    TMappedFile(TMappedFile&& other) noexcept;
    TMappedFile& operator=(TMappedFile&& other) noexcept;
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile();

    std::string_view Bytes() const noexcept { return {FData, FSize}; }

private:
    TMappedFile(const char* data, std::size_t size) : FData(data), FSize(size) {}

    const char* FData = nullptr;
    std::size_t FSize = 0;
};
