// The one error type of Kalvero: its message is the exact text the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

/// A failure of any command; what() is the message, word for word.
class TError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    /// A failure with the system's reason for it (Reason).
    TError(const std::string& message, std::string reason) : std::runtime_error(message), FReason(std::move(reason)) {}

    /// The line of the file, counted from 1, that caused the failure, when one line did.
    std::optional<std::uint64_t> Line() const noexcept { return FLine; }
    /// Names the line that caused the failure; the message stays as it is.
    void SetLine(std::uint64_t line) noexcept { FLine = line; }
    /// Why the system refused, in its own words ("Permission denied"), when it said; the message need not hold it.
    const std::string& Reason() const noexcept { return FReason; }

private:
    std::optional<std::uint64_t> FLine;
    std::string FReason;
};

/// How many bytes of a quoted text a shown message keeps.
inline constexpr std::size_t QuotedTextShown = 100;

/// The message with its quoted text, from the first "'" to the last, cut to its first QuotedTextShown bytes and "..."
/// when it is longer, so that a huge line still gives a short message. A short quoted text stays as it is.
std::string ShortenQuoted(std::string_view message);
