/*
 * Turns the command line into one TOptions, and that into the values to re-time each file by.
 * ParseOptions first collects the options as raw text with getopt_long, then refuses combinations
 * that make no sense, and only then converts what does not depend on a file's format; each refusal
 * is a TError, so no half-filled options come back. ForInput narrows the result to one INPUT, and
 * RetimeValuesOf reads the value texts once the format is given. The scan goes through getopt's
 * global variables (optind, optarg, optopt), so two threads must not parse at once.
 */
#include "cli/Options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "cli/SyncTo.h"
#include "core/Error.h"
#include "core/FrameRate.h"
#include "core/ValueText.h"
#include "files/FileExt.h"

// One line for each kind of job, the GNU way, which help2man turns into the manual page's synopsis.
const char* const UsageLine =
    "Usage: kalvero-retime --first VALUE --last VALUE [--first-at VALUE] [--last-at VALUE] [OPTION]... INPUT...\n"
    "  or:  kalvero-retime --fps FROM:TO [OPTION]... INPUT...\n"
    "  or:  kalvero-retime --point OLD=NEW... [OPTION]... INPUT...\n"
    "  or:  kalvero-retime --sync-to REF [SYNC OPTION]... [OPTION]... INPUT...";

namespace {

/// A number of an option as --help shows it: 6 -> "6", 2.5 -> "2.5".
std::string NumberOptionText(double value)
{
    // "%g" drops trailing zeros and keeps six significant digits, which fits well within the 32
    // bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

std::string HelpText()
{
    // Without defaults there is no automatic sync in this build: the two "(default ...)" notes
    // then stay empty and a closing sentence says that --sync-to is refused.
    const std::optional<TSyncDefaults> defaults = AutoSyncDefaults();
    const std::string maxSplits = defaults ? " (default " + std::to_string(defaults->MaxSplits) + ")" : "";
    const std::string penalty = defaults ? " (default " + NumberOptionText(defaults->SplitPenalty) + ")" : "";
    // The text repeats rules that the parser enforces, such as which options exclude each other
    // and where several INPUTs may go, so a change to either must be made in both.
    return std::string(UsageLine) +
           "\n"
           "\n"
           "Re-times MicroDVD (.sub) and SubRip (.srt) subtitle files: every start and end value is mapped along\n"
           "one straight line that takes the smallest start of the file (or the --first-at VALUE) to the first VALUE\n"
           "and the largest start (or the --last-at VALUE) to the last VALUE; every other value, also one outside\n"
           "the two, is placed in proportion; or each value goes along the line of the two sync points around it\n"
           "(--point), or along the points found by matching the file to a film or to a correctly timed subtitle\n"
           "(--sync-to). The result is exactly the file that the Kalvero window saves after Convert.\n"
           "\n"
           "  -f, --first VALUE      the new value of the first subtitle: a frame number (.sub) or hh:mm:ss,mmm (.srt)\n"
           "  -l, --last VALUE       the new value of the last subtitle, in the same form\n"
           "      --first-at VALUE   the start, in the same form, that goes to the first VALUE instead of the smallest:\n"
           "                         a known early line when the file begins with a credit or an advertisement\n"
           "      --last-at VALUE    the start that goes to the last VALUE instead of the largest\n"
           "      --fps FROM:TO      the file was timed for FROM frames a second; make it fit TO. SubRip times are\n"
           "                         multiplied by FROM/TO, MicroDVD frame numbers by TO/FROM: --fps 23.976:25 turns\n"
           "                         00:16:41,000 into 00:16:00,000 and frame 24000 into 25025. A rate is a decimal\n"
           "                         (23.976, 29.97 and 59.94 mean 24000/1001, 30000/1001 and 60000/1001; any other\n"
           "                         is taken exactly) or a fraction (24000/1001). Not with the four values above.\n"
           "                         A MicroDVD frame-rate header ({1}{1}25) that names FROM is made to name TO.\n"
           "      --point OLD=NEW    a sync point: the value OLD of the file, in the same form, goes to NEW. Given once,\n"
           "                         every value moves by NEW - OLD; given more times, each value is re-timed by the\n"
           "                         straight line of the two points around it (below the first and above the last,\n"
           "                         by the nearest two), so a cut version is synced in one step. Two points with one\n"
           "                         NEW make a cut: what lies between them goes to NEW. Not with the four values\n"
           "                         above or with --fps.\n"
           "      --sync-to REF      find the sync points by matching each INPUT's subtitles to REF, and re-time by\n"
           "                         them as --point would. REF is a correctly timed subtitle file (.srt, or .sub with\n"
           "                         its frame rate; only its times count, not its language or line breaks) or a film\n"
           "                         (any audio or video file, whose speech is found in its sound). An offset, any\n"
           "                         change between the standard frame rates, and splits (a cut, an inserted scene, an\n"
           "                         advertisement break) are found. A match that is not clearly better than a wrong\n"
           "                         one is refused, and nothing is written. REF is read once for every INPUT. Not\n"
           "                         with the four values above, --fps or --point.\n"
           "  SYNC OPTION, with --sync-to only:\n"
           "      --ref-fps RATE     the frame rate of a .sub REF, in place of its frame-rate header; RATE as in --fps\n"
           "      --input-fps RATE   the frame rate each .sub INPUT was made for; by default its frame-rate header,\n"
           "                         else the film's video rate, else that of a .sub REF\n"
           "      --audio-stream N   the film's audio stream to listen to, counted from 0; by default the first\n"
           "      --max-splits N     the most splits to find" +
           maxSplits +
           "; 0 keeps one straight line\n"
           "      --split-penalty X  what a split must gain to be made, in subtitles that match well" +
           penalty +
           ";\n"
           "                         higher finds fewer splits\n"
           "  OPTION:\n"
           "      --format sub|srt   the format of every INPUT; by default its extension, \".sub\" or \".srt\" in any case\n"
           "  -o, --output FILE      write the result to FILE, replacing it only once the whole result is written;\n"
           "                         standard output when absent or \"-\"; one INPUT only\n"
           "      --in-place         replace each INPUT by its result, as the window's Save replaces a file\n"
           "      --output-dir DIR   write each result to DIR under its INPUT's name\n"
           "      --dry-run          read, check and convert, write nothing; show the range found (first and last\n"
           "                         anchor with their lines, number of subtitles), the factor and offset, the points\n"
           "                         the job means as --point arguments to paste, and the warnings; with --sync-to\n"
           "                         also the confidence, the rate, each part and split with the subtitles it moves,\n"
           "                         the stray subtitles that match nothing and those that may belong to either side\n"
           "                         of a split\n"
           "      --verbose          say on standard error when each file's result is in place:\n"
           "                         \"kalvero-retime: INPUT: written to FILE\"\n"
           "  -h, --help             show this text\n"
           "  -V, --version          show the version\n"
           "\n"
           "With more than one INPUT, --in-place or --output-dir is needed. Each file is done on its own with the\n"
           "same values, in the order given; a file that fails is reported and left untouched, and the others are\n"
           "still done. Interrupted (Ctrl-C, SIGTERM, SIGHUP), the tool leaves the file at work as it was; the files\n"
           "before it are done, and --verbose names each as it is.\n"
           "\n"
           "Long options may be shortened where that is unambiguous (--fo, --dr), and take their value as --opt VALUE\n"
           "or --opt=VALUE; a value may begin with \"-\" (-f -5). \"--\" ends the options.\n"
           "\n"
           "Exit codes: 0 done; 1 a file, a value or the writing failed, or --sync-to found no reliable match (one\n"
           "line on standard error for each, and that file's output untouched); 2 the command line is malformed.\n" +
           (defaults ? "" : "\nThis build has no automatic sync: --sync-to is refused.\n");
}

namespace {

/// The codes of the options without a short form.
enum : int {
    // Starting at 256 keeps these codes clear of every character, so that none can be mistaken for
    // a short option such as 'f' or for the ':' and '?' that getopt_long answers with.
    FormatCode = 256,
    FirstAtCode,
    LastAtCode,
    FpsCode,
    PointCode,
    InPlaceCode,
    OutputDirCode,
    DryRunCode,
    VerboseCode,
    SyncToCode,
    RefFpsCode,
    InputFpsCode,
    AudioStreamCode,
    MaxSplitsCode,
    SplitPenaltyCode
};

/// The long options.
const option LongOptions[] = {
    {"first", required_argument, nullptr, 'f'},
    {"last", required_argument, nullptr, 'l'},
    {"first-at", required_argument, nullptr, FirstAtCode},
    {"last-at", required_argument, nullptr, LastAtCode},
    {"fps", required_argument, nullptr, FpsCode},
    {"point", required_argument, nullptr, PointCode},
    {"sync-to", required_argument, nullptr, SyncToCode},
    {"ref-fps", required_argument, nullptr, RefFpsCode},
    {"input-fps", required_argument, nullptr, InputFpsCode},
    {"audio-stream", required_argument, nullptr, AudioStreamCode},
    {"max-splits", required_argument, nullptr, MaxSplitsCode},
    {"split-penalty", required_argument, nullptr, SplitPenaltyCode},
    {"format", required_argument, nullptr, FormatCode},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", no_argument, nullptr, InPlaceCode},
    {"output-dir", required_argument, nullptr, OutputDirCode},
    {"dry-run", no_argument, nullptr, DryRunCode},
    {"verbose", no_argument, nullptr, VerboseCode},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

/// The leading ":" makes a missing value its own answer; values are taken even when they begin with "-".
constexpr const char* ShortOptions = ":f:l:o:hV";

/// "--first" for 'f': options are named by their long form in messages, however they were typed.
std::string OptionName(int code)
{
    // The table holds the short options' letters as codes too, so one search serves both kinds.
    for (const option* o = LongOptions; o->name; ++o)
        if (o->val == code)
            return std::string("--") + o->name;
    // A code outside the table is a letter as it was typed, which is named with a single dash.
    return std::string("-") + static_cast<char>(code);
}

/// Why getopt_long refused the argument arg: an unknown option, or a prefix of more than one long option.
std::string RefusedOption(std::string_view arg, int code)
{
    // For a short option getopt leaves the refused letter in optopt, which arrives here as code.
    if (!arg.starts_with("--"))
        return "unknown option -" + std::string(1, static_cast<char>(code));
    // The name without its dashes and value: in "--fo=x" the '=' stands at 4, so two characters
    // are taken, "fo". Without an '=' the count is still huge, and substr stops at the end of the
    // text.
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    int matches = 0;
    // Counts the long options that the name could be short for: "in" fits both in-place and
    // input-fps and gives 2, while a misspelt name gives 0.
    for (const option* o = LongOptions; o->name; ++o)
        matches += std::string_view(o->name).starts_with(name);
    // optopt is 0 for an unknown or ambiguous long name, and the option's own code when a value
    // was attached to one that takes none, as in "--in-place=x". This must be asked before the
    // count, which may be 1 or more in that case too.
    if (code != 0)
        return "option " + OptionName(code) + " takes no value";
    if (matches > 1)
        return "option --" + std::string(name) + " is ambiguous";
    return "unknown option --" + std::string(name);
}

// Keeps an option's text and refuses a second one, rather than letting the later silently win.
// Being set is what marks the option as seen, so an empty value counts as given and is judged by
// the later checks.
void SetOnce(std::optional<std::string>& field, int code, const char* value)
{
    if (field)
        throw TError("option " + OptionName(code) + " is given twice");
    field = std::string(value);
}

// The same rule for options without a value, where the flag itself tells that the option was seen.
void SetFlagOnce(bool& flag, int code)
{
    if (flag)
        throw TError("option " + OptionName(code) + " is given twice");
    flag = true;
}

/// "films/en/film.srt" -> "film.srt".
std::string BaseName(const std::string& name)
{
    // Only the last component counts, so INPUTs from different folders can end up with the same
    // name; ParseOptions checks for that.
    return std::filesystem::path(name).filename().string();
}

/// Where --output-dir DIR writes the result of input: DIR/its name.
std::string OutputPath(const std::string& dir, const std::string& input)
{
    // With DIR "out", "films/en/film.srt" gives "out/film.srt": the INPUT's own folders are not
    // carried over.
    return (std::filesystem::path(dir) / BaseName(input)).string();
}

/// --fps FROM:TO as the two rates and FROM / TO in lowest terms.
TRateChange RateChangeOf(const std::string& text)
{
    // Without a colon both rates stay empty, so that a missing TO and an unreadable rate end in
    // the same message.
    const std::size_t colon = text.find(':');
    const std::optional<TRateFraction> from =
        colon == std::string::npos ? std::nullopt : ReadFrameRate(std::string_view(text).substr(0, colon));
    const std::optional<TRateFraction> to =
        colon == std::string::npos ? std::nullopt : ReadFrameRate(std::string_view(text).substr(colon + 1));
    if (!from || !to)
        throw TError("--fps must be FROM:TO, two frame rates such as 23.976:25 or 24000/1001:25, not '" + text + "'");
    // For 23.976:25 the factor is 24000/1001 divided by 25, which is 24000/25025, or 960/1001 in
    // lowest terms. An empty answer is reported apart from a malformed text, since both rates were
    // read well.
    if (const std::optional<TFraction> factor = RateChangeFactor(*from, *to))
        return {*from, *to, *factor};
    throw TError("--fps " + text + " gives a factor whose terms do not fit in 32 bits");
}

/// --ref-fps or --input-fps: one frame rate as --fps reads it.
TRateFraction RateOf(int code, const std::string& text)
{
    if (const std::optional<TRateFraction> rate = ReadFrameRate(text))
        return *rate;
    // The code only serves to name the option, so one function answers for both.
    throw TError(OptionName(code) + " must be a frame rate such as 23.976, 25 or 24000/1001, not '" + text + "'");
}

/// --audio-stream or --max-splits: a whole number from 0 to most, in decimal digits alone.
int CountOf(int code, const std::string& text, int most, const char* what)
{
    int value = 0;
    const char* const end = text.data() + text.size();
    // from_chars reads no leading space or "+" and ignores the locale; it stops at the first
    // character that does not fit, which is why stop is compared with the end below.
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    // The first character must be a digit because from_chars would take a "-". "12x" fails since
    // the reading stops before the end, and a number too large for an int fails through fault.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || fault != std::errc() || stop != end ||
        value > most)
        throw TError(OptionName(code) + " must be " + what + ", a whole number from 0 to " + std::to_string(most) +
                     ", not '" + text + "'");
    return value;
}

/// --split-penalty: a decimal number from 0 to MostSplitPenalty.
constexpr double MostSplitPenalty = 1000;
// Reads the penalty in plain decimal notation: the fixed format takes no exponent, so "1e2" stops
// at the 'e' and is refused, while "2.5" is read whole.
double PenaltyOf(const std::string& text)
{
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // Asking for a digit first keeps out negative numbers as well as "inf" and "nan", which
    // from_chars would otherwise read. The limit is written as a negated <= so that a NaN would
    // fail it too.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || fault != std::errc() || stop != end ||
        !(value <= MostSplitPenalty))
        throw TError("--split-penalty must be a number from 0 to " + NumberOptionText(MostSplitPenalty) +
                     ", such as 6 or 2.5, not '" + text + "'");
    return value;
}

} // namespace

// Works in a fixed order: scan, checks of what was given together, conversion, then the INPUTs.
// The order of the checks decides which message is shown when several things are wrong. File names
// are judged by their text alone; no INPUT is opened here.
TOptions ParseOptions(const std::vector<std::string_view>& args)
{
    // getopt_long reorders its arguments, so it works on copies; argv[0] is the program.
    std::vector<std::string> copies{"kalvero-retime"};
    copies.insert(copies.end(), args.begin(), args.end());
    // Taken only when copies is complete: a string added later could move the others and leave
    // these pointers dangling.
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    // The array ends in a null pointer as main's does, and argc does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    // Kept as optional raw text, since "not given" and "given but empty" are treated differently
    // below.
    std::optional<std::string> first, last, firstAt, lastAt, fps, format, output, outputDir;
    std::optional<std::string> syncTo, refFps, inputFps, audioStream, maxSplits, splitPenalty;
    std::vector<std::string> points;
    bool inPlace = false, dryRun = false, verbose = false;
    // Keeps getopt_long from printing messages of its own; a refusal is thrown instead and
    // reported by the caller.
    opterr = 0;
    optind = 0; // a fresh scan, also when called again
    for (;;) {
        // Arguments that are no options are moved behind the options during the scan, so INPUTs
        // may stand anywhere and are found from optind on afterwards.
        const int code = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr);
        if (code == -1)
            break;
        switch (code) {
        case 'h':
        // Answered at once, without the checks below, so that neither an INPUT nor a job is
        // needed. What stands after it is not read, but a fault in an option before it has already
        // thrown.
        case 'V': {
            TOptions options;
            options.Action = code == 'h' ? TAction::Help : TAction::Version;
            return options;
        }
        case 'f':
            SetOnce(first, code, optarg);
            break;
        case 'l':
            SetOnce(last, code, optarg);
            break;
        case FirstAtCode:
            SetOnce(firstAt, code, optarg);
            break;
        case LastAtCode:
            SetOnce(lastAt, code, optarg);
            break;
        case FpsCode:
            SetOnce(fps, code, optarg);
            break;
        case PointCode:
            // Only the '=' is checked here, because how OLD and NEW are read depends on the format
            // of the file, which RetimeValuesOf is given. That function relies on the '=' being
            // there.
            if (std::string_view(optarg).find('=') == std::string_view::npos)
                throw TError("--point must be OLD=NEW, two values such as 00:05:00,000=00:04:30,000 or 7200=6900, "
                             "not '" +
                             std::string(optarg) + "'");
            // The one option that may be repeated, so it does not go through SetOnce; the points
            // keep the order they were typed in.
            points.emplace_back(optarg);
            break;
        case SyncToCode:
            SetOnce(syncTo, code, optarg);
            break;
        case RefFpsCode:
            SetOnce(refFps, code, optarg);
            break;
        case InputFpsCode:
            SetOnce(inputFps, code, optarg);
            break;
        case AudioStreamCode:
            SetOnce(audioStream, code, optarg);
            break;
        case MaxSplitsCode:
            SetOnce(maxSplits, code, optarg);
            break;
        case SplitPenaltyCode:
            SetOnce(splitPenalty, code, optarg);
            break;
        case FormatCode:
            SetOnce(format, code, optarg);
            break;
        case 'o':
            SetOnce(output, code, optarg);
            break;
        case InPlaceCode:
            SetFlagOnce(inPlace, code);
            break;
        case OutputDirCode:
            SetOnce(outputDir, code, optarg);
            break;
        case DryRunCode:
            SetFlagOnce(dryRun, code);
            break;
        case VerboseCode:
            SetFlagOnce(verbose, code);
            break;
        // The answer for a missing value, told apart from an unknown option by the ":" that
        // ShortOptions begins with; optopt holds the option's code.
        case ':':
            throw TError("option " + OptionName(optopt) + " needs a value");
        default:
            // The refused argument is the last one getopt_long looked at.
            throw TError(RefusedOption(argv[optind - 1], optopt));
        }
    }
    // The kinds of job exclude one another, and each pair is refused here or in the two checks on
    // --point and --fps below. RetimeValuesOf depends on it, for it takes the first kind it finds
    // and would ignore the rest.
    if (syncTo && (!points.empty() || first || last || firstAt || lastAt || fps))
        throw TError("option --sync-to cannot be combined with --point, --first, --last, --first-at, --last-at or "
                     "--fps");
    if (!syncTo) {
        // These options only tune the search, so without --sync-to they are refused rather than
        // ignored. With several of them given, the first in this table is the one named.
        const std::pair<int, const std::optional<std::string>*> tuning[] = {{RefFpsCode, &refFps},
                                                                            {InputFpsCode, &inputFps},
                                                                            {AudioStreamCode, &audioStream},
                                                                            {MaxSplitsCode, &maxSplits},
                                                                            {SplitPenaltyCode, &splitPenalty}};
        for (const auto& [code, given] : tuning)
            if (*given)
                throw TError("option " + OptionName(code) + " goes with --sync-to REF only");
    }
    // Refused before any work starts, so that TSyncToReference is not made in a build that cannot
    // match.
    if (syncTo && !AutoSyncDefaults())
        throw TError("--sync-to is not available: this build of kalvero-retime has no automatic sync");
    if (syncTo && syncTo->empty())
        throw TError("option --sync-to needs a file name");
    if (!points.empty() && (first || last || firstAt || lastAt || fps))
        throw TError("option --point cannot be combined with --first, --last, --first-at, --last-at or --fps");
    if (fps && (first || last || firstAt || lastAt))
        throw TError("option --fps cannot be combined with --first, --last, --first-at or --last-at");
    // The job by values is what remains when no other kind was chosen. A lone --first-at therefore
    // counts as one too, and fails for want of --first.
    const bool values = !fps && points.empty() && !syncTo;
    if (values && !first)
        throw TError("option --first is missing");
    if (values && !last)
        throw TError("option --last is missing");
    // After the scan optind is the index of the first INPUT; when it equals argc there is none.
    if (optind == argc)
        throw TError("INPUT is missing");
    // With "-f 1 -l 9 a.sub b.sub" argc is 7, the program's name included, and optind is 5, which
    // leaves 2 INPUTs.
    const int inputs = argc - optind;
    // An empty name must not get through: in TOptions an empty Output stands for standard output,
    // so the result would go there unasked.
    if (output && output->empty())
        throw TError("option --output needs a file name, or - for standard output");
    // Likewise an empty folder would read as no --output-dir at all in ForInput.
    if (outputDir && outputDir->empty())
        throw TError("option --output-dir needs a folder name");
    // Each says where the result goes, so at most one of the three conditions may hold.
    if (int(output.has_value()) + int(inPlace) + int(outputDir.has_value()) > 1)
        throw TError("only one of --output, --in-place and --output-dir may be given");
    if (inputs > 1 && output)
        throw TError("--output takes one INPUT; with several, use --in-place or --output-dir DIR");
    // Without a destination several results would run together on standard output. A dry run
    // writes no result, so it may take several INPUTs as they are.
    if (inputs > 1 && !inPlace && !outputDir && !dryRun)
        throw TError("several INPUTs need --in-place or --output-dir DIR");

    TOptions options;
    if (fps) {
        // Converted already here because the rates mean the same for every INPUT; only their
        // effect on the values depends on the format, which RetimeValuesOf adds.
        options.Fps = RateChangeOf(*fps);
    } else if (values) {
        // Both are set at this point, or the checks above would have thrown. They stay text, to be
        // read again for each INPUT in its own format.
        options.First = std::move(*first);
        options.Last = std::move(*last);
    }
    options.Points = std::move(points);
    if (syncTo) {
        TSyncToOptions sync;
        sync.Ref = std::move(*syncTo);
        if (refFps) {
            // REF is read by its extension, as an INPUT without --format is.
            if (FormatOfExt(ExtractFileExt(sync.Ref)) != TFormat::MicroDvd)
                throw TError("option --ref-fps is the frame rate of a .sub REF, and '" + sync.Ref + "' is none");
            // Read only after the check of the extension, so that a rate given for a REF of
            // another kind is refused for that reason even when the rate is malformed as well.
            sync.RefFps = RateOf(RefFpsCode, *refFps);
        }
        if (inputFps)
            sync.InputFps = RateOf(InputFpsCode, *inputFps);
        if (audioStream)
            sync.AudioStream = CountOf(AudioStreamCode, *audioStream, 999, "an audio stream's number");
        // What is left out stays as TSyncToOptions makes it, so a given 0, which asks for one
        // straight line, remains distinct from an absent option.
        if (maxSplits)
            sync.MaxSplits = CountOf(MaxSplitsCode, *maxSplits, 1000, "a count of splits");
        if (splitPenalty)
            sync.SplitPenalty = PenaltyOf(*splitPenalty);
        options.SyncTo = std::move(sync);
    }
    // Set only in a job by values, since the other kinds have refused both options above.
    options.FirstAt = std::move(firstAt);
    options.LastAt = std::move(lastAt);
    options.Output = output.value_or("");
    options.InPlace = inPlace;
    options.OutputDir = outputDir.value_or("");
    options.DryRun = dryRun;
    options.Verbose = verbose;
    // A format given by --format holds for every INPUT and overrides its extension; empty, it
    // leaves each INPUT to its own.
    std::optional<TFormat> named;
    if (format) {
        if (*format == "sub")
            named = TFormat::MicroDvd;
        else if (*format == "srt")
            named = TFormat::SubRip;
        else
            throw TError("--format must be sub or srt, not '" + *format + "'");
    }
    for (int i = optind; i < argc; ++i) {
        // MicroDvd only fills the place here when no format is named: the extension then replaces
        // it, or the INPUT is refused.
        TInputFile input{argv[i], named.value_or(TFormat::MicroDvd)};
        if (!named) {
            const std::optional<TFormat> byExt = FormatOfExt(ExtractFileExt(input.Name));
            if (!byExt)
                throw TError("the extension of '" + input.Name +
                             "' is neither .sub nor .srt; name the format with --format sub or --format srt");
            input.Format = *byExt;
        }
        // Two INPUTs of one name would be written to one file of DIR, the second over the first.
        if (outputDir) {
            // Compares the names without their folders, as OutputPath does: "a/film.srt" and
            // "b/film.srt" collide in DIR. Each INPUT is held against all earlier ones, so every
            // pair is looked at once.
            for (const TInputFile& earlier : options.Inputs)
                if (BaseName(earlier.Name) == BaseName(input.Name))
                    throw TError("'" + earlier.Name + "' and '" + input.Name + "' would both be written to " +
                                 OutputPath(*outputDir, input.Name));
        }
        options.Inputs.push_back(std::move(input));
    }
    // One .sub among the INPUTs is enough. The check has to wait until here, because the formats
    // are known only after the loop.
    if (options.SyncTo && options.SyncTo->InputFps &&
        std::none_of(options.Inputs.begin(), options.Inputs.end(),
                     [](const TInputFile& input) { return input.Format == TFormat::MicroDvd; }))
        throw TError("option --input-fps is the frame rate of a .sub INPUT, and no INPUT is one");
    // The first INPUT also fills the fields for a single file, so that the options of a job with
    // one INPUT name it already. There is one, as the check for a missing INPUT has made sure.
    options.Input = options.Inputs.front().Name;
    options.Format = options.Inputs.front().Format;
    return options;
}

// Gives the options for one INPUT as a copy, so that the shared ones stay unchanged for the next.
// With neither --in-place nor --output-dir, Output stays as it was given.
TOptions ForInput(const TOptions& options, const TInputFile& input)
{
    TOptions one = options;
    one.Input = input.Name;
    one.Format = input.Format;
    // The output gets the very name of the input. InPlace stays set in the copy, and RetimeFile
    // reads it to require that the file replaced is the one that was read.
    if (options.InPlace)
        one.Output = input.Name;
    else if (!options.OutputDir.empty())
        one.Output = OutputPath(options.OutputDir, input.Name);
    return one;
}

// Reads the values as the given format writes them, and takes the first kind of job it finds: the
// rates, the points found by matching, the typed points, then the first and last values. A text
// that cannot be read shows up here and not in ParseOptions.
TRetimeValues RetimeValuesOf(const TOptions& options, TFormat format)
{
    if (options.Fps)
        return RateChangeValues(options.Fps->Factor, format);
    TRetimeValues values;
    // These are numbers already and need only sorting. ParseOptions leaves them empty, so they
    // have to be filled in after a match and before this call.
    if (!options.FoundPoints.empty()) {
        values.Points = SortSyncPoints(options.FoundPoints, format);
        return values;
    }
    if (!options.Points.empty()) {
        std::vector<TSyncPoint> points;
        for (const std::string& point : options.Points) {
            // The text is split at its first '=': in "7200=6900" that is at 4, which gives OLD
            // 7200 and NEW 6900.
            const std::size_t equals = point.find('=');
            const std::int32_t old = ValueFromText(format, std::string_view(point).substr(0, equals));
            points.push_back({old, ValueFromText(format, std::string_view(point).substr(equals + 1))});
        }
        values.Points = SortSyncPoints(std::move(points), format);
        // Returns before First and Last are read, which are empty texts in a job by points.
        return values;
    }
    values.First = ValueFromText(format, options.First);
    values.Last = ValueFromText(format, options.Last);
    // An anchor that is not given stays empty, and the smallest or largest start found in the file
    // takes its place.
    if (options.FirstAt)
        values.Anchors.First = ValueFromText(format, *options.FirstAt);
    if (options.LastAt)
        values.Anchors.Last = ValueFromText(format, *options.LastAt);
    return values;
}

// Tells whether the job goes by sync points, typed or found. For --sync-to it turns true only once
// FoundPoints is filled, so it must be asked after the match; the dry run chooses its report by
// it.
bool ByPoints(const TOptions& options)
{
    return !options.Points.empty() || !options.FoundPoints.empty();
}
