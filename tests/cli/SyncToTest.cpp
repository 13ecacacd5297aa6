// kalvero-retime --sync-to on a film made for the tests and on reference subtitles: the points it finds re-time the
// file to its true times with the bytes of the same --point arguments, bad references and weak matches fail with one
// line and write nothing, and a film's reading shows its progress on a terminal only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/ToolRun.h"
#include "tests/files/TempFolder.h"
#include "tests/media/TestFilm.h"
#include "tests/sync/SyntheticFilm.h"

namespace {

namespace fs = std::filesystem;

/// The report of one INPUT in a dry run's output: its first line and the indented ones after it.
std::string ReportOf(const std::string& out, const std::string& input)
{
    const std::size_t at = out.find(input + ": ");
    if (at == std::string::npos || (at > 0 && out[at - 1] != '\n'))
        return {};
    std::size_t end = out.find('\n', at);
    while (end != std::string::npos && out.compare(end + 1, 2, "  ") == 0)
        end = out.find('\n', end + 1);
    return out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

/// The start of every subtitle of a result in milliseconds, in file order: SubRip time codes (a negative one too),
/// MicroDVD frames at 25 a second.
std::vector<double> Starts(const std::string& text)
{
    std::vector<double> starts;
    std::istringstream lines(text);
    const std::regex srt(R"(^(-?)(\d\d):(\d\d):(\d\d),(\d\d\d) --> )"), sub(R"(^\{(-?\d+)\}\{)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, srt))
            starts.push_back((m[1] == "-" ? -1 : 1) * double(std::stoll(m[2]) * 3600000 + std::stoll(m[3]) * 60000 +
                                                             std::stoll(m[4]) * 1000 + std::stoll(m[5])));
        else if (std::regex_search(line, m, sub) && line.rfind("{1}{1}", 0) != 0)
            starts.push_back(double(std::stoll(m[1])) * 40);
    }
    return starts;
}

/// "0:02:21" for 141500 ms.
std::string Clock(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(ms / 3600000), (long long)(ms / 60000 % 60),
                  (long long)(ms / 1000 % 60));
    return text;
}

/// A file damaged from the film's true cues, and where each of its subtitles truly starts (none for one the film
/// lacks: a cut scene's, an advertisement, a credit).
struct TDamagedFile {
    const char* Name;
    TDamage Damage;
    /// An advertisement at 00:00:00,500 before the first line, and a "Subtitles by" credit after the last.
    bool AdCue = false;
    bool Credit = false;
    /// MicroDVD at 25 frames a second, with its frame-rate header.
    bool MicroDvd = false;
};

const TDamagedFile DamagedFiles[] = {
    {"offset", {-2300, 1, {}}},
    {"rate", {800, 25 / (24000.0 / 1001), {}}},
    {"cut-and-ad", {1000, 1, {{60000, 20000, true}}}, true},
    {"inserted-scene-and-credit", {-1500, 1, {{60000, 30000, false}}}, false, true},
    {"late-frames", {-1700, 1, {}}, false, false, true},
};

/// The file's text, and the true start of each of its subtitles in file order.
std::pair<std::string, std::vector<std::optional<double>>> DamagedText(const TDamagedFile& file,
                                                                       const std::vector<TCue>& truth)
{
    std::vector<TCue> cues;
    std::vector<std::optional<double>> starts;
    if (file.AdCue) {
        cues.push_back({500, 2500});
        starts.push_back(std::nullopt);
    }
    for (const TDamagedCue& sub : Damage(truth, file.Damage)) {
        cues.push_back(sub.Cue);
        starts.push_back(sub.InFilm ? std::optional(sub.TrueStartMs) : std::nullopt);
    }
    if (file.Credit) {
        cues.push_back({cues.back().End + 2000, cues.back().End + 4000});
        starts.push_back(std::nullopt);
    }
    if (!file.MicroDvd)
        return {Srt(cues), starts};
    std::string sub = "{1}{1}25\n";
    for (const TCue& cue : cues)
        sub += "{" + std::to_string(cue.Start * 25 / 1000) + "}{" + std::to_string(cue.End * 25 / 1000) + "}line\n";
    return {sub, starts};
}

/// One film for the whole test program, made by the first of its processes (KALVERO_SYNC_FILM); a folder of its
/// own for each test.
class SyncTo : public testing::Test {
protected:
    static void SetUpTestSuite() { Film = new TTestFilm(SharedTestFilm(KALVERO_SYNC_FILM)); }
    static void TearDownTestSuite() { delete Film; }

    TRun Run(const std::vector<std::string>& args) const { return RunTool(Folder.Path(), args); }
    /// Folder's names but the caught streams.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names = Names(Folder.Path());
        std::erase_if(names, [](const std::string& name) { return name == "stdout" || name == "stderr"; });
        return names;
    }

    static TTestFilm* Film;
    TTempFolder Folder;
};

TTestFilm* SyncTo::Film = nullptr;

/// A reference subtitle of the film: the cues of another language, up to 100 ms from the truth, some merged or split.
std::string ReferenceCues(const std::vector<TCue>& truth)
{
    return Srt(OtherLanguage(truth, 5));
}

// Every damage, against the film's sound, a reference .srt, and a reference .sub of no header given its rate: all the
// files at once, as a user syncs a season, and then each pasted back by the points its dry run printed. The two give
// the same bytes, and those bytes put the subtitles at their true times (a run of lines is spoken up to 100 ms off
// its cues on average, each line up to 250 ms; a reference's cues start up to 100 ms off).
TEST_F(SyncTo, FoundPointsGiveTheBytesOfThePrintedPointsAtTheTrueTimes)
{
    fs::create_directory(Folder.Path() / "in");
    std::vector<std::string> inputs;
    std::vector<std::vector<std::optional<double>>> truths;
    for (const TDamagedFile& file : DamagedFiles) {
        const auto [text, truth] = DamagedText(file, Film->Truth);
        inputs.push_back(
            (Folder.Path() / "in" / (std::string(file.Name) + (file.MicroDvd ? ".sub" : ".srt"))).string());
        WriteBytes(inputs.back(), text);
        truths.push_back(truth);
    }
    std::string frames;
    for (const TCue& cue : OtherLanguage(Film->Truth, 6))
        frames += "{" + std::to_string(cue.Start * 24 / 1000) + "}{" + std::to_string(cue.End * 24 / 1000) + "}x|y\r\n";
    const struct {
        const char* Name;
        std::vector<std::string> Ref;
        bool IsFilm;
    } modes[] = {
        {"film", {"--sync-to", Film->Path}, true},
        {"reference srt", {"--sync-to", Folder.Write("reference.srt", ReferenceCues(Film->Truth))}, false},
        {"reference sub", {"--sync-to", Folder.Write("reference.sub", frames), "--ref-fps", "24"}, false},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.Name);
        std::vector<std::string> args = mode.Ref;
        args.push_back("--dry-run");
        args.insert(args.end(), inputs.begin(), inputs.end());
        const TRun dry = Run(args);
        ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
        EXPECT_EQ(dry.Err, "");

        const fs::path out = Folder.Path() / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        args = mode.Ref;
        args.insert(args.end(), {"--output-dir", out.string()});
        args.insert(args.end(), inputs.begin(), inputs.end());
        const TRun run = Run(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // What goes to standard error is the re-timing's warnings (values below zero, subtitles in a cut).
        std::istringstream errors(run.Err);
        for (std::string line; std::getline(errors, line);)
            EXPECT_NE(line.find(": warning: "), std::string::npos) << line;

        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(DamagedFiles[i].Name);
            const std::string report = ReportOf(dry.Out, inputs[i]);
            EXPECT_NE(report.find(std::string("\n  synced to ") + mode.Ref[1] +
                                  (mode.IsFilm ? ", the film's sound: confidence "
                                               : ", a subtitle's cues: confidence ")),
                      std::string::npos)
                << report;
            std::vector<std::string> pasted = PrintedPoints(report);
            ASSERT_FALSE(pasted.empty()) << report;
            pasted.push_back(inputs[i]);
            const TRun byPoints = Run(pasted);
            ASSERT_EQ(byPoints.ExitCode, 0) << byPoints.Err;
            const std::string synced = ReadBytes(out / fs::path(inputs[i]).filename());
            EXPECT_EQ(synced, byPoints.Out);

            const std::vector<double> starts = Starts(synced);
            ASSERT_EQ(starts.size(), truths[i].size());
            std::vector<double> errors;
            for (std::size_t k = 0; k < starts.size(); ++k)
                if (truths[i][k])
                    errors.push_back(std::abs(starts[k] - *truths[i][k]));
            std::sort(errors.begin(), errors.end());
            // A frame is 40 ms.
            const double slack = DamagedFiles[i].MicroDvd ? 40 : 0;
            EXPECT_LT(errors[errors.size() / 2], (mode.IsFilm ? 150 : 50) + slack);
            EXPECT_LT(errors.back(), (mode.IsFilm ? 250 : 100) + slack);
        }
    }
}

// The dry run tells what was found: the rate pair, the splits with the subtitles they move, the subtitles of a cut
// scene and where they go, the advertisement and the credit that match nothing, the rate a .sub was read at. A
// reference subtitle's cues say it as the film's speech does, and sooner.
TEST_F(SyncTo, DryRunNamesTheRateSplitsStraysAndTheirLines)
{
    std::vector<std::string> args = {"--sync-to", Folder.Write("reference.srt", ReferenceCues(Film->Truth)),
                                     "--dry-run"};
    for (const TDamagedFile& file : DamagedFiles)
        args.push_back(Folder.Write(std::string(file.Name) + (file.MicroDvd ? ".sub" : ".srt"),
                                    DamagedText(file, Film->Truth).first));
    const TRun dry = Run(args);
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    const auto report = [&](std::size_t i) { return ReportOf(dry.Out, args[3 + i]); };
    const std::regex part2(R"(\n  part 2: subtitles \d+-\d+ \(lines \d+ to \d+\), offset [-+]\d+\.\d{3} s, )");

    // One part: every subtitle, from the first line's timing line to the last one's, 2.3 s early.
    EXPECT_TRUE(std::regex_search(report(0), std::regex(R"(\n  rate ×1\.00\d{4} \([^)]+\)\n  part 1: subtitles 1-30 )"
                                                        R"(\(lines 2 to 118\), offset -2\.3\d\d s\n)")))
        << report(0);
    EXPECT_FALSE(std::regex_search(report(0), part2));
    EXPECT_NE(report(1).find("\n  rate ×1.042708 (25 → 23.976 fps)\n"), std::string::npos) << report(1);

    // The film lacks 20 s after a minute: the subtitles after it come 20 s earlier, those of the scene go to the cut.
    const std::string cut = report(2);
    const std::vector<std::optional<double>> truth = DamagedText(DamagedFiles[2], Film->Truth).second;
    std::vector<std::size_t> scene;
    for (std::size_t k = 1; k < truth.size(); ++k)
        if (!truth[k])
            scene.push_back(k + 1);
    ASSERT_EQ(scene.size(), 4u);
    const std::string cutCues = "subtitles " + std::to_string(scene.front()) + "-" + std::to_string(scene.back()) +
                                " \\(lines " + std::to_string(4 * scene.front() - 2) + " to " +
                                std::to_string(4 * scene.back() - 2) + "\\)";
    EXPECT_TRUE(std::regex_search(cut, std::regex(R"(\n  split before subtitle )" + std::to_string(scene.back() + 1) +
                                                  " \\(line " + std::to_string(4 * scene.back() + 2) +
                                                  R"(\): the film lacks (19\.9|20\.0)\d\d s here \(a cut\); )" +
                                                  cutCues + R"(, of the scene it lacks, all go to 00:00:5\d,\d{3}\n)")))
        << cut;
    EXPECT_TRUE(std::regex_search(cut, part2)) << cut;
    EXPECT_NE(cut.find(" s earlier than part 1\n"), std::string::npos) << cut;
    EXPECT_NE(cut.find("\n  stray: subtitle 1 (line 2) at 00:00:00,500 matches nothing\n"), std::string::npos) << cut;

    const std::string inserted = report(3);
    EXPECT_TRUE(std::regex_search(inserted,
                                  std::regex(R"(\n  split before subtitle \d+ \(line \d+\): the film holds )"
                                             R"((29\.9|30\.0)\d\d s more here \(an inserted scene or a break\)\n)")))
        << inserted;
    EXPECT_NE(inserted.find(" s later than part 1\n"), std::string::npos) << inserted;
    // The credit is the last of the file's subtitles.
    const std::size_t subtitles = std::stoul(inserted.substr(inserted.find(": ") + 2));
    EXPECT_NE(inserted.find("\n  stray: subtitle " + std::to_string(subtitles) + " (line " +
                            std::to_string(4 * subtitles - 2) + ") at "),
              std::string::npos)
        << inserted;

    EXPECT_NE(report(4).find("\n  frames read at 25 fps (its frame-rate header)\n"), std::string::npos) << report(4);
}

// A line that fits both sides of a split as well is named by the line it stands on, beside the parts found.
TEST(SyncToUncertain, DryRunNamesALineThatCouldBelongToEitherSide)
{
    const TTwoSidedLine film = TwoSidedLine();
    const TTempFolder folder;
    const TRun dry = RunTool(folder.Path(), {"--sync-to", folder.Write("reference.srt", Srt(film.Speech())),
                                             "--dry-run", folder.Write("input.srt", Srt(film.Input))});
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    // Subtitle k's time code stands on line 4 k - 2.
    const std::string line = std::to_string(4 * (film.Line + 1) - 2);
    EXPECT_NE(dry.Out.find("\n  split before subtitle "), std::string::npos) << dry.Out;
    EXPECT_NE(dry.Out.find("\n  uncertain: line " + line + " could belong to either side\n"), std::string::npos)
        << dry.Out;
}

// A reference that cannot be used, a file that does not read and a weak match each fail with one line, exit 1, and
// leave the output as it was; with several INPUTs the others are still done.
TEST_F(SyncTo, BadInputFailsWithOneLineAndWritesNothing)
{
    const std::string input = Folder.Write("film.srt", Srt(Film->Truth));
    const std::string reference = Folder.Write("reference.srt", ReferenceCues(Film->Truth));
    const std::string picture = Folder / "picture.mkv", silent = Folder / "silent.wav", brief = Folder / "brief.wav";
    RunCommand("ffmpeg -y -f lavfi -i color=c=black:s=64x36:r=25:d=3 -c:v libx264 -preset ultrafast " + picture);
    RunCommand("ffmpeg -y -f lavfi -i anullsrc=r=16000:cl=mono -t 30 " + silent);
    RunCommand("ffmpeg -y -f lavfi -i sine=f=440:d=20 " + brief);
    const std::string corrupt = Folder.Write("corrupt.mkv", std::string(4096, '\x5a'));
    const std::string badRef =
        Folder.Write("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n0:00:1,000x --> 00:00:04,000\n");
    const std::string srtAsSub = Folder.Write("srt-as.sub", Srt(Film->Truth));
    const std::string noRate = Folder.Write("norate.sub", "{10}{20}x\n{30}{40}y\n");
    // Cues of another film altogether.
    const std::string other = Folder.Write("other.srt", Srt(MakeDialogue(77, Film->LengthMs)));
    const std::string empty = Folder.Write("empty.srt", "");
    const std::string missingFilm = Folder / "missing.mkv", missingSrt = Folder / "missing.srt";
    const std::string output = Folder.Write("out.srt", "old");

    const struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Err; // a regular expression for the weak match, whose figure may vary
    } rows[] = {
        {"missing film",
         {"--sync-to", missingFilm, input},
         "Cannot open " + missingFilm + ": No such file or directory"},
        {"missing subtitle", {"--sync-to", missingSrt, input}, missingSrt + ": File not found"},
        {"corrupt film",
         {"--sync-to", corrupt, input},
         "Cannot open " + corrupt + ": Invalid data found when processing input"},
        {"no audio stream", {"--sync-to", picture, input}, picture + " has no audio stream"},
        {"no such audio stream",
         {"--sync-to", Film->Path, "--audio-stream", "1", input},
         Film->Path + " has no audio stream 1"},
        {"silent film", {"--sync-to", silent, input}, silent + " is silent"},
        {"film far shorter",
         {"--sync-to", brief, input},
         brief + " lasts only 0:00:20, far shorter than the subtitles of " + input + " (up to " +
             Clock(Film->Truth.back().Start) + ")"},
        {"reference does not read", {"--sync-to", badRef, input}, badRef + ":6: '0:' is not a valid integer value"},
        // A reference's format goes by its extension, which --format does not change.
        {"reference of another kind",
         {"--sync-to", srtAsSub, "--ref-fps", "25", input},
         srtAsSub + ":1: '1' is not a valid MicroDVD line (the file looks like SubRip)"},
        {"reference without its rate",
         {"--sync-to", noRate, input},
         "the frame rate of " + noRate + " is not known: it has no frame-rate header"},
        {"input without subtitles", {"--sync-to", reference, empty}, empty + " holds no subtitle to sync"},
        {"weak match",
         {"--sync-to", other, input},
         "no reliable match between " + input + " and " + other + " \\(confidence [01]\\.\\d\\d\\)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> args = row.Args;
        args.insert(args.end() - 1, {"--output", output});
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "");
        if (std::string_view(row.Name) == "weak match")
            EXPECT_TRUE(std::regex_match(run.Err, std::regex("kalvero-retime: " + row.Err + "\n"))) << run.Err;
        else
            EXPECT_EQ(run.Err, "kalvero-retime: " + row.Err + "\n");
        EXPECT_EQ(ReadBytes(output), "old");
    }

    // A file that does not read fails as the re-timing fails on it.
    const std::string srtInSub = Folder.Write("input.sub", Srt(Film->Truth));
    const TRun bad = Run({"--sync-to", reference, srtInSub});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_EQ(bad.Err, Run({"--point", "1=2", srtInSub}).Err);
    EXPECT_EQ(bad.Err, "kalvero-retime: " + srtInSub +
                           ":1: '1' is not a valid MicroDVD line (the file looks like "
                           "SubRip: try --format srt)\n");

    // Several: the one that matches is written, the weak one named and left out.
    const fs::path out = Folder.Path() / "synced";
    fs::create_directory(out);
    const std::string weak = Folder.Write("weak.srt", Srt(MakeDialogue(78, Film->LengthMs)));
    const TRun several = Run({"--sync-to", reference, "--output-dir", out.string(), input, weak});
    EXPECT_EQ(several.ExitCode, 1);
    EXPECT_TRUE(std::regex_match(several.Err,
                                 std::regex("kalvero-retime: " + weak + ": no reliable match between " + weak +
                                            " and " + reference + " \\(confidence [01]\\.\\d\\d\\)\n")))
        << several.Err;
    EXPECT_EQ(Names(out), std::vector<std::string>{"film.srt"});
    EXPECT_EQ(Leftovers(),
              (std::vector<std::string>{"bad.srt", "brief.wav", "corrupt.mkv", "empty.srt", "film.srt", "input.sub",
                                        "norate.sub", "other.srt", "out.srt", "picture.mkv", "reference.srt",
                                        "silent.wav", "srt-as.sub", "synced", "weak.srt"}));
}

// Only a film's reading loads the film module and FFmpeg's libraries: the dynamic loader's own account of the files it
// opens shows none of them for any other run.
TEST_F(SyncTo, FilmLibrariesLoadOnlyWhenAFilmIsRead)
{
    const std::string input = Folder.Write("film.srt", Srt(Film->Truth));
    const std::string reference = Folder.Write("reference.srt", ReferenceCues(Film->Truth));
    const std::string output = Folder / "out.srt";
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        bool ReadsFilm;
    } rows[] = {
        {"version", {"--version"}, false},
        {"frame rates", {"--fps", "25:23.976", "--output", output, input}, false},
        {"reference subtitle", {"--sync-to", reference, "--dry-run", input}, false},
        {"film", {"--sync-to", Film->Path, "--dry-run", input}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TRun run = RunTool(Folder.Path(), row.Args, KALVERO_RETIME, "LD_DEBUG=files");
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err.find("file=libav") != std::string::npos, row.ReadsFilm);
        EXPECT_EQ(run.Err.find("kalvero-film.so") != std::string::npos, row.ReadsFilm);
    }
}

// The module is looked for at one path from the program's own folder. Missing or not the module this program was
// built with, a film REF fails with one line, exit 1 and nothing written; every other job is done as before.
TEST_F(SyncTo, MissingOrWrongFilmModuleFailsOnlyAFilm)
{
    const fs::path bin = Folder / "bin", program = bin / "kalvero-retime";
    fs::create_directories(bin);
    fs::copy_file(KALVERO_RETIME, program);
    const fs::path module = (bin / KALVERO_FILM_MODULE_FROM_BIN / "kalvero-film.so").lexically_normal();
    fs::create_directories(module.parent_path());
    const std::string input = Folder.Write("film.srt", Srt(Film->Truth));
    const std::string reference = Folder.Write("reference.srt", ReferenceCues(Film->Truth));
    const std::string output = Folder.Write("out.srt", "old");
    const std::string failure = "kalvero-retime: " + Film->Path + ": Cannot read films: the film module " +
                                module.string();
    const struct {
        const char* Name;
        const char* Module; // copied to the module's place; "" for none, "-" for bytes that are no library
        std::string Err; // the whole line; for bytes that are no library its start, the loader's reason after it
    } rows[] = {
        {"missing", "", failure + " is missing\n"},
        {"not a library", "-", failure + " does not load: "},
        {"no entry", KALVERO_NO_ENTRY_MODULE, failure + " has no entry KalveroFilmModule\n"},
        {"other version", KALVERO_OTHER_VERSION_MODULE,
         failure + " is of version 2, not the version 1 of this program\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        fs::remove(module);
        if (std::string_view(row.Module) == "-")
            WriteBytes(module, std::string(4096, 'x'));
        else if (*row.Module)
            fs::copy_file(row.Module, module);
        const TRun film = RunTool(Folder.Path(), {"--sync-to", Film->Path, "--output", output, input}, program);
        EXPECT_EQ(film.ExitCode, 1);
        EXPECT_EQ(film.Out, "");
        if (*row.Module == '-')
            EXPECT_THAT(film.Err, testing::AllOf(testing::StartsWith(row.Err), testing::EndsWith("\n"),
                                                 testing::Not(testing::HasSubstr("\n\n"))));
        else
            EXPECT_EQ(film.Err, row.Err);
        EXPECT_EQ(ReadBytes(output), "old");
        for (const std::vector<std::string>& job :
             {std::vector<std::string>{"--sync-to", reference}, std::vector<std::string>{"--fps", "25:23.976"}}) {
            std::vector<std::string> args = job;
            args.insert(args.end(), {"--output", output, input});
            const TRun done = RunTool(Folder.Path(), args, program);
            EXPECT_EQ(done.ExitCode, 0) << done.Err;
            const std::string bytes = ReadBytes(output);
            WriteBytes(output, "old");
            EXPECT_EQ(Run(args).ExitCode, 0);
            EXPECT_EQ(bytes, ReadBytes(output)) << job[0];
            WriteBytes(output, "old");
        }
    }
}

/// What a run of the tool showed on a terminal that was its standard error, and how it ended.
struct TTerminalRun {
    int Status = 0;
    std::string Shown;
};

/// Runs the tool with its standard error on a terminal of its own; once the terminal has shown interruptAt, the tool
/// gets SIGINT.
TTerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& interruptAt = {})
{
    int terminal = -1, side = -1;
    if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    std::vector<char*> argv{const_cast<char*>(KALVERO_RETIME)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere < 0 || ::dup2(nowhere, 1) < 0 || ::dup2(side, 2) < 0)
            ::_exit(98);
        ::close(terminal);
        ::execv(argv[0], argv.data());
        ::_exit(98);
    }
    ::close(side);
    TTerminalRun run;
    bool interrupted = interruptAt.empty();
    for (;;) {
        pollfd wait{terminal, POLLIN, 0};
        if (::poll(&wait, 1, 60000) <= 0)
            break;
        char bytes[4096];
        const ssize_t got = ::read(terminal, bytes, sizeof bytes);
        // The terminal's other side reads EIO once the tool, its last user, has closed it.
        if (got <= 0)
            break;
        run.Shown.append(bytes, static_cast<std::size_t>(got));
        if (!interrupted && run.Shown.find(interruptAt) != std::string::npos) {
            ::kill(child, SIGINT);
            interrupted = true;
        }
    }
    ::close(terminal);
    ::waitpid(child, &run.Status, 0);
    return run;
}

/// The lines a terminal shows at the end of text: a carriage return goes back to the start of the line, a backspace
/// one place, blanks at the end of a line are not seen.
std::string Screen(const std::string& text)
{
    std::vector<std::string> lines{""};
    std::size_t column = 0;
    for (const char c : text) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\b') {
            column -= column > 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (line.size() <= column)
                line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    std::string screen;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line + "\n";
    }
    return screen;
}

// On a terminal the film's reading shows its stage and share, once for all the INPUTs, and each match its own; the
// line is wiped before anything else is said, so the screen holds what a log would.
TEST_F(SyncTo, FilmReadingShowsItsProgressOnATerminalOnce)
{
    const auto [text, truth] = DamagedText(DamagedFiles[2], Film->Truth);
    const std::string first = Folder.Write("first.srt", text), second = Folder.Write("second.srt", text);
    const fs::path out = Folder.Path() / "out";
    fs::create_directory(out);
    const std::vector<std::string> args = {"--sync-to", Film->Path, "--output-dir", out.string(), first, second};
    const TTerminalRun run = RunOnTerminal(args);
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << run.Shown;
    const std::string stage = "kalvero-retime: Reading film.mkv ";
    EXPECT_NE(run.Shown.find("\r" + stage + "0%"), std::string::npos) << run.Shown;
    EXPECT_NE(run.Shown.find("\r" + stage + "100%"), std::string::npos) << run.Shown;
    EXPECT_EQ(run.Shown.find(stage + "0%"), run.Shown.rfind(stage + "0%")) << run.Shown;
    EXPECT_NE(run.Shown.find("\rkalvero-retime: Matching "), std::string::npos) << run.Shown;

    // The same run to a log shows its warnings alone.
    const TRun logged = Run(args);
    ASSERT_EQ(logged.ExitCode, 0);
    std::string expected = logged.Err;
    std::size_t at = 0;
    // The terminal ends its lines with CR LF.
    while ((at = expected.find('\n', at)) != std::string::npos) {
        expected.insert(at, "\r");
        at += 2;
    }
    EXPECT_EQ(Screen(run.Shown), Screen(expected)) << run.Shown;
}

// Interrupted while the film is read, the tool ends as SIGINT says and leaves the file it would replace as it was,
// with no temporary file beside it.
TEST_F(SyncTo, InterruptWhileTheFilmIsReadLeavesNothingBehind)
{
    const std::string input = Folder.Write("film.srt", DamagedText(DamagedFiles[0], Film->Truth).first);
    const std::string before = ReadBytes(input);
    const TTerminalRun run = RunOnTerminal({"--sync-to", Film->Path, "--in-place", input}, "Reading film.mkv 0%");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"film.srt"});
    // A build without the sanitizers may read this short film before the signal comes.
    if (WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0)
        GTEST_SKIP() << "the film was read and the file written before the signal came";
    EXPECT_TRUE(WIFSIGNALED(run.Status) && WTERMSIG(run.Status) == SIGINT) << run.Shown;
    EXPECT_EQ(ReadBytes(input), before);
}

} // namespace
