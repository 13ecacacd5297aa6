// The one error type of Kalvero: its message is the exact text the user sees.
#pragma once

#include <stdexcept>
#include <string>

/// A failure of any command; what() is the message, word for word.
class TError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
