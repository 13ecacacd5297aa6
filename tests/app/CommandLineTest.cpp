// The window program's --help and --version, answered before any window exists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace {

struct TInfoRow {
    const char* Name;
    std::vector<std::string_view> Args;
    /// "help", "version" or "" for starting the window.
    std::string_view Answer;
};

const TInfoRow InfoRows[] = {
    {"NoArguments", {}, ""},
    {"FileOnly", {"film.srt"}, ""},
    {"Help", {"--help"}, "help"},
    {"Version", {"--version"}, "version"},
    {"HelpAfterFile", {"film.srt", "--help"}, "help"},
    {"FirstOfBothWins", {"--version", "--help"}, "version"},
    {"FileNamedHelpAfterDoubleDash", {"--", "--help"}, ""},
    {"QtOptionsPassThrough", {"-platform", "xcb", "film.sub"}, ""},
    {"OnlyTheWholeWord", {"--helpful", "--version=2", "-help"}, ""},
};

TEST(CommandLine, AnswersHelpAndVersionBeforeTheWindow)
{
    for (const TInfoRow& row : InfoRows) {
        SCOPED_TRACE(row.Name);
        const std::optional<std::string> text = InfoOptionText(row.Args);
        if (row.Answer.empty())
            EXPECT_EQ(text, std::nullopt);
        else if (row.Answer == "help")
            EXPECT_EQ(text, WindowHelpText());
        else
            EXPECT_EQ(text, "kalvero " KALVERO_VERSION "\n");
    }
}

} // namespace
