// kalvero-retime run on whole files: exit code, output bytes and error text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include "core/Conversion.h"
#include "core/SubRip.h"
#include "core/SyncPoints.h"
#include "files/Loading.h"
#include "files/OutputText.h"
#include "files/TextForm.h"
#include "files/Utf16.h"
#include "tests/cli/ToolRun.h"
#include "tests/core/CaseName.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Data(const std::string& name)
{
    return std::string(KALVERO_TEST_DATA) + "/" + name;
}

/// A folder of its own for each test, removed afterwards.
class RetimeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/kalvero-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        FDir = name;
    }
    void TearDown() override { fs::remove_all(FDir); }

    TRun Run(const std::vector<std::string>& args) { return RunTool(FDir, args); }

    /// The names in the folder, besides the captured streams.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout" && name != "stderr")
                names.push_back(name);
        }
        return names;
    }

    fs::path FDir;
};

/// A whole-file case: the arguments, with INPUT last, and the expected result.
struct TFileCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Input;
    int ExitCode;
    const char* ExpectedFile; // the expected output bytes, or nullptr for no output
    const char* Err;
};

const TFileCase FileCases[] = {
    // The pairs that the window's end-to-end Save test uses too.
    {"FilmSrt", {"--first", "00:00:20,000", "--last", "02:08:00,000"}, "film.srt", 0, "film-expected.srt", ""},
    {"FilmSub", {"--first", "1000", "--last", "2000"}, "film.sub", 0, "film-expected.sub", ""},
    // An advertisement appended with sloppy time codes becomes the smallest start and drags the film with it; the
    // tool says so, and writes the result all the same.
    {"FilmWithSloppyAdCueAtEnd",
     {"--first", "00:00:20,000", "--last", "02:08:00,000"},
     "film-ad-cue-at-end.srt",
     0,
     "film-ad-cue-at-end-expected.srt",
     "kalvero-retime: warning: the smallest start, on line 15, lies in the second half of the file: the first value "
     "went to it, which may be a stray cue such as an advertisement\n"
     "kalvero-retime: warning: 2 time codes were read by their structure (written as hh:mm:ss,mmm on output), the "
     "first on line 15\n"},
    {"ZeroStartAndTailKept",
     {"--first", "00:00:10,000", "--last", "00:00:30,000"},
     "cli-kept-lines.srt",
     0,
     "cli-kept-lines-expected.srt",
     "kalvero-retime: warning: 1 timing line with a start of 0 or less was kept unchanged, on line 1\n"},
    {"TimeBeyond32Bits",
     {"--first", "00:00:00,000", "--last", "99:59:59,999"},
     "cli-beyond-32-bits.srt",
     0,
     "cli-beyond-32-bits-expected.srt",
     "kalvero-retime: warning: 2 time codes have 100 hours or more and cannot be loaded again, the first on line 1\n"},
    {"NulLinesJoinedAsThePaneJoinsThem",
     {"--first", "00:00:01,000", "--last", "00:00:03,000"},
     "cli-nul-lines.srt",
     0,
     "cli-nul-lines-expected.srt",
     ""},
    {"SrtLfLoneCrCtrlZ",
     {"--first", "00:00:02,000", "--last", "00:00:04,000"},
     "cli-reading-rules.srt",
     0,
     "cli-reading-rules-expected.srt",
     ""},
    {"SubLineBreaksAndNul",
     {"--first", "10", "--last", "30"},
     "cli-reading-rules.sub",
     0,
     "cli-reading-rules-expected.sub",
     ""},
    {"ExponentWithPoint",
     {"--first", "0", "--last", "1234567890"},
     "cli-exponent.sub",
     0,
     "cli-exponent-expected.sub",
     "kalvero-retime: warning: 1 frame number lies outside 32 bits and cannot be loaded again, on line 1\n"},
    // --format wins over the extension: MicroDVD lines read as SubRip are plain lines, written back unchanged.
    {"FormatOverridesExtension",
     {"--format", "srt", "--first", "00:00:01,000", "--last", "00:00:02,000"},
     "film.sub",
     0,
     "film.sub",
     "kalvero-retime: warning: nothing was re-timed: the file holds no timing line with a start above zero\n"},
    {"EmptySubGivesEmptyOutput", {"--first", "1", "--last", "2"}, "cli-empty.sub", 0, "cli-empty.sub", ""},
    {"RejectedSubLine",
     {"--first", "1", "--last", "2"},
     "cli-bad-line.sub",
     1,
     nullptr,
     "kalvero-retime: {INPUT}:2: 'Hel' is not a valid integer value\n"},
    {"ArrowInTextLine",
     {"--first", "00:00:01,000", "--last", "00:00:02,000"},
     "cli-bad-timing.srt",
     1,
     nullptr,
     "kalvero-retime: {INPUT}:3: 'Go' is not a valid integer value\n"},
    {"OneSubtitleSub",
     {"--first", "1", "--last", "2"},
     "cli-one-subtitle.sub",
     1,
     nullptr,
     "kalvero-retime: Invalid floating point operation\n"},
    {"OneSubtitleSrtAfterCounter",
     {"--first", "00:00:01,000", "--last", "00:00:02,000"},
     "cli-one-subtitle.srt",
     1,
     nullptr,
     "kalvero-retime: Floating point division by zero\n"},
    {"TimeForSubValue",
     {"--first", "00:00:18,000", "--last", "2"},
     "film.sub",
     1,
     nullptr,
     "kalvero-retime: '00:00:18,000' is not a valid integer value\n"},
    {"LastValueRejected",
     {"--first", "1", "--last", "100 "},
     "film.sub",
     1,
     nullptr,
     "kalvero-retime: '100 ' is not a valid integer value\n"},
    {"ShortHourFieldThenLetter",
     {"--first", "0:00:20,000x", "--last", "02:08:00,000"},
     "film.srt",
     1,
     nullptr,
     "kalvero-retime: '0:' is not a valid integer value\n"},
    // A bad line is reported before the values are looked at, as Load comes before Convert.
    {"LineBeforeValues",
     {"--first", "x", "--last", "y"},
     "cli-bad-line.sub",
     1,
     nullptr,
     "kalvero-retime: {INPUT}:2: 'Hel' is not a valid integer value\n"},
    // Values are still checked for a file without lines.
    {"EmptySubStillChecksValues",
     {"--first", "x", "--last", "2"},
     "cli-empty.sub",
     1,
     nullptr,
     "kalvero-retime: 'x' is not a valid integer value\n"},
};

void PrintTo(const TFileCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeFileCases : public RetimeTool, public ::testing::WithParamInterface<TFileCase> {};

/// The message with "{INPUT}" standing for the input's name.
std::string WithInput(std::string message, const std::string& input)
{
    const std::size_t at = message.find("{INPUT}");
    if (at != std::string::npos)
        message.replace(at, 7, input);
    return message;
}

TEST_P(RetimeFileCases, GivesExitCodeBytesAndMessage)
{
    const TFileCase& c = GetParam();
    std::vector<std::string> args = c.Args;
    args.push_back(Data(c.Input));
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Out, c.ExpectedFile ? ReadBytes(Data(c.ExpectedFile)) : "");
    EXPECT_EQ(run.Err, WithInput(c.Err, Data(c.Input)));
}

INSTANTIATE_TEST_SUITE_P(Files, RetimeFileCases, ::testing::ValuesIn(FileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

/// A whole file and what the tool makes of it, for the reading rules of real files. The file is given as 8-bit or
/// UTF-8 bytes; unless Utf16 is false, its UTF-16 LE and BE forms must give the same text back in their own form.
struct TRuleCase {
    const char* Name;
    const char* FileName;
    std::string Input;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Output;
    std::string Err; // "{INPUT}" stands for the input's name
    bool Utf16 = true;
};

const std::string Mark = "\xEF\xBB\xBF";
const std::string NoSubtitleWarning =
    "kalvero-retime: warning: nothing was re-timed: the file holds no MicroDVD subtitle\n";
const std::vector<std::string> SubValues = {"--first", "1000", "--last", "2000"};
const std::string TwoSubs = "{100}{200}a\r\n{300}{400}b\r\n";
const std::string TwoSubsRetimed = "{1000}{1500}a\r\n{2000}{2500}b\r\n";
const std::vector<std::string> SrtValues = {"--first", "00:00:02,000", "--last", "00:00:06,000"};
const std::string TwoBlocks =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n";
const std::string TwoBlocksRetimed =
    "1\r\n00:00:02,000 --> 00:00:04,000\r\na\r\n\r\n2\r\n00:00:06,000 --> 00:00:08,000\r\nb\r\n";
// Files that come back byte for byte when the values are their own smallest and largest start.
const std::string OwnSub =
    "{1}{1}23.976\r\n{100}{200}{y:i}Hello|there\r\n\r\n{250}{300}x\r\n \t\r\n{400}{500}Bye\r\n\r\n";
const std::vector<std::string> OwnSubValues = {"--first", "100", "--last", "400"};
const std::string OwnSrt =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:00,000 --> 00:00:01,000\r\nzero\r\n\r\n"
    "3\r\n00:01:00,000 --> 00:01:02,000 X1:100\r\nBye\r\n\r\n";
const std::vector<std::string> OwnSrtValues = {"--first", "00:00:01,000", "--last", "00:01:00,000"};
// Its timing line with a start of 0 comes back as it was, and is named as such.
const std::string OwnSrtWarning =
    "kalvero-retime: warning: 1 timing line with a start of 0 or less was kept unchanged, on line 6\n";

// A credit at half a second and an advertisement after the film around two known spoken lines.
const std::string CreditedSrt = "1\r\n00:00:00,500 --> 00:00:03,000\r\nDownloaded from\r\n\r\n"
                                "2\r\n00:00:18,000 --> 00:00:20,000\r\nHello\r\n\r\n"
                                "3\r\n02:03:04,000 --> 02:03:06,500\r\nBye\r\n\r\n"
                                "4\r\n02:10:00,000 --> 02:10:05,000\r\nAdvert\r\n";
const std::vector<std::string> CreditedSrtValues = {"--first-at", "00:00:18,000", "--first", "00:00:20,000",
                                                    "--last-at",  "02:03:04,000", "--last",  "02:08:00,000"};
const std::string CreditedSrtRetimed = "1\r\n00:00:01,802 --> 00:00:04,401\r\nDownloaded from\r\n\r\n"
                                       "2\r\n00:00:20,000 --> 00:00:22,080\r\nHello\r\n\r\n"
                                       "3\r\n02:08:00,000 --> 02:08:02,600\r\nBye\r\n\r\n"
                                       "4\r\n02:15:12,604 --> 02:15:17,803\r\nAdvert\r\n";

// Two blocks, the first start read by its structure, and an advertisement cue at half a second after them.
const std::string AdvertAtEnd =
    "1\r\n0:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n"
    "\r\n3\r\n00:00:00,500 --> 00:00:00,900\r\nad\r\n";
const std::string ByStructureOnLine2 =
    "kalvero-retime: warning: 1 time code was read by its structure (written as hh:mm:ss,mmm on output), on line 2\n";

const std::vector<TRuleCase> RuleCases = {
    // Extensions count in any ASCII case.
    {"UpperCaseSubExtension", "FILM.SUB", TwoSubs, SubValues, 0, TwoSubsRetimed, ""},
    {"MixedCaseSubExtension", "film.Sub", TwoSubs, SubValues, 0, TwoSubsRetimed, ""},
    {"UpperCaseSrtExtension", "MOVIE.SRT", TwoBlocks, SrtValues, 0, TwoBlocksRetimed, ""},
    // A UTF-8 byte-order mark is set aside and put back in front of the first line.
    {"MarkSub", "film.sub", Mark + TwoSubs, SubValues, 0, Mark + TwoSubsRetimed, ""},
    {"MarkOnSrtCounter", "film.srt", Mark + TwoBlocks, SrtValues, 0, Mark + TwoBlocksRetimed, ""},
    {"MarkOnSrtTimingLine", "film.srt",
     Mark + "00:00:01,000 --> 00:00:02,000\r\na\r\n00:00:03,000 --> 00:00:04,000\r\n", SrtValues, 0,
     Mark + "00:00:02,000 --> 00:00:04,000\r\na\r\n00:00:06,000 --> 00:00:08,000\r\n", ""},
    {"MarkThenHeader", "film.sub", Mark + "{1}{1}25\r\n" + TwoSubs, SubValues, 0,
     Mark + "{1}{1}25\r\n" + TwoSubsRetimed, ""},
    {"MarkAloneSubGivesNothing", "film.sub", Mark, SubValues, 0, "", ""},
    {"MarkAloneSrtGivesNothing", "film.srt", Mark, SrtValues, 0, "", ""},
    // The UTF-16 form of these starts FF FE 00 00, which is UTF-32.
    {"NulRightAfterMarkSubGivesNothing", "film.sub", Mark + std::string(1, '\0') + TwoSubs, SubValues, 0, "", "",
     false},
    // Pins the fault where the mark was glued to a NUL line, which then took the blank line after it: the mark
    // belongs to the output, so the file gives what it gives without the mark, with the mark in front.
    {"NulLineRightAfterMarkSrt", "film.srt", Mark + std::string("\0x\r\n", 4) + TwoBlocks, SrtValues, 0,
     Mark + TwoBlocksRetimed, "", false},
    // Blank MicroDVD lines are no subtitles and come back where they stood; LF breaks come back as CR LF.
    {"BlankLinesKept", "film.sub", "{100}{200}a\n\n \t \n{300}{400}b\n\n", SubValues, 0,
     "{1000}{1500}a\r\n\r\n \t \r\n{2000}{2500}b\r\n\r\n", ""},
    {"OnlyBlankLinesComeBack",
     "film.sub",
     "\r\n \r\n\t\r\n",
     {"--first", "1", "--last", "2"},
     0,
     "\r\n \r\n\t\r\n",
     NoSubtitleWarning},
    {"OnlyBlankLinesStillCheckValues",
     "film.sub",
     "\r\n\r\n",
     {"--first", "x", "--last", "2"},
     1,
     "",
     "kalvero-retime: 'x' is not a valid integer value\n"},
    {"FormFeedIsNoBlank", "film.sub", "{1}{2}a\r\n\f\r\n", SubValues, 1, "",
     "kalvero-retime: {INPUT}:2: '\\x0c' is not a valid MicroDVD line\n"},
    // The frame-rate header is written back and takes no part in the range.
    {"HeaderNotRetimed", "film.sub", "{1}{1}23.976\r\n" + TwoSubs, SubValues, 0, "{1}{1}23.976\r\n" + TwoSubsRetimed,
     ""},
    {"HeaderWithComma", "film.sub", "{1}{1}29,97\n{100}{200}a\n{300}{400}b\n", SubValues, 0,
     "{1}{1}29,97\r\n" + TwoSubsRetimed, ""},
    {"HeaderAlone", "film.sub", "{1}{1}25\r\n", SubValues, 0, "{1}{1}25\r\n", NoSubtitleWarning},
    {"HeaderAndBlankLineAlone", "film.sub", "{1}{1}25\r\n\r\n", SubValues, 0, "{1}{1}25\r\n\r\n", NoSubtitleWarning},
    {"HeaderAndOneSubtitle", "film.sub", "{1}{1}25\r\n{100}{200}a\r\n", SubValues, 1, "",
     "kalvero-retime: Invalid floating point operation\n"},
    {"NearMissTrailingBlank",
     "film.sub",
     "{1}{1}25 \r\n{100}{200}a\r\n",
     {"--first", "0", "--last", "1000"},
     0,
     "{0}{0}25 \r\n{1000}{2010}a\r\n",
     ""},
    {"NearMissLetters",
     "film.sub",
     "{1}{1}25fps\r\n{100}{200}a\r\n",
     {"--first", "0", "--last", "1000"},
     0,
     "{0}{0}25fps\r\n{1000}{2010}a\r\n",
     ""},
    {"NearMissOtherEnd",
     "film.sub",
     "{1}{2}25\r\n{100}{200}a\r\n",
     {"--first", "0", "--last", "1000"},
     0,
     "{0}{10}25\r\n{1000}{2010}a\r\n",
     ""},
    {"HeaderOnSecondLineIsASubtitle",
     "film.sub",
     "{100}{200}a\r\n{1}{1}25\r\n{300}{400}b\r\n",
     {"--first", "0", "--last", "299"},
     0,
     "{99}{199}a\r\n{0}{0}25\r\n{299}{399}b\r\n",
     ""},
    {"HeaderAfterBlankLineIsASubtitle",
     "film.sub",
     "\r\n{1}{1}25\r\n{100}{200}a\r\n",
     {"--first", "0", "--last", "99"},
     0,
     "\r\n{0}{0}25\r\n{99}{199}a\r\n",
     ""},
    // A failure caused by one line names it, counting kept lines; quoted text is escaped and shortened.
    {"SubLineNamed", "film.sub", Mark + "{1}{1}25\r\n\r\n{10}{20}a\r\n{30}Hello\r\n", SubValues, 1, "",
     "kalvero-retime: {INPUT}:4: 'Hel' is not a valid integer value\n"},
    {"SrtOneDigitHourThenLetterNamed", "film.srt", "1\r\n0:00:01,000x --> 00:00:02,000\r\n", SrtValues, 1, "",
     "kalvero-retime: {INPUT}:2: '0:' is not a valid integer value\n"},
    {"SrtLetterAfterSecondsNamed", "film.srt", "1\r\n00:00:01x --> 00:00:02\r\n", SrtValues, 1, "",
     "kalvero-retime: {INPUT}:2: '' is not a valid integer value\n"},
    {"EscapeSequenceEscaped", "film.sub", "{1}{2}a\r\n{3}{\x1b[2J}b\r\n", SubValues, 1, "",
     "kalvero-retime: {INPUT}:2: '\\x1b[2J' is not a valid integer value\n"},
    {"LongLineShortened", "film.sub", "{1}{2}a\r\n{3}{" + std::string(5000, 'x') + "}b\r\n", SubValues, 1, "",
     "kalvero-retime: {INPUT}:2: '" + std::string(100, 'x') + "...' is not a valid integer value\n"},
    {"TypedValueEscaped",
     "film.sub",
     TwoSubs,
     {"--first", "1\t\x1b\xC2\x9B", "--last", "2"},
     1,
     "",
     "kalvero-retime: '1\\t\\x1b\\xc2\\x9b' is not a valid integer value\n"},
    // With its own smallest and largest start a CR LF file comes back byte for byte.
    {"OwnRangeSub", "film.sub", OwnSub, OwnSubValues, 0, OwnSub, ""},
    {"OwnRangeSubWithMark", "film.sub", Mark + OwnSub, OwnSubValues, 0, Mark + OwnSub, ""},
    {"OwnRangeSrt", "film.srt", OwnSrt, OwnSrtValues, 0, OwnSrt, OwnSrtWarning},
    {"OwnRangeSrtWithMark", "film.srt", Mark + OwnSrt, OwnSrtValues, 0, Mark + OwnSrt, OwnSrtWarning},
    // Anchors: the values that go to the first and the last value instead of the smallest and the largest start.
    {"AnchorsOnKnownLinesSrt", "film.srt", CreditedSrt, CreditedSrtValues, 0, CreditedSrtRetimed, ""},
    {"FirstAnchorAloneSub",
     "film.sub",
     "{5}{9}credit\r\n{100}{150}a\r\n{300}{350}b\r\n",
     {"--first-at", "100", "--first", "1000", "--last", "2000"},
     0,
     "{525}{545}credit\r\n{1000}{1250}a\r\n{2000}{2250}b\r\n",
     ""},
    {"LastAnchorAloneSub",
     "film.sub",
     TwoSubs,
     {"--last-at", "200", "-f", "1000", "-l", "2000"},
     0,
     "{1000}{2000}a\r\n{3000}{4000}b\r\n",
     ""},
    {"ReversedAnchorsSub",
     "film.sub",
     TwoSubs,
     {"--first-at", "300", "--last-at=100", "-f", "1000", "-l", "2000"},
     0,
     "{2000}{1500}a\r\n{1000}{500}b\r\n",
     "kalvero-retime: warning: the first anchor lies after the last anchor, so the subtitles come out in reverse order\n"
     "kalvero-retime: warning: 2 re-timed subtitles now end before they start, the first on line 1\n"},
    {"OneSubtitleBetweenAnchorsSub",
     "film.sub",
     "{5}{9}a\r\n",
     {"--first-at", "0", "--last-at", "10", "-f", "0", "-l", "20"},
     0,
     "{10}{18}a\r\n",
     ""},
    // Equal anchors are a zero width: the first record's start decides the message.
    {"EqualAnchorsOffTheFirstStart",
     "film.sub",
     TwoSubs,
     {"--first-at", "300", "--last-at", "300", "-f", "1", "-l", "2"},
     1,
     "",
     "kalvero-retime: Floating point division by zero\n"},
    {"EqualAnchorsOnTheFirstStart",
     "film.sub",
     TwoSubs,
     {"--first-at", "100", "--last-at", "100", "-f", "1", "-l", "2"},
     1,
     "",
     "kalvero-retime: Invalid floating point operation\n"},
    {"AnchorRejectedLikeAValue",
     "film.sub",
     TwoSubs,
     {"--first-at", "1x", "-f", "1", "-l", "2"},
     1,
     "",
     "kalvero-retime: '1x' is not a valid integer value\n"},
    {"SrtAnchorRejectedLikeAValue",
     "film.srt",
     TwoBlocks,
     {"--last-at", "zz:00:01,000", "-f", "00:00:01,000", "-l", "00:00:02,000"},
     1,
     "",
     "kalvero-retime: 'zz' is not a valid integer value\n"},
    // A time code of the structural reading is taken as --first takes it: 0:00:03 is the second start.
    {"SrtAnchorReadByStructure",
     "film.srt",
     TwoBlocks,
     {"--first-at", "0:00:01", "--last-at", "0:00:03.0", "-f", "00:00:02,000", "-l", "00:00:06,000"},
     0,
     TwoBlocksRetimed,
     ""},
    // An advertisement cue at the end holds the smallest start: the tool warns as the window does, and names the
    // time code read by its structure; once the first anchor is given, the cue is placed in proportion unremarked.
    {"StrayCueAtTheEndWarned", "film.srt", AdvertAtEnd, SrtValues, 0,
     "1\r\n00:00:02,800 --> 00:00:04,400\r\na\r\n\r\n2\r\n00:00:06,000 --> 00:00:07,600\r\nb\r\n\r\n"
     "3\r\n00:00:02,000 --> 00:00:02,640\r\nad\r\n",
     "kalvero-retime: warning: the smallest start, on line 10, lies in the second half of the file: the first value "
     "went to it, which may be a stray cue such as an advertisement\n" +
         ByStructureOnLine2},
    {"StrayCueAtTheEndAnchoredAround",
     "film.srt",
     AdvertAtEnd,
     {"--first-at", "00:00:01,000", "-f", "00:00:02,000", "-l", "00:00:06,000"},
     0,
     TwoBlocksRetimed + "\r\n3\r\n00:00:01,000 --> 00:00:01,800\r\nad\r\n",
     ByStructureOnLine2},
    // --fps 25:23.976 multiplies SubRip times by 25 / (24000 / 1001) = 1001 / 960.
    {"FpsSrtTimes",
     "film.srt",
     TwoBlocks,
     {"--fps", "25:23.976"},
     0,
     "1\r\n00:00:01,043 --> 00:00:02,085\r\na\r\n\r\n2\r\n00:00:03,128 --> 00:00:04,171\r\nb\r\n",
     ""},
    // --fps 23.976:25 multiplies MicroDVD frame numbers by 25 / (24000 / 1001) = 1001 / 960.
    {"FpsSubFrames", "film.sub", TwoSubs, {"--fps=23.976:25"}, 0, "{104}{209}a\r\n{313}{417}b\r\n", ""},
    {"FpsOneSubtitle",
     "film.sub",
     "{1}{1}23.976\r\n{960}{1920}a\r\n",
     {"--fps", "23.976:25"},
     0,
     "{1}{1}25\r\n{1001}{2002}a\r\n",
     ""},
    // Pins the fault where --fps left the header naming the old rate, and a player that honours it showed the file
    // at the old rate after all. A header of any other rate is kept and said to be so.
    {"FpsHeaderOfTheOldRateNamesTheNew",
     "film.sub",
     "{1}{1}25,0\r\n{100}{200}a\r\n{300}{400}b\r\n",
     {"--fps", "25:23.976"},
     0,
     "{1}{1}23,976\r\n{96}{192}a\r\n{288}{384}b\r\n",
     ""},
    {"FpsHeaderOfNeitherRateIsKept",
     "film.sub",
     "{1}{1}30\r\n{100}{200}a\r\n",
     {"--fps", "25:24000/1001"},
     0,
     "{1}{1}30\r\n{96}{192}a\r\n",
     "kalvero-retime: warning: the frame-rate header {1}{1}30 on line 1 names neither 25 nor 23.976 fps, so it is kept "
     "as it is\n"},
    {"FpsHeaderOfTheNewRateIsKept",
     "film.sub",
     "{1}{1}23.976\r\n{100}{200}a\r\n",
     {"--fps", "25:23.976"},
     0,
     "{1}{1}23.976\r\n{96}{192}a\r\n",
     "kalvero-retime: warning: the frame-rate header {1}{1}23.976 on line 1 names the new rate already, so it is "
     "kept as it is\n"},
    // One point moves every value by NEW - OLD, below zero too; points given in any order sort by OLD.
    {"OnePointShiftsEveryValue", "film.sub", TwoSubs, {"--point", "300=250"}, 0, "{50}{150}a\r\n{250}{350}b\r\n", ""},
    {"OnePointShiftsBelowZero",
     "film.srt",
     TwoBlocks,
     {"--point", "00:00:03,000=00:00:01,500"},
     0,
     "1\r\n00:00:00,-500 --> 00:00:00,500\r\na\r\n\r\n2\r\n00:00:01,500 --> 00:00:02,500\r\nb\r\n",
     "kalvero-retime: warning: 1 new value is below zero, on line 2\n"},
    {"PointsInAnyOrder",
     "film.sub",
     "{100}{200}a\r\n{300}{400}b\r\n{500}{600}c\r\n",
     {"--point", "500=700", "--point", "100=100", "--point", "300=400"},
     0,
     "{100}{250}a\r\n{400}{550}b\r\n{700}{850}c\r\n",
     ""},
    // Sloppy files. Regression: with no blank before the arrow the start lost its last digit, 1.234 s became 1.023 s.
    {"NoBlankBeforeArrowKeepsEveryDigit",
     "film.srt",
     "00:00:01,234--> 00:00:02,000\r\na\r\n00:00:03,000 --> 00:00:04,000\r\n",
     {"--first", "00:00:01,234", "--last", "00:00:03,000"},
     0,
     "00:00:01,234 --> 00:00:02,000\r\na\r\n00:00:03,000 --> 00:00:04,000\r\n",
     ""},
    {"SloppyTimeCodesWrittenInFull",
     "film.srt",
     "1\r\n0:00:01 --> 0:00:02,5 X\r\na\r\n\r\n2\r\n00:00:03,000-->00:00:04,000\r\nb\r\n",
     {"--first", "0:00:01", "--last", "00:00:03,000"},
     0,
     "1\r\n00:00:01,000 --> 00:00:02,005 X\r\na\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n",
     "kalvero-retime: warning: 2 time codes were read by their structure (written as hh:mm:ss,mmm on output), the "
     "first on line 2\n"},
    {"OnlyShortArrowsRetimeNothing", "film.srt", "1\r\n00:00:01,000 -> 00:00:02,000\r\na\r\n", SrtValues, 0,
     "1\r\n00:00:01,000 -> 00:00:02,000\r\na\r\n",
     "kalvero-retime: warning: nothing was re-timed: the file holds no timing line with a start above zero\n"},
    {"OnlyCueAtZeroRetimesNothing", "film.srt", "1\r\n00:00:00,000 --> 00:00:05,000\r\na\r\n", SrtValues, 0,
     "1\r\n00:00:00,000 --> 00:00:05,000\r\na\r\n",
     "kalvero-retime: warning: nothing was re-timed: the file holds no timing line with a start above zero\n"
     "kalvero-retime: warning: 1 timing line with a start of 0 or less was kept unchanged, on line 2\n"},
    {"LargestStartFirst",
     "film.srt",
     "00:10:00,000 --> 00:10:01,000\r\na\r\n00:00:01,000 --> 00:00:02,000\r\nb\r\n00:00:02,000 --> 00:00:03,000\r\nc\r\n"
     "00:00:03,000 --> 00:00:04,000\r\nd\r\n",
     {"--first", "00:00:01,000", "--last", "00:00:05,000"},
     0,
     "00:00:05,000 --> 00:00:05,007\r\na\r\n00:00:01,000 --> 00:00:01,007\r\nb\r\n00:00:01,007 --> 00:00:01,013\r\nc\r\n"
     "00:00:01,013 --> 00:00:01,020\r\nd\r\n",
     "kalvero-retime: warning: the largest start, on line 1, lies in the first half of the file: the last value went "
     "to it, which may be a stray cue such as an advertisement\n"},
    {"FirstAfterLast",
     "film.sub",
     TwoSubs,
     {"--first", "2000", "--last", "1000"},
     0,
     "{2000}{1500}a\r\n{1000}{500}b\r\n",
     "kalvero-retime: warning: the first value lies after the last value, so the subtitles come out in reverse order\n"
     "kalvero-retime: warning: 2 re-timed subtitles now end before they start, the first on line 1\n"},
    {"FirstEqualsLast",
     "film.sub",
     TwoSubs,
     {"--first", "1000", "--last", "1000"},
     0,
     "{1000}{1000}a\r\n{1000}{1000}b\r\n",
     "kalvero-retime: warning: the first value equals the last value, so every subtitle starts and ends at that value\n"},
    // Files of another kind: the usual message, and what the file looks like.
    {"SubRipNamedSub", "film.sub", TwoBlocks, SubValues, 1, "",
     "kalvero-retime: {INPUT}:1: '1' is not a valid MicroDVD line (the file looks like SubRip: try --format srt)\n"},
    {"SubViewerNamedSub", "film.sub", "[INFORMATION]\r\n[TITLE]Film\r\n[END INFORMATION]\r\n", SubValues, 1, "",
     "kalvero-retime: {INPUT}:1: '[INFORMATION]' is not a valid MicroDVD line (the file looks like SubViewer)\n"},
    {"WebVttNamedSrt", "film.srt", "WEBVTT\r\n\r\n00:01.000 --> 00:04.000\r\nHi\r\n", SrtValues, 1, "",
     "kalvero-retime: {INPUT}:3: '' is not a valid integer value (the file looks like WebVTT)\n"},
};

void PrintTo(const TRuleCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeRuleCases : public RetimeTool, public ::testing::WithParamInterface<TRuleCase> {};

TEST_P(RetimeRuleCases, SameTextInEveryForm)
{
    const TRuleCase& c = GetParam();
    const struct {
        const char* Name;
        TTextEncoding Encoding;
    } forms[] = {{"8-bit", TTextEncoding::EightBit},
                 {"UTF-16 LE", TTextEncoding::Utf16Le},
                 {"UTF-16 BE", TTextEncoding::Utf16Be}};
    for (const auto& form : forms) {
        if (form.Encoding != TTextEncoding::EightBit && !c.Utf16)
            continue;
        SCOPED_TRACE(form.Name);
        const auto stored = [&](const std::string& text) {
            return form.Encoding == TTextEncoding::EightBit ? text : EncodeUtf16(text, form.Encoding);
        };
        const std::string input = (FDir / c.FileName).string();
        WriteBytes(input, stored(c.Input));
        std::vector<std::string> args = c.Args;
        args.push_back(input);
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Out, stored(c.Output));
        EXPECT_EQ(run.Err, WithInput(c.Err, input));
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, RetimeRuleCases, ::testing::ValuesIn(RuleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

/// Bytes that are no text the tool reads: refused with exit 1, and the output file left as it was.
struct TRefusedCase {
    const char* Name;
    const char* FileName;
    std::string Input;
    const char* Err;
};

const std::vector<TRefusedCase> RefusedCases = {
    {"OddByteCountSrt", "film.srt",
     "\xFF\xFE"
     "1\0\r\0\n\0"
     "2"s,
     "kalvero-retime: Invalid UTF-16 text: odd number of bytes\n"},
    {"OddByteCountSub", "film.sub",
     "{\0"
     "1\0}\0"
     "1"s,
     "kalvero-retime: Invalid UTF-16 text: odd number of bytes\n"},
    {"LoneSurrogateSrt", "film.srt",
     "\0"
     "1\0\n\xDC\0\0\n"s,
     "kalvero-retime: Invalid UTF-16 text: unpaired surrogate at byte offset 4\n"},
    {"HighSurrogateAtEndSub", "film.sub",
     "\xFF\xFE{\0"
     "1\0\x3D\xD8"s,
     "kalvero-retime: Invalid UTF-16 text: unpaired surrogate at byte offset 6\n"},
    {"Utf32LeSrt", "film.srt",
     "\xFF\xFE\0\0"
     "1\0\0\0\n\0\0\0"s,
     "kalvero-retime: UTF-32 text is not supported\n"},
    {"Utf32BeSub", "film.sub", "\0\0\xFE\xFF\0\0\0{"s, "kalvero-retime: UTF-32 text is not supported\n"},
};

void PrintTo(const TRefusedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeRefusedCases : public RetimeTool, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RetimeRefusedCases, NothingWritten)
{
    const TRefusedCase& c = GetParam();
    const std::string input = (FDir / c.FileName).string();
    WriteBytes(input, c.Input);
    const fs::path target = FDir / "out";
    WriteBytes(target, "old");
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "--output" : "standard output");
        std::vector<std::string> args = {"--first", "1", "--last", "2"};
        if (std::string_view(c.FileName).ends_with(".srt"))
            args = SrtValues;
        if (toFile)
            args.insert(args.end(), {"--output", target.string()});
        args.push_back(input);
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, c.Err);
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(Leftovers().size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, RetimeRefusedCases, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RetimeTool, Utf16OutputFileIsWrittenInItsForm)
{
    const std::string input = (FDir / "film.srt").string();
    const std::string le = EncodeUtf16(Mark + OwnSrt, TTextEncoding::Utf16Le);
    WriteBytes(input, le);
    const fs::path target = FDir / "out.srt";
    std::vector<std::string> args = OwnSrtValues;
    args.insert(args.end(), {"--output", target.string(), input});
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(target), le);
}

TEST_F(RetimeTool, InputNameIsEscapedInALineFailure)
{
    const std::string input = (FDir / "bad\nname.sub").string();
    WriteBytes(input, "{1}{2}a\r\nnone\r\n");
    const TRun run = Run({"--first", "1", "--last", "2", input});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err,
              "kalvero-retime: " + (FDir / "bad\\nname.sub").string() + ":2: 'none' is not a valid MicroDVD line\n");
}

TEST_F(RetimeTool, UnreadableInputsNameTheWindowsMessages)
{
    const std::string missingSub = (FDir / "missing.sub").string();
    TRun run = Run({"--first", "1", "--last", "2", missingSub});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: Cannot open file " + missingSub + "\n");

    run = Run({"--first", "00:00:01,000", "--last", "00:00:02,000", (FDir / "missing.srt").string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: File not found\n");

    run = Run({"--first", "00:00:01,000", "--last", "00:00:02,000", (FDir / "no-folder" / "film.srt").string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: Invalid filename\n");
}

TEST_F(RetimeTool, OutputFileIsWrittenAndReplacedWhole)
{
    const fs::path target = FDir / "out.srt";
    WriteBytes(target, std::string(5000, 'x'));
    const TRun run =
        Run({"--first", "00:00:20,000", "--last", "02:08:00,000", "--output", target.string(), Data("film.srt")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadBytes(target), ReadBytes(Data("film-expected.srt")));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.srt"});
}

TEST_F(RetimeTool, DashOutputIsStandardOutput)
{
    const TRun run = Run({"--first", "1000", "--last", "2000", "--output", "-", Data("film.sub")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, ReadBytes(Data("film-expected.sub")));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RetimeTool, EmptyResultStillReplacesFile)
{
    const fs::path target = FDir / "out.sub";
    WriteBytes(target, "old");
    const TRun run = Run({"--first", "1", "--last", "2", "--output", target.string(), Data("cli-empty.sub")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(ReadBytes(target), "");
}

TEST_F(RetimeTool, FailureLeavesExistingFileAndNoTemporary)
{
    const fs::path target = FDir / "out.sub";
    WriteBytes(target, "old content");
    for (const char* input : {"cli-bad-line.sub", "cli-one-subtitle.sub"}) {
        SCOPED_TRACE(input);
        const TRun run = Run({"--first", "1", "--last", "2", "--output", target.string(), Data(input)});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(ReadBytes(target), "old content");
        EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.sub"});
    }
    // Nothing is created when there was no file before.
    const fs::path fresh = FDir / "fresh.sub";
    EXPECT_EQ(Run({"--first", "1", "--last", "2", "--output", fresh.string(), Data("cli-one-subtitle.sub")}).ExitCode,
              1);
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(RetimeTool, UncreatableOutputIsReported)
{
    const std::string inMissingFolder = (FDir / "no-folder" / "out.sub").string();
    TRun run = Run({"--first", "1000", "--last", "2000", "--output", inMissingFolder, Data("film.sub")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "kalvero-retime: Cannot create file " + inMissingFolder + "\n");

    fs::create_directory(FDir / "folder.sub");
    const std::string folder = (FDir / "folder.sub").string();
    run = Run({"--first", "1000", "--last", "2000", "--output", folder, Data("film.sub")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: Cannot create file " + folder + "\n");
}

TEST_F(RetimeTool, DeviceOutputIsWrittenInPlace)
{
    // A rename over /dev/null would put a plain file in its place.
    const TRun run = Run({"--first", "1000", "--last", "2000", "--output", "/dev/null", Data("film.sub")});
    EXPECT_EQ(run.ExitCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

/// A shell line around the tool, run in the test's folder, and what it leaves in "log"; TOOL stands for the tool
/// with its values, and RESULT for the result it writes.
struct TShellCase {
    const char* Name;
    const char* Script;
    const char* Log;
};

const TShellCase DescriptorOutputCases[] = {
    // Pins the fault where --output /dev/stdout replaced the log instead of appending to it.
    {"StandardOutputAppends", "echo earlier > log; TOOL --output /dev/stdout film.sub >> log", "earlier\nRESULT"},
    {"GroupKeepsHeaderAndFooter", "{ echo HEADER; TOOL --output /proc/self/fd/1 film.sub; echo FOOTER; } > log",
     "HEADER\nRESULTFOOTER\n"},
    {"StandardErrorAppends", "echo earlier > log; TOOL --output /dev/stderr film.sub 2>> log", "earlier\nRESULT"},
    {"OtherDescriptor", "echo earlier > log; TOOL --output /dev/fd/9 film.sub 9>> log", "earlier\nRESULT"},
    // By its own name the file is replaced whole, wherever standard output goes.
    {"OwnNameIsReplaced", "echo earlier > log; TOOL --output log film.sub >> log", "RESULT"},
};

void PrintTo(const TShellCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeDescriptorOutput : public RetimeTool, public ::testing::WithParamInterface<TShellCase> {};

TEST_P(RetimeDescriptorOutput, KeepsWhatTheShellWrote)
{
    const std::string tool = "'" KALVERO_RETIME "' --first 1 --last 99";
    const std::string result = Run({"--first", "1", "--last", "99", Data("film.sub")}).Out;
    fs::copy_file(Data("film.sub"), FDir / "film.sub");
    std::string script = GetParam().Script;
    script.replace(script.find("TOOL"), 4, tool);
    const int status = std::system(("cd '" + FDir.string() + "' && " + script).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
    std::string log = GetParam().Log;
    log.replace(log.find("RESULT"), 6, result);
    EXPECT_EQ(ReadBytes(FDir / "log"), log);
    EXPECT_EQ(Leftovers().size(), 2u); // film.sub and log
}

INSTANTIATE_TEST_SUITE_P(Shell, RetimeDescriptorOutput, ::testing::ValuesIn(DescriptorOutputCases),
                         [](const auto& info) { return std::string(info.param.Name); });

/// A command line that is not understood: exit 2, the problem and the usage on standard error, nothing else.
struct TUsageCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Problem;
};

const TUsageCase UsageCases[] = {
    {"NoFormatForExtension",
     {"--first", "1", "--last", "2", "film.txt"},
     "the extension of 'film.txt' is neither .sub nor .srt; name the format with --format sub or --format srt"},
    {"NearMissExtension",
     {"--first", "1", "--last", "2", "FILM.SUBS"},
     "the extension of 'FILM.SUBS' is neither .sub nor .srt; name the format with --format sub or --format srt"},
    {"ControlBytesEscaped",
     {"--first", "1", "--last", "2", "film\x1b[2J.txt"},
     "the extension of 'film\\x1b[2J.txt' is neither .sub nor .srt; name the format with --format sub or --format srt"},
    {"UnknownFormat",
     {"--format", "txt", "--first", "1", "--last", "2", "film.sub"},
     "--format must be sub or srt, not 'txt'"},
    {"MissingFirst", {"--last", "2", "film.sub"}, "option --first is missing"},
    {"MissingLast", {"--first", "1", "film.sub"}, "option --last is missing"},
    {"MissingInput", {"--first", "1", "--last", "2"}, "INPUT is missing"},
    {"ValueMissing", {"film.sub", "--first", "1", "--last"}, "option --last needs a value"},
    {"UnknownOption", {"--first", "1", "--last", "2", "--speed", "25", "film.sub"}, "unknown option --speed"},
    {"TwoInputsWithoutTarget",
     {"--first", "1", "--last", "2", "a.sub", "b.sub"},
     "several INPUTs need --in-place or --output-dir DIR"},
    {"OutputWithTwoInputs",
     {"--first", "1", "--last", "2", "-o", "out.sub", "a.sub", "b.sub"},
     "--output takes one INPUT; with several, use --in-place or --output-dir DIR"},
    {"OutputAndInPlace",
     {"--first", "1", "--last", "2", "-o", "out.sub", "--in-place", "a.sub"},
     "only one of --output, --in-place and --output-dir may be given"},
    {"InPlaceAndOutputDir",
     {"--first", "1", "--last", "2", "--output-dir", "out", "--in-place", "a.sub"},
     "only one of --output, --in-place and --output-dir may be given"},
    {"InPlaceTwice",
     {"--first", "1", "--last", "2", "--in-place", "--in-place", "a.sub"},
     "option --in-place is given twice"},
    {"EmptyOutputDir",
     {"--first", "1", "--last", "2", "--output-dir=", "a.sub"},
     "option --output-dir needs a folder name"},
    // Two INPUTs of one name would meet in DIR, the second over the first.
    {"SameNameTwiceInOutputDir",
     {"--first", "1", "--last", "2", "--output-dir", "out", "en/film.sub", "de/film.sub"},
     "'en/film.sub' and 'de/film.sub' would both be written to out/film.sub"},
    {"ExtensionOfALaterInput",
     {"--first", "1", "--last", "2", "--in-place", "a.sub", "b.txt"},
     "the extension of 'b.txt' is neither .sub nor .srt; name the format with --format sub or --format srt"},
    {"OptionTwice", {"--first", "1", "--first=3", "--last", "2", "film.sub"}, "option --first is given twice"},
    {"ShortAndLongTwice", {"-f", "1", "--first=3", "--last", "2", "film.sub"}, "option --first is given twice"},
    {"AnchorTwice",
     {"-f", "1", "-l", "2", "--last-at", "1", "--last-at=3", "film.sub"},
     "option --last-at is given twice"},
    {"AmbiguousAbbreviation", {"--f", "1", "--last", "2", "film.sub"}, "option --f is ambiguous"},
    // --first-at shares every prefix of --first, which is therefore written whole.
    {"FirstPrefixIsAmbiguous", {"--fi", "1", "--last", "2", "film.sub"}, "option --fi is ambiguous"},
    {"FpsWithFirst",
     {"--fps", "25:24", "--first", "1", "film.sub"},
     "option --fps cannot be combined with --first, --last, --first-at or --last-at"},
    {"FpsWithAnchor",
     {"--last-at", "1", "--fps", "25:24", "film.sub"},
     "option --fps cannot be combined with --first, --last, --first-at or --last-at"},
    {"FpsWithoutColon",
     {"--fps", "25", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '25'"},
    {"FpsEmptyRate",
     {"--fps", "25:", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '25:'"},
    {"FpsZeroRate",
     {"--fps", "0:25", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '0:25'"},
    {"FpsZeroDenominator",
     {"--fps", "25/0:25", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '25/0:25'"},
    {"FpsNegativeRate",
     {"--fps", "-25:24", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '-25:24'"},
    {"FpsPointWithoutDecimals",
     {"--fps", "25.:24", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '25.:24'"},
    {"FpsDecimalFraction",
     {"--fps", "23.976/1:25", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '23.976/1:25'"},
    {"FpsTooManyDigits",
     {"--fps", "1234567890123456789:25", "film.sub"},
     "--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '1234567890123456789:25'"},
    {"FpsFactorBeyond32Bits",
     {"--fps", "1/2147483647:2147483646", "film.sub"},
     "--fps 1/2147483647:2147483646 gives a factor whose terms do not fit in 32 bits"},
    {"FpsRateBeyond32Bits",
     {"--fps", "12345678901:25", "film.sub"},
     "--fps 12345678901:25 gives a factor whose terms do not fit in 32 bits"},
    {"PointWithFirst",
     {"--point", "1=2", "--first", "1", "film.sub"},
     "option --point cannot be combined with --first, --last, --first-at, --last-at or --fps"},
    {"PointWithLastAt",
     {"--last-at", "9", "--point", "1=2", "film.sub"},
     "option --point cannot be combined with --first, --last, --first-at, --last-at or --fps"},
    {"PointWithFps",
     {"--point", "1=2", "--fps", "25:24", "film.sub"},
     "option --point cannot be combined with --first, --last, --first-at, --last-at or --fps"},
    {"PointWithoutEquals",
     {"--point", "1=2", "--point", "00:05:00,000", "film.srt"},
     "--point must be OLD=NEW, two values such as 00:05:00,000=00:04:30,000 or 7200=6900, not '00:05:00,000'"},
    {"SyncToWithPoint",
     {"--sync-to", "film.mkv", "--point", "1=2", "film.srt"},
     "option --sync-to cannot be combined with --point, --first, --last, --first-at, --last-at or --fps"},
    {"SyncToWithFps",
     {"--fps", "25:24", "--sync-to", "film.mkv", "film.sub"},
     "option --sync-to cannot be combined with --point, --first, --last, --first-at, --last-at or --fps"},
    {"SyncToWithFirstAt",
     {"--sync-to", "film.mkv", "--first-at", "5", "film.sub"},
     "option --sync-to cannot be combined with --point, --first, --last, --first-at, --last-at or --fps"},
    {"MaxSplitsWithoutSyncTo",
     {"--point", "1=2", "--max-splits", "2", "film.sub"},
     "option --max-splits goes with --sync-to REF only"},
    {"RefFpsWithoutSyncTo",
     {"--first", "1", "--last", "2", "--ref-fps", "25", "film.sub"},
     "option --ref-fps goes with --sync-to REF only"},
#if KALVERO_HAS_SYNC
    {"SyncToTwice", {"--sync-to", "a.mkv", "--sync-to=b.mkv", "film.srt"}, "option --sync-to is given twice"},
    {"SyncToEmpty", {"--sync-to=", "film.srt"}, "option --sync-to needs a file name"},
    {"SyncToWithoutInput", {"--sync-to", "film.mkv"}, "INPUT is missing"},
    {"MaxSplitsNotANumber",
     {"--sync-to", "film.mkv", "--max-splits", "two", "film.srt"},
     "--max-splits must be a count of splits, a whole number from 0 to 1000, not 'two'"},
    {"MaxSplitsNegative",
     {"--sync-to", "film.mkv", "--max-splits", "-1", "film.srt"},
     "--max-splits must be a count of splits, a whole number from 0 to 1000, not '-1'"},
    {"MaxSplitsOnePastMost",
     {"--sync-to", "film.mkv", "--max-splits=1001", "film.srt"},
     "--max-splits must be a count of splits, a whole number from 0 to 1000, not '1001'"},
    {"MaxSplitsWithSign",
     {"--sync-to", "film.mkv", "--max-splits", "+2", "film.srt"},
     "--max-splits must be a count of splits, a whole number from 0 to 1000, not '+2'"},
    {"AudioStreamNotANumber",
     {"--sync-to", "film.mkv", "--audio-stream", "first", "film.srt"},
     "--audio-stream must be an audio stream's number, a whole number from 0 to 999, not 'first'"},
    {"SplitPenaltyNegative",
     {"--sync-to", "film.mkv", "--split-penalty", "-1", "film.srt"},
     "--split-penalty must be a number from 0 to 1000, such as 6 or 2.5, not '-1'"},
    {"SplitPenaltyExponent",
     {"--sync-to", "film.mkv", "--split-penalty", "1e3", "film.srt"},
     "--split-penalty must be a number from 0 to 1000, such as 6 or 2.5, not '1e3'"},
    {"SplitPenaltyBeyondMost",
     {"--sync-to", "film.mkv", "--split-penalty", "1000.5", "film.srt"},
     "--split-penalty must be a number from 0 to 1000, such as 6 or 2.5, not '1000.5'"},
    {"SplitPenaltyNotANumber",
     {"--sync-to", "film.mkv", "--split-penalty", "nan", "film.srt"},
     "--split-penalty must be a number from 0 to 1000, such as 6 or 2.5, not 'nan'"},
    {"RefFpsNotARate",
     {"--sync-to", "ref.sub", "--ref-fps", "0", "film.srt"},
     "--ref-fps must be a frame rate such as 23.976, 25 or 24000/1001, not '0'"},
    {"RefFpsOfAFilm",
     {"--sync-to", "film.mkv", "--ref-fps", "25", "film.srt"},
     "option --ref-fps is the frame rate of a .sub REF, and 'film.mkv' is none"},
    {"InputFpsNotARate",
     {"--sync-to", "film.mkv", "--input-fps", "25:24", "film.sub"},
     "--input-fps must be a frame rate such as 23.976, 25 or 24000/1001, not '25:24'"},
    {"InputFpsWithoutASubInput",
     {"--sync-to", "film.mkv", "--input-fps", "25", "--in-place", "a.srt", "b.SRT"},
     "option --input-fps is the frame rate of a .sub INPUT, and no INPUT is one"},
#else
    {"SyncToInThisBuild",
     {"--sync-to", "film.mkv", "film.srt"},
     "--sync-to is not available: this build of kalvero-retime has no automatic sync"},
#endif
    {"UnknownShortOption", {"-x", "--first", "1", "--last", "2", "film.sub"}, "unknown option -x"},
    {"ShortValueMissing", {"--first", "1", "film.sub", "-l"}, "option --last needs a value"},
    {"FlagWithValue", {"--help=yes"}, "option --help takes no value"},
    {"EmptyOutputName",
     {"-f", "1", "-l", "2", "--output", "", "film.sub"},
     "option --output needs a file name, or - for standard output"},
    {"EmptyOutputAfterEquals",
     {"-f", "1", "-l", "2", "--output=", "film.sub"},
     "option --output needs a file name, or - for standard output"},
};

void PrintTo(const TUsageCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeUsageCases : public RetimeTool, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(RetimeUsageCases, ExitTwoWithUsage)
{
    const TRun run = Run(GetParam().Args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, std::string("kalvero-retime: ") + GetParam().Problem +
                           "\nUsage: kalvero-retime --first VALUE --last VALUE [--first-at VALUE] [--last-at VALUE] "
                           "[OPTION]... INPUT...\n"
                           "  or:  kalvero-retime --fps FROM:TO [OPTION]... INPUT...\n"
                           "  or:  kalvero-retime --point OLD=NEW... [OPTION]... INPUT...\n"
                           "  or:  kalvero-retime --sync-to REF [SYNC OPTION]... [OPTION]... INPUT...\n"
                           "Try 'kalvero-retime --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RetimeUsageCases, ::testing::ValuesIn(UsageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

/// Command lines spelled in the ways users of other tools write them; each re-times film.sub to frames 5 and 9.
struct TSpellingCase {
    const char* Name;
    std::vector<std::string> Args;
};

const TSpellingCase SpellingCases[] = {
    {"LongWithSpace", {"--first", "5", "--last", "9", "film.sub"}},
    {"LongWithEquals", {"--first=5", "--last=9", "film.sub"}},
    {"Abbreviations", {"--first", "5", "--last=9", "--fo", "sub", "film.sub"}},
    {"ShortForms", {"-f", "5", "-l", "9", "film.sub"}},
    {"ShortGlued", {"-f5", "-l9", "film.sub"}},
    {"InputFirst", {"film.sub", "-f", "5", "-l", "9"}},
    {"OutputDash", {"-o", "-", "-f", "5", "-l", "9", "film.sub"}},
    {"DoubleDashEndsOptions", {"-f", "5", "-l", "9", "--", "film.sub"}},
};

void PrintTo(const TSpellingCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeSpellingCases : public RetimeTool, public ::testing::WithParamInterface<TSpellingCase> {};

TEST_P(RetimeSpellingCases, AllGiveTheSameResult)
{
    fs::copy_file(Data("film.sub"), FDir / "film.sub");
    const fs::path before = fs::current_path();
    fs::current_path(FDir);
    const TRun run = Run(GetParam().Args);
    fs::current_path(before);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "{5}{6}{y:i}Gr\xc3\xbc\xc3\x9f"
                       "e\r\n{7}{8}Hello|World\r\n{9}{10}Bye\r\n");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RetimeSpellingCases, ::testing::ValuesIn(SpellingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RetimeTool, ValuesMayBeginWithDashOrFollowEquals)
{
    // "--first -5" takes -5 as the value; "--" ends the options so INPUT may begin with "-".
    const fs::path input = FDir / "-film.sub";
    fs::copy_file(Data("film.sub"), input);
    const fs::path before = fs::current_path();
    fs::current_path(FDir);
    const TRun run = Run({"--first", "-5", "--last=-1", "--", "-film.sub"});
    fs::current_path(before);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "kalvero-retime: warning: 5 new values are below zero, the first on line 1\n");
    EXPECT_EQ(run.Out, "{-5}{-4}{y:i}Gr\xc3\xbc\xc3\x9f"
                       "e\r\n{-3}{-2}Hello|World\r\n{-1}{0}Bye\r\n");
}

TEST_F(RetimeTool, HelpAndVersion)
{
    TRun run = Run({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.rfind("Usage: kalvero-retime --first VALUE --last VALUE", 0), 0u);
    // Which way --fps goes, with an example; what --point does.
    EXPECT_NE(run.Out.find("--fps 23.976:25 turns"), std::string::npos);
    EXPECT_NE(run.Out.find("      --point OLD=NEW    a sync point"), std::string::npos);
    EXPECT_NE(run.Out.find("Exit codes"), std::string::npos);
    EXPECT_NE(run.Out.find("      --sync-to REF      find the sync points"), std::string::npos);
    // A build without the automatic sync says so.
    EXPECT_EQ(run.Out.find("This build has no automatic sync: --sync-to is refused.") == std::string::npos,
              bool(KALVERO_HAS_SYNC));
    EXPECT_EQ(run.Err, "");

    run = Run({"--first", "1", "--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.rfind("kalvero-retime ", 0), 0u);

    EXPECT_EQ(Run({"-h"}).Out, Run({"--he"}).Out);
    EXPECT_EQ(Run({"-V"}).Out.rfind("kalvero-retime ", 0), 0u);
}

/// A SubRip file of many blocks, large enough to be cut into several pieces, with lines holding NUL; every
/// 8192nd block ends with one, so that a piece of the tool's work ends inside a line.
std::string ManyBlocks(int blocks)
{
    std::string text;
    for (int i = 1; i <= blocks; ++i) {
        const int ms = 1000 + i * 317;
        char timing[64];
        std::snprintf(timing, sizeof timing, "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d", ms / 3600000,
                      ms / 60000 % 60, ms / 1000 % 60, ms % 1000, (ms + 250) / 3600000, (ms + 250) / 60000 % 60,
                      (ms + 250) / 1000 % 60, (ms + 250) % 1000);
        text += std::to_string(i) + "\r\n" + timing + "\r\n";
        text += i % 5000 == 0 ? std::string("cut\0here", 8) : "line " + std::to_string(i);
        text += "\r\n";
        text += i % 8192 == 0 ? std::string("end\0", 4) : std::string();
        text += "\r\n";
    }
    return text;
}

// A regular file is mapped, anything else read: both give the same bytes, in both formats, over several pieces.
TEST_F(RetimeTool, PipedInputGivesTheSameBytes)
{
    const fs::path srt = FDir / "many.srt";
    WriteBytes(srt, "\xEF\xBB\xBF" + ManyBlocks(30000));
    std::string sub = "\xEF\xBB\xBF{1}{1}25\n";
    for (int i = 0; i < 70000; ++i) {
        sub.append("{").append(std::to_string(10 * i)).append("}{").append(std::to_string(10 * i + 5));
        sub.append("}line ").append(std::to_string(i)).append(i % 3 ? "\n" : "\r\n");
    }
    WriteBytes(FDir / "many.sub", sub);
    for (const auto& [file, format, first, last] : {std::tuple("many.srt", "srt", "00:00:05,000", "01:30:00,000"),
                                                    std::tuple("many.sub", "sub", "100", "9000")}) {
        SCOPED_TRACE(file);
        const std::string input = (FDir / file).string();
        const TRun mapped = Run({"--first", first, "--last", last, input});
        ASSERT_EQ(mapped.ExitCode, 0) << mapped.Err;
        const std::string piped = "cat '" + input + "' | '" KALVERO_RETIME "' --format " + format + " --first " +
                                  first + " --last " + last + " /dev/stdin > '" + (FDir / "piped").string() + "'";
        ASSERT_EQ(std::system(piped.c_str()), 0);
        EXPECT_TRUE(ReadBytes(FDir / "piped") == mapped.Out) << "a pipe gives other bytes than the file";
    }
}

/// What the window's Load and Convert put into the Converted pane, and its Save writes, for the file.
std::string WindowResult(TFormat format, const std::string& input, const std::string& first, const std::string& last)
{
    std::string original, converted;
    TSubList subs;
    TLoadState state;
    LoadSubtitles(input, format, original, subs, state);
    ConvertSubs(subs, format, ValueFromText(format, first), ValueFromText(format, last), ".",
                [&](std::string_view line) { AddOutputTextLine(converted, line); });
    return ResultBytes(state.Form, converted);
}

/// What the window's "Warning" box says after Load and Convert of a SubRip file, as the batch tool's warning lines.
std::string WindowWarnings(const std::string& input, const std::string& first, const std::string& last)
{
    std::string original;
    TSubList subs;
    LoadSubtitles(input, TFormat::SubRip, original, subs);
    TResultWarnings warnings(TFormat::SubRip);
    ConvertSubs(
        subs, TFormat::SubRip, ValueFromText(TFormat::SubRip, first), ValueFromText(TFormat::SubRip, last), ".",
        [](std::string_view) {}, &warnings);
    std::string lines;
    for (const std::string& text : warnings.Texts())
        lines += "kalvero-retime: warning: " + text + "\n";
    return lines;
}

// Files of several pieces whose oddities fall anywhere, piece starts included: every kind of line break, a CR
// inside a line, NUL lines, blank lines and the header, and for SubRip a Ctrl+Z that ends the input in a later piece.
// Standard output takes the pieces in order, a file each at its offset.
TEST_F(RetimeTool, RandomLargeFilesGiveTheWindowsBytes)
{
    std::mt19937 random(20261224);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const breaks[] = {"\r\n", "\n", "\r\n", "\n", "\r"};
    for (int round = 0; round < 4; ++round) {
        const TFormat format = round % 2 ? TFormat::SubRip : TFormat::MicroDvd;
        SCOPED_TRACE(round);
        std::string text = round >= 2 ? std::string(Utf8Mark) : std::string();
        bool ended = false;
        if (format == TFormat::MicroDvd)
            text += "{1}{1}23.976\r\n";
        for (int i = 0; text.size() < 3500000; ++i) {
            const int kind = pick(40);
            if (format == TFormat::SubRip) {
                const int ms = 1000 + i * 37;
                if (kind == 0)
                    text.append("x\0y", 3);
                else if (kind == 1)
                    text.append("a\rb");
                else if (kind == 3)
                    text.append(1, '\0');
                else if (kind > 4 && kind < 20)
                    text.append(std::to_string(i));
                else if (kind == 4 || kind >= 20)
                    text.append(MsToTime(ms))
                        .append(" --> ")
                        .append(MsToTime(ms + 500))
                        .append(kind == 4 ? " X1:1" : "");
            } else if (kind == 1) {
                text.append(" \t");
            } else if (kind > 1) {
                text.append("{").append(std::to_string(10 * i)).append("}{").append(std::to_string(10 * i + 5));
                text.append("}line ").append(std::to_string(i));
            }
            text += format == TFormat::SubRip ? (pick(2) ? "\r\n" : "\n") : breaks[pick(5)];
            if (format == TFormat::SubRip && round == 3 && text.size() > 2500000 && !ended) {
                text += "\x1a"
                        "after the end\n";
                ended = true;
            }
        }
        const std::string input = (FDir / (format == TFormat::SubRip ? "random.srt" : "random.sub")).string();
        WriteBytes(input, text);
        const std::string first = format == TFormat::SubRip ? "00:00:05,000" : "100";
        const std::string last = format == TFormat::SubRip ? "01:30:00,000" : "900000";
        const TRun run = Run({"--first", first, "--last", last, input});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string saved = WindowResult(format, input, first, last);
        EXPECT_TRUE(run.Out == saved) << "output of " << run.Out.size() << " bytes differs from the pane's "
                                      << saved.size();
        const fs::path output = FDir / "out";
        ASSERT_EQ(Run({"--first", first, "--last", last, "--output", output.string(), input}).ExitCode, 0);
        EXPECT_TRUE(ReadBytes(output) == saved) << "the file written at offsets differs from the pane's text";
    }
}

TEST_F(RetimeTool, LargeFileGivesTheWindowsBytes)
{
    const std::string text = ManyBlocks(40000);
    const std::string marked = std::string(Utf8Mark) + text;
    const struct {
        const char* Name;
        std::string Bytes;
    } forms[] = {
        {"plain", text},
        {"mark", marked},
        {"utf16-be", EncodeUtf16(text, TTextEncoding::Utf16Be)},
        {"utf16-le-mark", EncodeUtf16(marked, TTextEncoding::Utf16Le)},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        const fs::path input = FDir / "many.srt";
        WriteBytes(input, form.Bytes);
        const TRun run = Run({"--first", "00:00:05,000", "--last", "01:30:00,000", input.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;

        const std::string saved = WindowResult(TFormat::SubRip, input.string(), "00:00:05,000", "01:30:00,000");
        EXPECT_TRUE(run.Out == saved) << "output of " << run.Out.size() << " bytes differs from the pane's "
                                      << saved.size();
        const fs::path output = FDir / "out.srt";
        ASSERT_EQ(Run({"--first", "00:00:05,000", "--last", "01:30:00,000", "--output", output.string(),
                       input.string()})
                      .ExitCode,
                  0);
        EXPECT_TRUE(ReadBytes(output) == saved) << "the file written at offsets differs from the pane's text";
    }
}

// Regression: kept lines filling the first piece must not reach standard output before a zero width fails.
TEST_F(RetimeTool, ZeroWidthAfterManyKeptLinesWritesNothing)
{
    const fs::path input = FDir / "blank.sub";
    WriteBytes(input, std::string(100000, '\n') + "{5}{9}a\n");
    const TRun run = Run({"--first", "1", "--last", "2", input.string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "kalvero-retime: Invalid floating point operation\n");
}

TEST_F(RetimeTool, WarningsOfLaterPiecesNameTheLineOfTheWholeResult)
{
    const fs::path input = FDir / "many.srt";
    WriteBytes(input, ManyBlocks(40000));
    // Only the ends of the last few subtitles, in the last piece, reach 100 hours.
    const TRun run = Run({"--first", "00:00:-5,000", "--last", "99:59:59,999", "--output", (FDir / "out.srt").string(),
                          input.string()});
    EXPECT_EQ(run.ExitCode, 0);

    const std::string expected = WindowWarnings(input.string(), "00:00:-5,000", "99:59:59,999");
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2);
    EXPECT_EQ(run.Err, expected);
}

// Time codes read by their structure in several pieces and batches of records, and an advertisement at the end that
// takes the smallest start: the warnings name the lines of the whole file, as the window's box does.
TEST_F(RetimeTool, SloppyTimeCodesInManyPiecesWarnAsTheWindowDoes)
{
    std::string text = ManyBlocks(40000);
    // One-digit hours in every 997th timing line: "00:01:02,345 --> 00:01:02,595" -> "0:01:02,345 --> 0:01:02,595".
    int timing = 0;
    for (std::size_t at = text.find(" --> "); at != std::string::npos; at = text.find(" --> ", at + 5)) {
        if (++timing % 997 == 0) {
            text.erase(at + 5, 1);
            text.erase(at - 12, 1);
        }
    }
    text += "40001\r\n00:00:0,500 --> 00:00:2,00\r\nwww.example.com\r\n";
    const fs::path input = FDir / "sloppy.srt";
    WriteBytes(input, text);
    const TRun run = Run({"--first", "00:00:05,000", "--last", "01:30:00,000", input.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(run.Out == WindowResult(TFormat::SubRip, input.string(), "00:00:05,000", "01:30:00,000"));

    const std::string expected = WindowWarnings(input.string(), "00:00:05,000", "01:30:00,000");
    EXPECT_EQ(run.Err, expected);
    // 40 lines with two time codes each, and the advertisement's two.
    EXPECT_NE(expected.find("smallest start, on line 160002,"), std::string::npos) << expected;
    EXPECT_NE(expected.find("82 time codes were read by their structure"), std::string::npos) << expected;
}

TEST_F(RetimeTool, BadLineInALaterPieceIsReported)
{
    std::string text = ManyBlocks(30000);
    text += "99\r\n00:00:01,000 --> 0x:00:02,000\r\n";
    text += ManyBlocks(100);
    const fs::path input = FDir / "late.srt";
    WriteBytes(input, text);
    const TRun run = Run({"--first", "00:00:05,000", "--last", "01:30:00,000", input.string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    // Blocks of four lines, then the counter "99": the timing line after it is line 120002.
    EXPECT_EQ(run.Err, "kalvero-retime: " + input.string() + ":120002: '0x' is not a valid integer value\n");
}

/// The exit code of a child that runs the tool unable to start a single thread, as under `ulimit -u` or a tight
/// `ulimit -v`, with its streams in FDir; 97 when no unprivileged user can be had. Root is not held to the process
/// limit, so a root test first drops to uid and gid 65534.
int RunWithoutThreads(const fs::path& dir, const std::vector<std::string>& args)
{
    // A copy of the tool that the unprivileged user can reach, wherever the build lies.
    const fs::path tool = dir / "kalvero-retime";
    fs::copy_file(KALVERO_RETIME, tool, fs::copy_options::overwrite_existing);
    fs::permissions(dir, fs::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(98);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(97);
        const rlimit oneProcess{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &oneProcess) != 0)
            ::_exit(97);
        // LeakSanitizer needs a thread of its own to look for leaks at the end.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(98);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RetimeTool, WithoutThreadsGivesTheSameBytes)
{
#ifdef KALVERO_RETIME_EMULATED
    GTEST_SKIP() << "the emulator that runs the tool needs threads of its own";
#endif
    const fs::path input = FDir / "many.srt";
    WriteBytes(input, ManyBlocks(40000));
    const std::vector<std::string> args{"--first", "00:00:05,000", "--last", "01:30:00,000", input.string()};
    const TRun normal = Run(args);
    ASSERT_EQ(normal.ExitCode, 0) << normal.Err;

    const int exitCode = RunWithoutThreads(FDir, args);
    if (exitCode == 97)
        GTEST_SKIP() << "no unprivileged user to run the tool as";
    EXPECT_EQ(exitCode, 0) << ReadBytes(FDir / "stderr");
    EXPECT_EQ(ReadBytes(FDir / "stderr"), "");
    EXPECT_TRUE(ReadBytes(FDir / "stdout") == normal.Out) << "the output differs from a run with threads";
}

// Pins the fault where SIGXFSZ ended the tool under a file size limit, without a word and with the temporary file
// left behind.
TEST_F(RetimeTool, SizeLimitIsAStreamWriteError)
{
    const fs::path input = FDir / "many.srt";
    WriteBytes(input, ManyBlocks(2000));
    WriteBytes(FDir / "out.srt", "old");
    // 64 blocks are at most 64 KiB, whichever size of block the shell counts in.
    const std::string script = "cd '" + FDir.string() +
                               "' && ulimit -f 64 && '" KALVERO_RETIME
                               "' --first 00:00:05,000 --last 00:10:00,000 --output out.srt many.srt 2> err";
    const int status = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadBytes(FDir / "err"), "kalvero-retime: Stream write error\n");
    EXPECT_EQ(ReadBytes(FDir / "out.srt"), "old");
    std::vector<std::string> names = Leftovers();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"err", "many.srt", "out.srt"}));
}

// A subtitle file refused at its third line.
const std::string RefusedSrt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nGo --> there\r\n";

/// Three languages of one release, the Czech one refused, in a folder of their own.
class RetimeRelease : public RetimeTool {
protected:
    void SetUp() override
    {
        RetimeTool::SetUp();
        FRelease = FDir / "release";
        fs::create_directory(FRelease);
        WriteBytes(FRelease / "en.srt", TwoBlocks);
        WriteBytes(FRelease / "cs.srt", RefusedSrt);
        WriteBytes(FRelease / "de.sub", TwoSubs);
    }
    std::string Path(const char* name) const { return (FRelease / name).string(); }
    /// The one recipe, and its result for each good file on its own.
    const std::vector<std::string> FRecipe = {"--fps", "25:23.976"};
    const std::string FEnglish =
        "1\r\n00:00:01,043 --> 00:00:02,085\r\na\r\n\r\n2\r\n00:00:03,128 --> 00:00:04,171\r\nb\r\n";
    // 23.976 / 25 for frame numbers: 100 -> 95.904.
    const std::string FGerman = "{96}{192}a\r\n{288}{384}b\r\n";
    fs::path FRelease;
};

TEST_F(RetimeRelease, OutputDirHoldsEveryFileButTheRefusedOne)
{
    const fs::path out = FDir / "out";
    fs::create_directory(out);
    std::vector<std::string> args = FRecipe;
    args.insert(args.end(), {"--output-dir", out.string(), Path("en.srt"), Path("cs.srt"), Path("de.sub")});
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    // The refused file is reported, and the one after it is still done.
    EXPECT_EQ(run.Err, "kalvero-retime: " + Path("cs.srt") + ":3: 'Go' is not a valid integer value\n");
    EXPECT_EQ(Names(out), (std::vector<std::string>{"de.sub", "en.srt"}));
    EXPECT_EQ(ReadBytes(out / "en.srt"), FEnglish);
    EXPECT_EQ(ReadBytes(out / "de.sub"), FGerman);
    // Each file gets what it gets alone.
    EXPECT_EQ(Run({"--fps", "25:23.976", Path("de.sub")}).Out, FGerman);
    EXPECT_EQ(ReadBytes(FRelease / "en.srt"), TwoBlocks);
}

TEST_F(RetimeRelease, InPlaceReplacesEveryFileButTheRefusedOne)
{
    std::vector<std::string> args = FRecipe;
    args.insert(args.end(), {"--in-place", Path("en.srt"), Path("cs.srt"), Path("de.sub")});
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: " + Path("cs.srt") + ":3: 'Go' is not a valid integer value\n");
    EXPECT_EQ(ReadBytes(FRelease / "en.srt"), FEnglish);
    EXPECT_EQ(ReadBytes(FRelease / "de.sub"), FGerman);
    EXPECT_EQ(ReadBytes(FRelease / "cs.srt"), RefusedSrt);
    // No temporary file stays behind.
    EXPECT_EQ(Names(FRelease), (std::vector<std::string>{"cs.srt", "de.sub", "en.srt"}));
}

TEST_F(RetimeRelease, AllGoodFilesExitZero)
{
    fs::remove(FRelease / "cs.srt");
    std::vector<std::string> args = FRecipe;
    args.insert(args.end(), {"--in-place", Path("en.srt"), Path("de.sub")});
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadBytes(FRelease / "en.srt"), FEnglish);
}

TEST_F(RetimeRelease, WithSeveralEveryLineNamesItsFile)
{
    // A bad value fails every file; each says which.
    const fs::path out = FDir / "out";
    fs::create_directory(out);
    TRun run = Run({"--first", "x", "--last", "2", "--output-dir", out.string(), Path("de.sub"), Path("en.srt")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: " + Path("de.sub") + ": 'x' is not a valid integer value\nkalvero-retime: " +
                           Path("en.srt") + ": 'x' is not a valid integer value\n");
    EXPECT_EQ(Names(out), std::vector<std::string>{});
    // Warnings too.
    WriteBytes(FRelease / "fr.sub", TwoSubs);
    run = Run({"-f", "-5", "-l", "1", "--output-dir", out.string(), Path("de.sub"), Path("fr.sub")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "kalvero-retime: " + Path("de.sub") +
                           ": warning: 2 new values are below zero, the first on line 1\n" + "kalvero-retime: " +
                           Path("fr.sub") + ": warning: 2 new values are below zero, the first on line 1\n");
    // A folder that is not there fails each file as an uncreatable output does.
    const std::string missing = (FDir / "missing").string();
    run = Run({"--fps", "25:24", "--output-dir", missing, Path("de.sub")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: Cannot create file " + missing + "/de.sub\n");
}

// Pins the fault where a file named twice was re-timed twice in place, exit 0.
TEST_F(RetimeRelease, SameFileNamedTwiceIsAUsageError)
{
    fs::create_directory(FRelease / "out");
    fs::create_symlink("en.srt", FRelease / "en-link.srt");
    const std::string en = Path("en.srt");
    for (const std::string& again : {en, (FRelease / "." / "en.srt").string(), Path("en-link.srt"),
                                     (FRelease / "out" / ".." / "en.srt").string()}) {
        SCOPED_TRACE(again);
        const TRun run = Run({"--fps", "25:23.976", "--in-place", en, Path("de.sub"), again});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')),
                  "kalvero-retime: '" + en + "' and '" + again + "' are the same file");
        EXPECT_EQ(ReadBytes(FRelease / "en.srt"), TwoBlocks);
        EXPECT_EQ(ReadBytes(FRelease / "de.sub"), TwoSubs);
    }
}

// With --verbose each file is named once its result is in place, so after an interrupt the lines say which are done.
TEST_F(RetimeRelease, VerboseNamesEachFileWhenItIsDone)
{
    const fs::path out = FDir / "out";
    fs::create_directory(out);
    TRun run = Run({"--fps", "25:23.976", "--verbose", "--output-dir", out.string(), Path("en.srt"), Path("cs.srt"),
                    Path("de.sub")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: " + Path("en.srt") + ": written to " + (out / "en.srt").string() + "\n" +
                           "kalvero-retime: " + Path("cs.srt") + ":3: 'Go' is not a valid integer value\n" +
                           "kalvero-retime: " + Path("de.sub") + ": written to " + (out / "de.sub").string() + "\n");
    run = Run({"--fps", "25:23.976", "--verbose", Path("de.sub")});
    EXPECT_EQ(run.Out, FGerman);
    EXPECT_EQ(run.Err, "kalvero-retime: " + Path("de.sub") + ": written to standard output\n");
}

// Pins the fault where a report that standard output could not take ended the tool with status 1 and no word.
TEST_F(RetimeRelease, ReportToAFullDeviceIsAWriteError)
{
    for (const std::string& args : {"--help"s, "--version"s, "--dry-run --fps 25:24 '" + Path("de.sub") + "'"}) {
        SCOPED_TRACE(args);
        const std::string command = "'" KALVERO_RETIME "' " + args + " >/dev/full 2>'" + (FDir / "err").string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(FDir / "err"), "kalvero-retime: Write error: No space left on device\n");
    }
}

TEST_F(RetimeRelease, OneInputMayGoInPlaceOrToADirectory)
{
    const fs::path out = FDir / "out";
    fs::create_directory(out);
    TRun run = Run({"--fps", "25:23.976", "--output-dir", out.string() + "/", Path("de.sub")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(out / "de.sub"), FGerman);
    run = Run({"--fps", "25:23.976", "--in-place", Path("de.sub")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadBytes(FRelease / "de.sub"), FGerman);
}

TEST_F(RetimeTool, FpsSpellingsOfOneRateGiveOneResult)
{
    const fs::path input = FDir / "film.sub";
    WriteBytes(input, "{1000000}{2000000}a\r\n{3000000}{3000001}b\r\n");
    // 23.976 to 25 on frame numbers is 0 -> 0 and 960 -> 1001.
    const TRun anchored =
        Run({"--first-at", "0", "--first", "0", "--last-at", "960", "--last", "1001", input.string()});
    ASSERT_EQ(anchored.ExitCode, 0);
    EXPECT_EQ(anchored.Out, "{1042708}{2085417}a\r\n{3128125}{3128126}b\r\n");
    for (const char* fps : {"23.976:25", "24000/1001:25", "23.9760:25.000", "48000/2002:50/2"}) {
        SCOPED_TRACE(fps);
        const TRun run = Run({"--fps", fps, input.string()});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, anchored.Out);
    }
    // Any other decimal is taken exactly: 25 / 23.98 = 1250 / 1199.
    EXPECT_EQ(Run({"--fps", "23.98:25", input.string()}).Out, "{1042535}{2085071}a\r\n{3127606}{3127607}b\r\n");
    // The same rate both ways changes nothing.
    EXPECT_EQ(Run({"--fps", "29.97:30000/1001", input.string()}).Out, ReadBytes(input));
}

// Pins the fault where --fps 1:2147483647 took every time to zero without a word: values that differed and are now
// equal are named, across the seams of the pieces as within them.
TEST_F(RetimeTool, FactorThatCollapsesValuesWarns)
{
    const fs::path input = FDir / "many.srt";
    WriteBytes(input, ManyBlocks(40000));
    const TRun run = Run({"--fps", "1:2147483647", input.string()});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "kalvero-retime: warning: 39999 re-timed subtitles now start with the one before them, though "
                       "they started apart, the first on line 6\n"
                       "kalvero-retime: warning: 40000 re-timed subtitles now end as they start, though they lasted "
                       "before, the first on line 2\n");
    // A factor that keeps them apart says nothing.
    EXPECT_EQ(Run({"--fps", "25:23.976", input.string()}).Err, "");
}

TEST_F(RetimeTool, DryRunShowsTheRangeAnchorsFactorAndWarnings)
{
    const fs::path srt = FDir / "film.srt";
    WriteBytes(srt, CreditedSrt);
    std::vector<std::string> args = CreditedSrtValues;
    args.insert(args.end(), {"--dry-run", "--in-place", srt.string()});
    TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, srt.string() +
                           ": 4 subtitles, starts from 00:00:00,500 on line 2 to 02:10:00,000 on line 14\n"
                           "  first anchor 00:00:18,000 (line 6, from --first-at) -> 00:00:20,000\n"
                           "  last anchor 02:03:04,000 (line 10, from --last-at) -> 02:08:00,000\n"
                           "  factor and offset ×1.039913, +1.282 s\n"
                           "  points: --point 00:00:18,000=00:00:20,000 --point 02:03:04,000=02:08:00,000\n");
    // Nothing is written, not even with --in-place.
    EXPECT_EQ(ReadBytes(srt), CreditedSrt);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"film.srt"});

    // Without anchors, the smallest and the largest start; a given anchor that no subtitle has is said to be so.
    const fs::path sub = FDir / "film.sub";
    WriteBytes(sub, "{1}{1}25\r\n{100}{150}a\r\n\r\n{300}{350}b\r\n");
    run = Run({"--dry-run", "-f", "-10", "-l", "10", sub.string()});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, sub.string() + ": 2 subtitles, starts from 100 on line 2 to 300 on line 4\n"
                                      "  first anchor 100 (line 2, the smallest start) -> -10\n"
                                      "  last anchor 300 (line 4, the largest start) -> 10\n"
                                      "  factor and offset ×0.100000, -20.000 frames\n"
                                      "  points: --point 100=-10 --point 300=10\n"
                                      "  warning: 2 new values are below zero, the first on line 2\n");
    run = Run({"--dry-run", "--first-at", "200", "-f", "0", "-l", "10", sub.string()});
    EXPECT_EQ(run.Out.substr(run.Out.find('\n') + 1),
              "  first anchor 200 (from --first-at; no subtitle starts there) -> 0\n"
              "  last anchor 300 (line 4, the largest start) -> 10\n"
              "  factor and offset ×0.100000, -20.000 frames\n"
              "  points: --point 200=0 --point 300=10\n"
              "  warning: 2 new values are below zero, the first on line 2\n");

    // Pins the fault where a file without a subtitle showed the ends of an empty range (596:31:23,647) as anchors.
    WriteBytes(srt, "1\r\nno timing line\r\n");
    run = Run({"--dry-run", "-f", "00:00:01,000", "-l", "00:00:02,000", srt.string()});
    EXPECT_EQ(run.Out, srt.string() + ": 0 subtitles\n"
                                      "  first anchor none, for no subtitle has a start -> 00:00:01,000\n"
                                      "  last anchor none, for no subtitle has a start -> 00:00:02,000\n"
                                      "  points: none, for nothing is re-timed\n"
                                      "  warning: nothing was re-timed: the file holds no timing line with a start "
                                      "above zero\n");
}

TEST_F(RetimeTool, DryRunOfAFrameRateChangeNamesThePair)
{
    const fs::path srt = FDir / "film.srt";
    WriteBytes(srt, TwoBlocks);
    const TRun run = Run({"--dry-run", "--fps", "23.976:25", srt.string()});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, srt.string() +
                           ": 2 subtitles, starts from 00:00:01,000 on line 2 to 00:00:03,000 on line 6\n"
                           "  first anchor 00:00:00,000 (from --fps) -> 00:00:00,000\n"
                           "  last anchor 00:00:01,001 (from --fps) -> 00:00:00,960\n"
                           "  factor and offset ×0.959041, +0.000 s (23.976 → 25 fps)\n"
                           "  points: --point 00:00:00,000=00:00:00,000 --point 00:00:01,001=00:00:00,960\n");
}

TEST_F(RetimeTool, DryRunOfSeveralNeedsNoTargetAndReportsAFailure)
{
    WriteBytes(FDir / "en.srt", TwoBlocks);
    WriteBytes(FDir / "cs.srt", RefusedSrt);
    WriteBytes(FDir / "one.sub", "{5}{9}a\r\n");
    const TRun run = Run({"--dry-run", "--fps", "25:24", (FDir / "cs.srt").string(), (FDir / "one.sub").string(),
                          (FDir / "en.srt").string()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "kalvero-retime: " + (FDir / "cs.srt").string() + ":3: 'Go' is not a valid integer value\n");
    // One subtitle has a width between the two anchors of --fps.
    EXPECT_EQ(run.Out, (FDir / "one.sub").string() +
                           ": 1 subtitle, starts from 5 on line 1 to 5 on line 1\n"
                           "  first anchor 0 (from --fps) -> 0\n"
                           "  last anchor 25 (from --fps) -> 24\n"
                           "  factor and offset ×0.960000, +0.000 frames (25 → 24 fps)\n"
                           "  points: --point 0=0 --point 25=24\n" +
                           (FDir / "en.srt").string() +
                           ": 2 subtitles, starts from 00:00:01,000 on line 2 to 00:00:03,000 on line 6\n"
                           "  first anchor 00:00:00,000 (from --fps) -> 00:00:00,000\n"
                           "  last anchor 00:00:00,024 (from --fps) -> 00:00:00,025\n"
                           "  factor and offset ×1.041667, +0.000 s (25 → 24 fps)\n"
                           "  points: --point 00:00:00,000=00:00:00,000 --point 00:00:00,024=00:00:00,025\n");
    EXPECT_EQ(Names(FDir), (std::vector<std::string>{"cs.srt", "en.srt", "one.sub", "stderr", "stdout"}));
}

/// A SubRip film of subtitles about 7 s apart, each its start and end in ms, as blocks of four lines.
struct TFilm {
    std::vector<std::int32_t> Starts;
    std::vector<std::int32_t> Ends;

    explicit TFilm(int count)
    {
        for (int i = 0; i < count; ++i) {
            Starts.push_back(10000 + i * 7300 + (i * 337) % 900);
            Ends.push_back(Starts.back() + 1500 + (i * 131) % 2500);
        }
    }
    /// The blocks from to to - 1, numbered as in the whole film.
    std::string Blocks(std::size_t from, std::size_t to) const
    {
        std::string text;
        for (std::size_t i = from; i < to; ++i)
            text += std::to_string(i + 1) + "\r\n" + MsToTime(Starts[i]) + " --> " + MsToTime(Ends[i]) + "\r\nLine " +
                    std::to_string(i + 1) + "\r\n\r\n";
        return text;
    }
    /// A time between subtitle i and the next, which no subtitle spans.
    std::int32_t GapAfter(std::size_t i) const { return (Ends[i] + Starts[i + 1]) / 2; }
};

/// "--point OLD=NEW" for a SubRip point.
std::vector<std::string> PointArgs(std::int32_t old, std::int32_t now)
{
    return {"--point", MsToTime(old) + "=" + MsToTime(now)};
}

// A film whose video lacks a scene, shifted and drifting too: four points (the second and third share NEW, a cut)
// give the bytes of the three parts re-timed by hand with two anchors each and joined, and warn of the subtitles in
// the cut.
TEST_F(RetimeTool, CutFilmWithFourPointsIsTheSplitRetimedAndJoinedByHand)
{
    const TFilm film(60);
    const fs::path whole = FDir / "film.srt";
    WriteBytes(whole, film.Blocks(0, 60));
    const std::int32_t cutFrom = film.GapAfter(20), cutTo = film.GapAfter(25);
    const TSyncPoint points[] = {{film.Starts[2], film.Starts[2] + 2000},
                                 {cutFrom, cutFrom + 2000},
                                 {cutTo, cutFrom + 2000},
                                 {film.Starts[55], film.Starts[55] - (cutTo - cutFrom) + 2300}};
    std::vector<std::string> args;
    for (const TSyncPoint point : points) {
        const std::vector<std::string> one = PointArgs(point.Old, point.New);
        args.insert(args.end(), one.begin(), one.end());
    }
    args.push_back(whole.string());
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "kalvero-retime: warning: 5 subtitles fall in the cut of the sync points " + MsToTime(cutFrom) +
                           " and " + MsToTime(cutTo) + ", which both go to " + MsToTime(cutFrom + 2000) +
                           ": they all start at " + MsToTime(cutFrom + 2000) + " now, the first on line 86\n");

    // By hand: before the cut, the cut itself, after it.
    const struct {
        std::size_t From, To;
        TSyncPoint First, Last;
    } parts[] = {{0, 21, points[0], points[1]}, {21, 26, points[1], points[2]}, {26, 60, points[2], points[3]}};
    std::string joined;
    for (const auto& part : parts) {
        const fs::path piece = FDir / "part.srt";
        WriteBytes(piece, film.Blocks(part.From, part.To));
        const TRun byHand =
            Run({"--first-at", MsToTime(part.First.Old), "--first", MsToTime(part.First.New), "--last-at",
                 MsToTime(part.Last.Old), "--last", MsToTime(part.Last.New), piece.string()});
        ASSERT_EQ(byHand.ExitCode, 0) << byHand.Err;
        joined += byHand.Out;
    }
    EXPECT_EQ(run.Out, joined);
}

// One point is a shift: the same bytes as the recipe's two anchors a shift apart, in both formats.
TEST_F(RetimeTool, OnePointIsAShift)
{
    const TFilm film(40);
    const fs::path srt = FDir / "film.srt";
    WriteBytes(srt, film.Blocks(0, 40));
    const TRun point = Run({"--point", "00:01:00,000=00:01:02,500", srt.string()});
    const TRun anchors = Run({"--first-at", "00:00:00,000", "--first", "00:00:02,500", "--last-at", "00:01:00,000",
                              "--last", "00:01:02,500", srt.string()});
    EXPECT_EQ(point.ExitCode, 0);
    EXPECT_EQ(point.Err, "");
    EXPECT_EQ(point.Out, anchors.Out);
    EXPECT_EQ(point.Out.substr(0, 38), "1\r\n00:00:12,500 --> 00:00:14,000\r\nLine");

    const fs::path sub = FDir / "film.sub";
    WriteBytes(sub, "{1}{1}25\r\n{100}{150}a\r\n\r\n{2000}{2100}b\r\n");
    const TRun frames = Run({"--point", "7=-41", sub.string()});
    EXPECT_EQ(frames.Out, "{1}{1}25\r\n{52}{102}a\r\n\r\n{1952}{2052}b\r\n");
    EXPECT_EQ(frames.Out,
              Run({"--first-at", "0", "--first", "-48", "--last-at", "1000", "--last", "952", sub.string()}).Out);
}

// Two points are the anchors of old, whichever way round they are given.
TEST_F(RetimeTool, TwoPointsAreTheAnchors)
{
    const fs::path srt = FDir / "film.srt";
    WriteBytes(srt, CreditedSrt);
    const TRun anchors = Run({"--first-at", "00:00:18,000", "--first", "00:00:20,000", "--last-at", "02:03:04,000",
                              "--last", "02:08:00,000", srt.string()});
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"--point", "00:00:18,000=00:00:20,000", "--point", "02:03:04,000=02:08:00,000"},
          std::vector<std::string>{"--point=02:03:04,000=02:08:00,000", "--point", "0:00:18=00:00:20,000"}}) {
        std::vector<std::string> args = order;
        args.push_back(srt.string());
        const TRun points = Run(args);
        EXPECT_EQ(points.ExitCode, 0);
        EXPECT_EQ(points.Out, anchors.Out);
        EXPECT_EQ(points.Out, CreditedSrtRetimed);
    }
}

// A point that cannot be read fails the file with the message of its value, and two points of one OLD with one line
// naming both, however they are spelt; nothing is written.
TEST_F(RetimeTool, BadPointsFailTheFileAndWriteNothing)
{
    WriteBytes(FDir / "film.sub", TwoSubs);
    WriteBytes(FDir / "film.srt", TwoBlocks);
    WriteBytes(FDir / "out", "old");
    const struct {
        const char* Input;
        std::vector<std::string> Points;
        const char* Err;
    } rows[] = {
        {"film.sub", {"--point", "100=1a"}, "'1a' is not a valid integer value"},
        {"film.sub", {"--point", "100=200", "--point", "=300"}, "'' is not a valid integer value"},
        {"film.srt", {"--point", "00:00:01,000=0:00:02,000x"}, "'0:' is not a valid integer value"},
        {"film.sub",
         {"--point", "100=200", "--point", "$64=300"},
         "the sync points 100=200 and 100=300 have the same old value"},
        {"film.srt",
         {"--point", "00:00:03,000=00:00:05,000", "--point", "0:00:03=00:00:05,000"},
         "the sync point 00:00:03,000=00:00:05,000 is given twice"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Err);
        std::vector<std::string> args = row.Points;
        args.insert(args.end(), {"--output", (FDir / "out").string(), (FDir / row.Input).string()});
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "kalvero-retime: " + std::string(row.Err) + "\n");
        EXPECT_EQ(ReadBytes(FDir / "out"), "old");
        EXPECT_EQ(Names(FDir), (std::vector<std::string>{"film.srt", "film.sub", "out", "stderr", "stdout"}));
    }
}

// The dry run writes nothing and prints the points of the job, sorted and in the typed form, whatever the job; pasted
// back, they give the bytes of the job that printed them.
TEST_F(RetimeTool, DryRunPrintsPointsThatGiveTheSameBytes)
{
    const TFilm film(30);
    WriteBytes(FDir / "film.srt", film.Blocks(0, 30));
    WriteBytes(FDir / "credited.srt", CreditedSrt);
    WriteBytes(FDir / "film.sub", "{1}{1}25\r\n{100}{150}a\r\n\r\n{250}{300}b\r\n{400}{500}c\r\n");
    const struct {
        const char* Input;
        std::vector<std::string> Job;
    } rows[] = {
        {"film.srt",
         {"--point", "00:03:00,000=00:03:01,000", "--point", "0:00:20=00:00:19,500", "--point",
          "00:02:00,000=00:02:00,000", "--point", "00:02:10,000=00:02:00,000"}},
        {"film.srt", {"--point", "00:01:00,000=00:00:58,000"}},
        {"credited.srt", CreditedSrtValues},
        {"film.srt", {"--first", "00:00:05,000", "--last", "00:40:00,000"}},
        {"film.srt", {"--fps", "23.976:25"}},
        {"film.sub", {"--first-at", "250", "--first", "0", "-l", "-20"}},
        {"film.sub", {"--point", "250=260", "--point", "100=90", "--point", "400=400"}},
    };
    for (const auto& row : rows) {
        const fs::path input = FDir / row.Input;
        SCOPED_TRACE(row.Job.front() + " " + row.Input);
        std::vector<std::string> args = row.Job;
        args.insert(args.end(), {"--dry-run", "--in-place", input.string()});
        const std::string before = ReadBytes(input);
        const TRun dry = Run(args);
        EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
        EXPECT_EQ(ReadBytes(input), before);
        EXPECT_EQ(Names(FDir), (std::vector<std::string>{"credited.srt", "film.srt", "film.sub", "stderr", "stdout"}));

        std::vector<std::string> pasted = PrintedPoints(dry.Out);
        ASSERT_GE(pasted.size(), 2u) << dry.Out;
        pasted.push_back(input.string());
        std::vector<std::string> job = row.Job;
        job.push_back(input.string());
        const TRun direct = Run(job);
        ASSERT_EQ(direct.ExitCode, 0) << direct.Err;
        EXPECT_EQ(Run(pasted).Out, direct.Out) << dry.Out;
    }
}

TEST_F(RetimeTool, DryRunOfPointsShowsEachPointAndPair)
{
    const fs::path sub = FDir / "film.sub";
    WriteBytes(sub, "{1}{1}25\r\n{100}{150}a\r\n{200}{250}b\r\n{300}{350}c\r\n{600}{650}d\r\n");
    const TRun run = Run({"--dry-run", "--point", "600=500", "--point", "100=100", "--point", "250=200", "--point",
                          "300=200", sub.string()});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, sub.string() + ": 4 subtitles, starts from 100 on line 2 to 600 on line 5\n"
                                      "  sync point 100 (line 2) -> 100\n"
                                      "  sync point 250 (no subtitle starts there) -> 200\n"
                                      "  sync point 300 (line 4) -> 200\n"
                                      "  sync point 600 (line 5) -> 500\n"
                                      "  between 100 and 250: factor and offset ×0.666667, +33.333 frames\n"
                                      "  between 250 and 300: factor and offset ×0.000000, +200.000 frames, a cut: "
                                      "what lies between goes to 200\n"
                                      "  between 300 and 600: factor and offset ×1.000000, -100.000 frames\n"
                                      "  points: --point 100=100 --point 250=200 --point 300=200 --point 600=500\n");
    // A change of frame rate names the new rate in the header, which points leave as it is.
    const TRun fps = Run({"--dry-run", "--fps", "25:24", sub.string()});
    EXPECT_NE(fps.Out.find("\n  frame-rate header {1}{1}25 -> {1}{1}24 (by --fps: points leave the header as it is)\n"
                           "  points: --point 0=0 --point 25=24\n"),
              std::string::npos)
        << fps.Out;
}

/// The argument vector of the tool (this build's, or the one named) with these arguments, pointing into args.
std::vector<char*> ToolArgv(const std::vector<std::string>& args, const char* tool = KALVERO_RETIME)
{
    std::vector<char*> argv{const_cast<char*>(tool)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

/// In a child: becomes the tool with these arguments.
[[noreturn]] void ExecTool(const std::vector<std::string>& args)
{
    const std::vector<char*> argv = ToolArgv(args);
    ::execv(argv[0], argv.data());
    ::_exit(98);
}

/// The exit code of the tool run with its address space limited to limitKiB (ulimit -v), on the first processor of
/// the set only (taskset -c 0) or on all of them, its output in output and its errors in FDir/stderr.
int RunInAddressSpace(const fs::path& dir, const std::vector<std::string>& args, std::size_t limitKiB,
                      bool oneProcessor, const char* tool)
{
    // Made before the limit, which leaves a sanitized test process no room to allocate.
    const std::vector<char*> argv = ToolArgv(args, tool);
    const std::string errors = (dir / "stderr").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || ::dup2(err, 2) < 0)
            ::_exit(98);
        if (oneProcessor) {
            cpu_set_t set;
            CPU_ZERO(&set);
            if (::sched_getaffinity(0, sizeof set, &set) != 0)
                ::_exit(98);
            int first = 0;
            while (!CPU_ISSET(first, &set))
                ++first;
            CPU_ZERO(&set);
            CPU_SET(first, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        const rlimit space{limitKiB * 1024, limitKiB * 1024};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            ::_exit(98);
        ::execv(tool, argv.data());
        ::_exit(98);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KALVERO_RETIME_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KALVERO_RETIME_EMULATED)
#define KALVERO_RETIME_SANITIZED
#endif

// Pins the fault where a tight `ulimit -v` gave "Out of memory" on all processors where one processor did the job,
// and the one where one processor needed up to 3.5 times the address space of all (a heap grown in 64 MiB steps):
// at 1.2 times the address space that either needs, found here by bisection, the other gives the same bytes.
// The sanitizers and the emulator reserve more address space than any such limit leaves, so a build of either runs
// the tool named by KALVERO_PLAIN_RETIME (a native build without sanitizers) or skips; the test command runs the test
// in its release build.
TEST_F(RetimeTool, TightAddressSpaceGivesTheSameBytesOnAllProcessors)
{
    const char* tool = std::getenv("KALVERO_PLAIN_RETIME");
#if defined(KALVERO_RETIME_SANITIZED)
    if (!tool || !*tool)
        GTEST_SKIP() << "the sanitizers and the emulator reserve more address space than any limit leaves";
#else
    if (!tool || !*tool)
        tool = KALVERO_RETIME;
#endif
    const struct {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Values;
    } inputs[] = {
        {"many.srt", ManyBlocks(200000), {"--first", "00:00:05,000", "--last", "01:30:00,000"}},
        {"many-utf16.srt",
         EncodeUtf16(std::string(Utf8Mark) + ManyBlocks(100000), TTextEncoding::Utf16Le),
         {"--first", "00:00:05,000", "--last", "01:30:00,000"}},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.Name);
        const fs::path file = FDir / input.Name;
        WriteBytes(file, input.Bytes);
        const fs::path output = FDir / "out.srt";
        std::vector<std::string> args = input.Values;
        args.insert(args.end(), {"--output", output.string(), file.string()});
        ASSERT_EQ(RunInAddressSpace(FDir, args, std::size_t(64) << 20, true, tool), 0) << ReadBytes(FDir / "stderr");
        const std::string expected = ReadBytes(output);

        // The least address space in which one processor, or all of them, do the job, to within 1 %; the other way
        // does it in 1.2 times that.
        for (const bool one : {true, false}) {
            SCOPED_TRACE(one ? "all processors where one fits" : "one processor where all fit");
            std::size_t fails = 1024, works = std::size_t(64) << 20;
            while (works - fails > works / 100) {
                const std::size_t middle = fails + (works - fails) / 2;
                (RunInAddressSpace(FDir, args, middle, one, tool) == 0 ? works : fails) = middle;
            }
            const std::size_t limit = works + works / 5;
            fs::remove(output);
            EXPECT_EQ(RunInAddressSpace(FDir, args, limit, !one, tool), 0)
                << "at " << limit << " KiB, the other way needing " << works << " KiB: " << ReadBytes(FDir / "stderr");
            EXPECT_TRUE(ReadBytes(output) == expected) << "all processors give other bytes than one";
        }
    }
}

// The mark belongs to the output, not to a line: a file with a mark gives exactly what it gives without one, with
// the mark in front, and no mark when that is empty. UTF-16 gives the UTF-16 of what its UTF-8 gives.
TEST_F(RetimeTool, MarkGoesInFrontOfTheOutputOfTheFileWithoutIt)
{
    const struct {
        const char* Name;
        const char* FileName;
        std::string Body;
    } bodies[] = {
        {"Blocks", "film.srt", TwoBlocks},
        {"NulLineFirst", "film.srt", "\0x\r\n"s + TwoBlocks},
        {"NulFirstThenBlank", "film.srt", "\0\r\n\r\n"s + TwoBlocks},
        {"LineCutAtNulFirst", "film.srt", "ab\0c\r\n\r\n"s + TwoBlocks},
        {"CtrlZFirst", "film.srt", "\x1a"s + TwoBlocks},
        {"Empty", "film.srt", ""},
        {"HeaderFirst", "film.sub", "{1}{1}25\r\n" + TwoSubs},
        {"NulFirst", "film.sub", "\0"s + TwoSubs},
        {"BlankFirst", "film.sub", "\r\n" + TwoSubs},
    };
    const struct {
        const char* Name;
        TTextEncoding Encoding;
        std::string Mark;
    } marks[] = {
        {"UTF-8", TTextEncoding::EightBit, Mark},
        {"UTF-16 LE", TTextEncoding::Utf16Le, "\xFF\xFE"},
        {"UTF-16 BE", TTextEncoding::Utf16Be, "\xFE\xFF"},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.Name);
        const std::string input = (FDir / body.FileName).string();
        std::vector<std::string> args = std::string_view(body.FileName).ends_with(".srt") ? SrtValues : SubValues;
        args.push_back(input);
        WriteBytes(input, body.Body);
        const TRun plain = Run(args);
        for (const auto& mark : marks) {
            // FF FE 00 00 is the mark of UTF-32.
            if (mark.Encoding == TTextEncoding::Utf16Le && body.Body.starts_with('\0'))
                continue;
            SCOPED_TRACE(mark.Name);
            const auto stored = [&](const std::string& text) {
                return mark.Encoding == TTextEncoding::EightBit ? text : EncodeUtf16(text, mark.Encoding);
            };
            WriteBytes(input, mark.Mark + stored(body.Body));
            const TRun marked = Run(args);
            EXPECT_EQ(marked.ExitCode, plain.ExitCode);
            EXPECT_EQ(marked.Err, plain.Err);
            EXPECT_EQ(marked.Out, plain.Out.empty() ? "" : mark.Mark + stored(plain.Out));
        }
    }
}

/// A run of the tool with its standard output in a pipe, which the test reads.
class TToolRun {
public:
    TToolRun(const fs::path& dir, const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        FOut = fds[0];
        FPid = ::fork();
        if (FPid == 0) {
            const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(98);
            ExecTool(args);
        }
        ::close(fds[1]);
    }
    ~TToolRun()
    {
        if (FPid > 0)
            Finish();
    }
    TToolRun(const TToolRun&) = delete;
    TToolRun& operator=(const TToolRun&) = delete;

    pid_t Pid() const { return FPid; }
    /// Waits for the first byte of output, which comes only once the whole input has been read the first time.
    void WaitForOutput()
    {
        char first = 0;
        if (::read(FOut, &first, 1) == 1)
            FOutput += first;
    }
    /// Reads the rest of the output and gives the exit code; -1 when a signal ended the tool.
    int Finish()
    {
        char buffer[65536];
        for (ssize_t n; (n = ::read(FOut, buffer, sizeof buffer)) > 0;)
            FOutput.append(buffer, static_cast<std::size_t>(n));
        ::close(FOut);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Output() const { return FOutput; }

private:
    pid_t FPid = -1;
    int FOut = -1;
    std::string FOutput;
};

/// Waits until the process has the file mapped, which it has from before it reads the first byte.
bool WaitUntilMapped(pid_t pid, const fs::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            if (line.ends_with(" " + file.string()))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

/// Gives the file a modification time an hour ago, so that a write now changes it: the system's clock for file
/// times moves in steps of a few milliseconds.
void SetAnHourAgo(const fs::path& file)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

/// What another program does to the input while the tool reads it.
struct TChange {
    const char* Name;
    void (*Apply)(const fs::path& input);
};

const TChange Changes[] = {
    {"NewModificationTime",
     [](const fs::path& input) {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ::utimensat(AT_FDCWD, input.c_str(), times, 0);
     }},
    // Pins the fault where 12 bytes overwritten in place gave output that neither version of the file gives.
    {"BytesOverwrittenInPlace",
     [](const fs::path& input) {
         const int fd = ::open(input.c_str(), O_WRONLY | O_CLOEXEC);
         const ssize_t n = ::pwrite(fd, "00:00:09,999", 12, 100);
         (void)n;
         ::close(fd);
     }},
    // Pins the fault where a rewrite of the same size that put the old modification time back gave mixed output,
    // exit 0: the change time moves all the same, once the clock for file times has moved past it.
    {"SameSizeRewriteWithTheOldTime",
     [](const fs::path& input) {
         struct stat st {};
         ::stat(input.c_str(), &st);
         for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                              (now.tv_sec < st.st_ctim.tv_sec ||
                               (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));)
             ::sched_yield();
         const int fd = ::open(input.c_str(), O_WRONLY | O_CLOEXEC);
         const ssize_t n = ::pwrite(fd, "00:00:09,999", 12, 100);
         (void)n;
         ::close(fd);
         const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
         ::utimensat(AT_FDCWD, input.c_str(), times, 0);
     }},
    // Pins the fault where every worker that met the lost pages wrote the message again, or a raw "Bus error" came.
    {"CutShort", [](const fs::path& input) { fs::resize_file(input, 100); }},
};

void PrintTo(const TChange& c, std::ostream* os)
{
    *os << c.Name;
}

class RetimeChangedInput : public RetimeTool, public ::testing::WithParamInterface<TChange> {};

// A file that changes while it is read fails with one line naming it, and the output file stays as it was.
TEST_P(RetimeChangedInput, FailsWithOneLineAndLeavesTheOutput)
{
    for (const char* name : {"many.srt", "many.sub"}) {
        SCOPED_TRACE(name);
        const bool srt = std::string_view(name).ends_with(".srt");
        const fs::path input = FDir / name;
        std::string text = ManyBlocks(100000);
        if (!srt) {
            text.clear();
            for (int i = 0; i < 200000; ++i)
                text += "{" + std::to_string(10 * i) + "}{" + std::to_string(10 * i + 5) + "}line " +
                        std::to_string(i) + "\r\n";
        }
        const std::vector<std::string> values =
            srt ? std::vector<std::string>{"--first", "00:00:05,000", "--last", "01:30:00,000"}
                : std::vector<std::string>{"--first", "100", "--last", "9000"};
        const std::string expected = "kalvero-retime: File " + input.string() + " changed while it was read\n";

        // To standard output: changed once the first reading is over and writing has begun.
        WriteBytes(input, text);
        SetAnHourAgo(input);
        std::vector<std::string> args = values;
        args.push_back(input.string());
        {
            TToolRun run(FDir, args);
            run.WaitForOutput();
            GetParam().Apply(input);
            EXPECT_EQ(run.Finish(), 1);
            EXPECT_EQ(ReadBytes(FDir / "stderr"), expected);
        }

        // To a file: changed as soon as the tool has it mapped, while the tool is stopped; the temporary file it
        // may have begun is removed.
        WriteBytes(input, text);
        SetAnHourAgo(input);
        const fs::path target = FDir / "out";
        WriteBytes(target, "old");
        args = values;
        args.insert(args.end(), {"--output", target.string(), input.string()});
        TToolRun run(FDir, args);
        ASSERT_TRUE(WaitUntilMapped(run.Pid(), input));
        ::kill(run.Pid(), SIGSTOP);
        GetParam().Apply(input);
        ::kill(run.Pid(), SIGCONT);
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_EQ(ReadBytes(FDir / "stderr"), expected);
        EXPECT_TRUE(ReadBytes(target) == "old");
        EXPECT_EQ(Leftovers().size(), 2u);
        fs::remove(input);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, RetimeChangedInput, ::testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// Pins the fault where one file cut short while it was read ended the whole run, and the files after it were never
// done.
TEST_F(RetimeTool, FileCutShortEndsItsOwnJobOnly)
{
    const fs::path many = FDir / "many.srt", other = FDir / "other.sub", out = FDir / "out";
    WriteBytes(many, ManyBlocks(100000));
    WriteBytes(other, TwoSubs);
    fs::create_directory(out);
    TToolRun run(FDir, {"--fps", "25:23.976", "--output-dir", out.string(), many.string(), other.string()});
    ASSERT_TRUE(WaitUntilMapped(run.Pid(), many));
    ::kill(run.Pid(), SIGSTOP);
    fs::resize_file(many, 100);
    ::kill(run.Pid(), SIGCONT);
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_EQ(ReadBytes(FDir / "stderr"),
              "kalvero-retime: " + many.string() + ": File " + many.string() + " changed while it was read\n");
    EXPECT_EQ(Names(out), std::vector<std::string>{"other.sub"});
    EXPECT_EQ(ReadBytes(out / "other.sub"), "{96}{192}a\r\n{288}{384}b\r\n");
}

} // namespace
