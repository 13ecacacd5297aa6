// The window program's command line, answered before any window exists: --help, --version, at most one FILE, and
// the options of Qt itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The usage line, which a malformed command line prints on standard error.
inline constexpr std::string_view WindowUsageLine = "Usage: kalvero [FILE]";

/// The text of --help: the synopsis, what the program does, FILE and the options.
std::string WindowHelpText();

/// What the command line asks for.
struct TWindowCommand {
    /// The text to print instead of starting the window: --help or --version, the first of them.
    std::optional<std::string> Info;
    /// The file to load once the window is shown.
    std::optional<std::string> File;
    /// Why the command line is malformed: an unknown option or a second FILE; empty when it is not.
    std::string Error;
};

/// {"--version"} -> Info "kalvero 1.0.0\n"; {"film.srt"} -> File "film.srt"; {"-x"} -> Error "unknown option '-x'".
/// --help and --version win over an error; arguments after "--" are file names; Qt's own options
/// ("-platform offscreen", "-style=fusion", "-reverse") are left for Qt.
TWindowCommand ParseWindowCommand(const std::vector<std::string_view>& args);
