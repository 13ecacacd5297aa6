// A regular file's bytes mapped into memory, read-only, so that a large input is read without being copied.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// A mapping of a whole regular file. Pages come in straight from the system's cache, so that neither a copy is made
/// nor fresh memory is filled. Should another program shorten the file while it is mapped, the bytes it lost read as
/// zeros from the first lost page on, and LostBytes says so (the signal policy's TakeOverLostBytes).
class TMappedFile {
public:
    /// The mapping of the first size bytes (1 or more) of the open regular file fd; nothing when the system refuses
    /// it, or too many files are mapped at once, and the caller reads the file its usual way. The mapping holds the
    /// file on its own.
    static std::optional<TMappedFile> Map(int fd, std::size_t size);

    TMappedFile(TMappedFile&& other) noexcept;
    TMappedFile& operator=(TMappedFile&& other) noexcept;
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile();

    std::string_view Bytes() const noexcept { return {FData, FSize}; }
    /// Whether some of the bytes were lost to a file cut short, and read as zeros.
    bool LostBytes() const noexcept;

private:
    TMappedFile(const char* data, std::size_t size, int slot) : FData(data), FSize(size), FSlot(slot) {}

    const char* FData = nullptr;
    std::size_t FSize = 0;
    // Where the signal handler finds the mapping; -1 for none.
    int FSlot = -1;
};

/// When address lies in a mapping whose file was cut short, maps zeros over its pages from there to its end, notes
/// the loss and gives true; false for any other address. Safe in a signal handler.
bool CoverLostBytes(const void* address) noexcept;
