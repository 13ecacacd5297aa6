/*
 * Sorts the arguments into a text to print, a file to open and an error, in one pass from left to
 * right. Two tables of Qt's option names let the pass step over what Qt will read itself; args is
 * left as it came. The three results are filled independently, the first of each kind winning, and
 * the caller ranks them by looking at Info before Error.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>

#ifndef KALVERO_VERSION
// Has to be a string literal: ParseWindowCommand joins it to the literals beside it.
#define KALVERO_VERSION "unknown"
#endif

namespace {

/// Qt's options that take a value, as "-name value" or "-name=value"; one or two dashes.
constexpr std::array<std::string_view, 18> QtValueOptions = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "style",
    "stylesheet",
    "display",
    "geometry",
    "title",
    "icon",
    "name",
    "visual",
    "ncols",
    "cmap",
};

/// Qt's options without a value.
constexpr std::array<std::string_view, 7> QtFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability", "qmljsdebugger",
};

/// "-style=fusion" -> "style"; "--platform" -> "platform".
std::string_view OptionName(std::string_view arg)
{
    // Needs a leading dash, which the caller has checked. Without "=", find gives npos and substr
    // keeps the whole rest.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    return arg.substr(0, arg.find('='));
}

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::string WindowHelpText()
{
    return std::string(WindowUsageLine) +
           "\n"
           "\n"
           "Opens the Kalvero window, which re-times a MicroDVD (.sub) or SubRip (.srt) subtitle file: every\n"
           "start and end value is mapped along one straight line onto the values that you type for the first\n"
           "and the last subtitle, and the result is saved in the same format. For a cut version, sync points\n"
           "re-time it by any number of known subtitles instead; \"Shift by...\" and \"Change frame rate...\"\n"
           "beside Convert fill them for a shift or a change of frame rate, and \"Sync to video or subtitle...\"\n"
           "finds them by the film's sound or a correctly timed subtitle, for you to check before Convert.\n"
           "\n"
           "FILE, when given, is opened as if chosen in the Load dialog.\n"
           "\n"
           "Options:\n"
           "  --help     show this text\n"
           "  --version  show the version\n"
           "\n"
           "The options of Qt, such as -platform or -style, are understood as well.\n"
           "\n"
           "Exit codes: 0 when the window is closed; 2 when the command line is malformed (an unknown option or more\n"
           "than one FILE).\n";
}

TWindowCommand ParseWindowCommand(const std::vector<std::string_view>& args)
{
    TWindowCommand command;
    bool options = true;
    // Counted by index because an option may take the next argument too: in {"-style", "fusion",
    // "a.srt"} "fusion" is skipped and "a.srt" becomes File. A value option at the very end just
    // steps past the size and ends the loop.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" and an empty argument count as file names, as does "-x" after "--".
        const bool option = options && arg.size() > 1 && arg[0] == '-';
        if (option && arg == "--") {
            options = false;
        } else if (option && (arg == "--help" || arg == "--version")) {
            if (!command.Info)
                command.Info = arg == "--help" ? WindowHelpText() : std::string("kalvero " KALVERO_VERSION "\n");
        } else if (option && Among(QtValueOptions, OptionName(arg))) {
            // The value follows, unless it came with "=".
            if (arg.find('=') == std::string_view::npos)
                ++i;
        } else if (option) {
            // The name is cut at "=", so a flag written with a value passes too.
            if (!Among(QtFlags, OptionName(arg)) && command.Error.empty())
                command.Error = "unknown option '" + std::string(arg) + "'";
        } else if (!command.File) {
            command.File = std::string(arg);
        } else if (command.Error.empty()) {
            // The loop goes on after an error, so {"-x", "--help"} still fills Info.
            command.Error = "more than one FILE: '" + std::string(arg) + "'";
        }
    }
    return command;
}
