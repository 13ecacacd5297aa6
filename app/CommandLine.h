// The window program's command line as far as it is answered before any window exists: --help and --version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The text of --help: the synopsis, what the program does, FILE and the options.
std::string WindowHelpText();

/// What to print instead of starting the window: {"--version"} -> "kalvero 1.0.0\n", {"film.srt"} -> nothing.
/// The first --help or --version wins; arguments after "--" are file names ({"--", "--help"} -> nothing).
std::optional<std::string> InfoOptionText(const std::vector<std::string_view>& args);
