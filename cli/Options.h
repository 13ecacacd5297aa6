// The command line of kalvero-retime: what to re-time, with which values, and where the result goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"

/// What the command line asks for.
enum class TAction { Retime, Help, Version };

/// The parsed command line; for Retime every field but Output is set.
struct TOptions {
    TAction Action = TAction::Retime;
    std::string First;
    std::string Last;
    TFormat Format = TFormat::MicroDvd;
    /// Empty or "-" for standard output.
    std::string Output;
    std::string Input;
};

/// The one-line synopsis.
extern const char* const UsageLine;

/// The text of --help: the synopsis, what the tool does, the options and the exit codes.
std::string HelpText();

/// {"--first", "100", "--last", "200", "film.sub"} -> Retime film.sub as MicroDVD to standard output.
/// The format comes from --format, else from INPUT's extension (".sub" or ".srt", in any ASCII case).
/// A malformed command line fails with a one-line description of what is wrong; --help and --version win at once.
TOptions ParseOptions(const std::vector<std::string_view>& args);
