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
    /// file on its own. With populate, every page is mapped at once; else each as it is first read, by whichever
    /// thread reads it.
    static std::optional<TMappedFile> Map(int fd, std::size_t size, bool populate = true);

    TMappedFile(TMappedFile&& other) noexcept;
    TMappedFile& operator=(TMappedFile&& other) noexcept;
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile();

    std::string_view Bytes() const noexcept { return {FData, FSize}; }
    /// Whether some of the bytes were lost to a file cut short, and read as zeros.
    bool LostBytes() const noexcept;
    /// Gives back the pages that lie wholly between the offsets begin and end, so that they no longer count as this
    /// process's memory; read again, they come back from the system's cache of the file. Any thread may call it.
    void Forget(std::size_t begin, std::size_t end) const noexcept;

private:
    TMappedFile(const char* data, std::size_t size, int slot) : FData(data), FSize(size), FSlot(slot) {}

    const char* FData = nullptr;
    std::size_t FSize = 0;
    // Where the signal handler finds the mapping; -1 for none.
    int FSlot = -1;
};

/// A mapping of the first bytes of a file open for reading and writing, through which bytes are written to the file.
class TWritableMapping {
public:
    /// The first size bytes (1 or more) of the file fd, which holds them already; nothing when the system refuses.
    static std::optional<TWritableMapping> Map(int fd, std::size_t size);

    TWritableMapping(TWritableMapping&& other) noexcept;
    TWritableMapping& operator=(TWritableMapping&& other) noexcept;
    TWritableMapping(const TWritableMapping&) = delete;
    TWritableMapping& operator=(const TWritableMapping&) = delete;
    ~TWritableMapping();

    char* Data() const noexcept { return FData; }
    std::size_t Size() const noexcept { return FSize; }
    /// Lets the pages that lie wholly between the offsets begin and end go from this process's memory; what was
    /// written through them stays the file's. Any thread may call it.
    void Forget(std::size_t begin, std::size_t end) const noexcept;

private:
    TWritableMapping(char* data, std::size_t size) : FData(data), FSize(size) {}

    char* FData = nullptr;
    std::size_t FSize = 0;
};

/// When address lies in a mapping whose file was cut short, maps zeros over its pages from there to its end, notes
/// the loss and gives true; false for any other address. Safe in a signal handler.
bool CoverLostBytes(const void* address) noexcept;
