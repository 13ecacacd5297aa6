#include "app/CommandLine.h"

#ifndef KALVERO_VERSION
#define KALVERO_VERSION "unknown"
#endif

std::string WindowHelpText()
{
    return "Usage: kalvero [FILE]\n"
           "\n"
           "Opens the Kalvero window, which re-times a MicroDVD (.sub) or SubRip (.srt) subtitle file: every\n"
           "start and end value is mapped along one straight line onto the values that you type for the first\n"
           "and the last subtitle, and the result is saved in the same format.\n"
           "\n"
           "FILE, when given, is opened as if chosen in the Load dialog.\n"
           "\n"
           "Options:\n"
           "  --help     show this text\n"
           "  --version  show the version\n";
}

std::optional<std::string> InfoOptionText(const std::vector<std::string_view>& args)
{
    for (const std::string_view arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help")
            return WindowHelpText();
        if (arg == "--version")
            return std::string("kalvero " KALVERO_VERSION "\n");
    }
    return std::nullopt;
}
