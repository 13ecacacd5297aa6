// The one error type of Kalvero: its message is the exact text the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

/// A failure of any command; what() is the message, word for word.
class TError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    /// The line of the file, counted from 1, that caused the failure, when one line did.
    std::optional<std::uint64_t> Line() const noexcept { return FLine; }
    /// Names the line that caused the failure; the message stays as it is.
    void SetLine(std::uint64_t line) noexcept { FLine = line; }

private:
    std::optional<std::uint64_t> FLine;
};

/// How many bytes of a quoted text a shown message keeps.
inline constexpr std::size_t QuotedTextShown = 100;

/// The message with its quoted text, from the first "'" to the last, cut to its first QuotedTextShown bytes and "..."
/// when it is longer, so that a huge line still gives a short message. A short quoted text stays as it is.
std::string ShortenQuoted(std::string_view message);
