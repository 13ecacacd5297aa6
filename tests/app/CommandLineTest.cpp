// The window program's command line: --help, --version, one FILE at most, Qt's own options, and the usage errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Runs ParseWindowCommand over a table of argument lists and compares three parts of each result:
// the information text, the file and the error. The parts are expected independently of each
// other, so one row can ask for a help text and an error together. The single test walks the table
// in order and turns the short word in Info into the full text before comparing.
struct TCommandRow {
    const char* Name;
    std::vector<std::string_view> Args;
    /// "help", "version" or "" for starting the window.
    std::string_view Info;
    std::optional<std::string> File;
    // The whole message, compared exactly; empty when no error is expected.
    std::string Error;
};

// Parsing goes on after an error: for -x a b -y the file is still a, and the error stays that of
// -x although b is a second file.
const TCommandRow CommandRows[] = {
    {"NoArguments", {}, "", std::nullopt, ""},
    {"FileOnly", {"film.srt"}, "", "film.srt", ""},
    {"Help", {"--help"}, "help", std::nullopt, ""},
    {"Version", {"--version"}, "version", std::nullopt, ""},
    {"HelpAfterFile", {"film.srt", "--help"}, "help", "film.srt", ""},
    {"FirstOfBothWins", {"--version", "--help"}, "version", std::nullopt, ""},
    {"HelpWinsOverAnError", {"--bogus", "--help"}, "help", std::nullopt, "unknown option '--bogus'"},
    {"FileNamedHelpAfterDoubleDash", {"--", "--help"}, "", "--help", ""},
    {"QtOptionsPassThrough", {"-platform", "xcb", "film.sub"}, "", "film.sub", ""},
    {"QtOptionsInEveryForm",
     {"--style=fusion", "-reverse", "-session", "id", "-qmljsdebugger=port:1", "a.srt"},
     "",
     "a.srt",
     ""},
    {"LoneDashIsAFile", {"-"}, "", "-", ""},
    {"UnknownLongOption", {"--bogus"}, "", std::nullopt, "unknown option '--bogus'"},
    {"UnknownShortOption", {"-x", "film.srt"}, "", "film.srt", "unknown option '-x'"},
    {"OnlyTheWholeWord", {"--helpful"}, "", std::nullopt, "unknown option '--helpful'"},
    {"SecondFile", {"a.srt", "b.srt"}, "", "a.srt", "more than one FILE: 'b.srt'"},
    {"SecondFileAfterDoubleDash", {"a.srt", "--", "-b.srt"}, "", "a.srt", "more than one FILE: '-b.srt'"},
    {"FirstErrorIsNamed", {"-x", "a", "b", "-y"}, "", "a", "unknown option '-x'"},
};

TEST(CommandLine, TakesOneFileQtOptionsAndHelpAndVersion)
{
    for (const TCommandRow& row : CommandRows) {
        // A failed EXPECT does not end the loop, so the trace tells which row it came from.
        SCOPED_TRACE(row.Name);
        const TWindowCommand command = ParseWindowCommand(row.Args);
        if (row.Info.empty())
            EXPECT_EQ(command.Info, std::nullopt);
        else if (row.Info == "help")
            EXPECT_EQ(command.Info, WindowHelpText());
        else
            EXPECT_EQ(command.Info, "kalvero " KALVERO_VERSION "\n");
        EXPECT_EQ(command.File, row.File);
        EXPECT_EQ(command.Error, row.Error);
    }
}

} // namespace
