// A regular file's bytes mapped into memory, read-only, so that a large input is read without being copied.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// A mapping of a whole regular file. Pages come in straight from the system's cache, so that neither a copy is made
/// nor fresh memory is filled. Should another program shorten the file while it is mapped, reading the lost bytes
/// raises SIGBUS; EndOnLostBytes says what the process does then.
class TMappedFile {
public:
    /// The mapping of fileName when it is a regular file of 1 to maxSize bytes that can be opened and mapped; nothing
    /// otherwise, and the caller reads the file its usual way, which also tells why it cannot be read.
    static std::optional<TMappedFile> Map(const std::string& fileName, std::size_t maxSize);

    TMappedFile(TMappedFile&& other) noexcept;
    TMappedFile& operator=(TMappedFile&& other) noexcept;
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile();

    std::string_view Bytes() const noexcept { return {FData, FSize}; }

    /// From now on, bytes lost to a shortened file end the process: message goes to standard error, the temporary
    /// files that SIGINT would remove are removed, and the exit status is 1.
    static void EndOnLostBytes(const std::string& message);

private:
    TMappedFile(const char* data, std::size_t size) : FData(data), FSize(size) {}

    const char* FData = nullptr;
    std::size_t FSize = 0;
};
