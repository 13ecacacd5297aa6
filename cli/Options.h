// The command line of kalvero-retime: what to re-time, with which values, and where the results go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/FrameRate.h"
#include "core/SyncPoints.h"

/// What the command line asks for.
enum class TAction { Retime, Help, Version };

/// One INPUT and the format it is read in.
struct TInputFile {
    std::string Name;
    TFormat Format = TFormat::MicroDvd;
};

/// --sync-to REF and what tunes its search.
struct TSyncToOptions {
    /// The reference: a correctly timed subtitle file, or a film whose sound is read.
    std::string Ref;
    /// --ref-fps and --input-fps: the frame rate of a MicroDVD REF and of each MicroDVD INPUT, when given.
    std::optional<TRateFraction> RefFps;
    std::optional<TRateFraction> InputFps;
    /// --audio-stream N: a film's audio stream, counted from 0 among its audio streams; none takes the first.
    std::optional<int> AudioStream;
    /// --max-splits N and --split-penalty X, when given; else the search's own.
    std::optional<int> MaxSplits;
    std::optional<double> SplitPenalty;
};

/// The parsed command line. For Retime, Inputs holds every INPUT; Input, Format and Output are those of the file at
/// work (ForInput), the first one as parsed.
struct TOptions {
    TAction Action = TAction::Retime;
    /// --first and --last as typed; empty with --fps or --point.
    std::string First;
    std::string Last;
    /// --first-at and --last-at as typed.
    std::optional<std::string> FirstAt;
    std::optional<std::string> LastAt;
    /// --fps FROM:TO: the two rates, and FROM / TO, the factor of SubRip times.
    std::optional<TRateChange> Fps;
    /// Each --point OLD=NEW, as typed, in the order given.
    std::vector<std::string> Points;
    /// --sync-to: the points of each INPUT are found by matching it to REF.
    std::optional<TSyncToOptions> SyncTo;
    /// The points that --sync-to found for the file at work, which re-time it as the same --point arguments would.
    std::vector<TSyncPoint> FoundPoints;
    TFormat Format = TFormat::MicroDvd;
    /// Empty or "-" for standard output.
    std::string Output;
    std::string Input;
    std::vector<TInputFile> Inputs;
    /// Each INPUT replaced by its result.
    bool InPlace = false;
    /// Each result written as DIR/its INPUT's name; empty when not given.
    std::string OutputDir;
    /// Read, check and convert, write nothing.
    bool DryRun = false;
    /// A line on standard error for each file once its result is in place.
    bool Verbose = false;
};

/// The one-line synopsis.
extern const char* const UsageLine;

/// The text of --help: the synopsis, what the tool does, the options and the exit codes.
std::string HelpText();

/// {"--first", "100", "--last", "200", "film.sub"} -> Retime film.sub as MicroDVD to standard output.
/// The format comes from --format, else from each INPUT's extension (".sub" or ".srt", in any ASCII case).
/// A malformed command line fails with a one-line description of what is wrong; --help and --version win at once.
TOptions ParseOptions(const std::vector<std::string_view>& args);

/// The options for one INPUT: its name and format, and where its result goes (--output, the file itself for
/// --in-place, DIR/its name for --output-dir).
TOptions ForInput(const TOptions& options, const TInputFile& input);

/// --first, --last, --first-at and --last-at read as a typed value of the format (failing as it does), in that order;
/// or the values of --fps (RateChangeValues): (SubRip, 23.976:25) -> 0 -> 0, 1001 -> 960; or the points of --point,
/// OLD before NEW and in the order given, sorted by SortSyncPoints, which refuses two of one OLD; or those --sync-to
/// found, sorted alike.
TRetimeValues RetimeValuesOf(const TOptions& options, TFormat format);

/// Whether the job re-times by sync points of its own: those of --point, or those --sync-to found.
bool ByPoints(const TOptions& options);
