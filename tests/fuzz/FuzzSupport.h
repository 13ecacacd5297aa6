// What every fuzz target shares: the property check, a reader of the fuzz bytes, and a file that holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/SubList.h"

/// The input being replayed, named in a failure report; empty while libFuzzer runs.
inline std::string& FuzzInputName()
{
    static std::string name;
    return name;
}

/// A broken property ends the process, so that libFuzzer keeps the input and a replay test fails.
[[noreturn]] inline void FuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    if (!FuzzInputName().empty())
        std::fprintf(stderr, "input: %s\n", FuzzInputName().c_str());
    std::abort();
}

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            FuzzFail(#cond, __FILE__, __LINE__);                                                                       \
    } while (false)

/// Takes the fuzz bytes front to back; past the end every value is 0 and every text empty.
class TFuzzBytes {
public:
    TFuzzBytes(const std::uint8_t* data, std::size_t size) : FData(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte()
    {
        if (FData.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(FData[0]);
        FData.remove_prefix(1);
        return b;
    }

    /// Four bytes, little end first, as a two's-complement 32-bit value.
    std::int32_t Int32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(Byte()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }

    std::int64_t Int64()
    {
        const auto low = static_cast<std::uint32_t>(Int32());
        const auto high = static_cast<std::uint32_t>(Int32());
        return static_cast<std::int64_t>((std::uint64_t(high) << 32) | low);
    }

    /// A text of at most maxLength bytes, its length given by the next byte.
    std::string_view Text(std::size_t maxLength) { return Take(Byte() % (maxLength + 1)); }

    std::string_view Take(std::size_t count)
    {
        const std::string_view taken = FData.substr(0, count);
        FData.remove_prefix(taken.size());
        return taken;
    }

    std::string_view Rest() const { return FData; }

private:
    std::string_view FData;
};

/// A file in memory holding the given bytes, reached through a name as the readers want it.
class TFuzzFile {
public:
    explicit TFuzzFile(std::string_view bytes)
    {
        FFd = ::memfd_create("kalvero-fuzz", MFD_CLOEXEC);
        if (FFd < 0)
            FuzzFail("memfd_create", __FILE__, __LINE__);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                FuzzFail("write to the memory file", __FILE__, __LINE__);
            done += static_cast<std::size_t>(n);
        }
        FName = "/proc/self/fd/" + std::to_string(FFd);
    }
    ~TFuzzFile() { ::close(FFd); }
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    const std::string& Name() const { return FName; }
    /// What the file holds now.
    std::string Bytes() const
    {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::pread(FFd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }

private:
    int FFd = -1;
    std::string FName;
};

/// The message of the integer text conversion for a rejected text: the text up to its first NUL, quoted.
inline std::string NotAnInteger(std::string_view text)
{
    return "'" + std::string(text.substr(0, text.find('\0'))) + "' is not a valid integer value";
}

/// Runs the step and gives the message of the TError it throws, or none when it succeeds.
template <class TStep>
std::optional<std::string> Rejection(TStep&& step)
{
    try {
        step();
        return std::nullopt;
    } catch (const TError& e) {
        return e.what();
    }
}

/// Hands the lines to parse one by one, as Load does, and stops at the first rejected one, giving its message.
template <class TParse>
std::optional<std::string> ParseUntilRejected(const std::vector<std::string>& lines, TSubList& subs, TParse parse)
{
    for (const std::string& line : lines)
        if (auto error = Rejection([&] { parse(line, subs); }))
            return error;
    return std::nullopt;
}

/// Both lists hold the same records in the same order.
inline bool SameRecords(const TSubList& a, const TSubList& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TSub& x = a.Items(i);
        const TSub& y = b.Items(i);
        if (x.Start != y.Start || x.Stop != y.Stop || x.Text != y.Text || a.IsKept(i) != b.IsKept(i))
            return false;
    }
    return true;
}
