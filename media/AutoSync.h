// The automatic sync of a subtitle file to a reference: a correctly timed subtitle, or a film's own sound.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Format.h"
#include "core/SyncPoints.h"
#include "sync/SubtitleCues.h"
#include "sync/SyncMatch.h"

/// What the search needs besides the two files.
struct TAutoSyncOptions {
    /// MicroDVD INPUT: the rate its frames are played at. Without it, its frame-rate header's, else the film's video
    /// rate, else a MicroDVD REF's rate.
    std::optional<double> InputFps;
    /// MicroDVD REF: the rate of its frames. Without it, its frame-rate header's.
    std::optional<double> RefFps;
    /// A film's audio stream, counted from 0 among its audio streams; -1 takes the first.
    int AudioStream = -1;
    /// The threads that decode a film; 0 takes one per usable processor.
    unsigned Threads = 0;
    TSyncOptions Match;
};

/// What the search found, ready to be applied as sync points.
struct TAutoSync {
    /// INPUT's re-timed records with their lines; the indices of Result are indices into Input.Cues.
    TSubtitleCues Input;
    /// MicroDVD INPUT: the rate its frames were placed in time at, and the points come back at.
    double InputFps = 0;
    TSyncResult Result;
    /// The points in INPUT's units (milliseconds or frames), as --point OLD=NEW would give them.
    std::vector<TFoundPoint> Points;
    /// Whether REF was a film (else a subtitle), and how long its track lasts.
    bool RefIsFilm = false;
    double RefLengthMs = 0;
};

/// A reference read once, to which any number of subtitle files may be matched.
struct TSyncReference {
    /// The name given.
    std::string Name;
    /// Its speech (a film) or its cues (a subtitle), in 10 ms bins.
    TTrack Track;
    /// Whether it is a film, else a subtitle.
    bool IsFilm = false;
    /// A film's video rate, or a MicroDVD subtitle's frame rate: the rate a MicroDVD INPUT without one of its own is
    /// placed at.
    std::optional<double> FrameRate;
};

/// Reads REF, a subtitle by the extension rule and any other file a film, as AutoSync does, and fails as it does for
/// REF; a film's sound is read on options.Threads threads, its progress told to options.Match.Progress.
TSyncReference ReadSyncReference(const std::string& ref, const TAutoSyncOptions& options = {});

/// A failure of ReadSyncReference as both programs tell it: a subtitle's line that does not read with the hint of a
/// file of another kind, as the window's Load gives it, and a failure that does not name REF (Load's "File not
/// found") with "REF: " in front; any other as it is.
TError ReferenceFailure(const TError& failure, const std::string& ref);

/// Reads INPUT (its format given) and finds the sync points that match it to the reference read before. Fails as
/// AutoSync does for INPUT.
TAutoSync AutoSync(const std::string& input, TFormat inputFormat, const TSyncReference& ref,
                   const TAutoSyncOptions& options = {});

/// Finds the sync points that match INPUT, its cues given (read from the file, or from the list the window loaded),
/// to the reference read before; input names it in what fails, as AutoSync does.
TAutoSync AutoSync(const std::string& input, TSubtitleCues inputCues, const TSyncReference& ref,
                   const TAutoSyncOptions& options = {});

/// The points found for INPUT as the core's, sorted by OLD, when the match is reliable: the points that both programs
/// re-time by. Fails with "INPUT holds no subtitle to sync", with NoReliableMatch's line, or with "the sync points
/// found for INPUT lie beyond the values a file may hold".
std::vector<TSyncPoint> ReliablePoints(const TAutoSync& found, const std::string& input, const std::string& ref);

/// Reads INPUT (its format given) and REF (a subtitle by the extension rule, any other file a film) and finds the sync
/// points. REF's failures name REF as Load's do, a failing line with TError::Line; a MicroDVD INPUT or REF whose rate
/// is not known fails with "the frame rate of NAME is not known: it has no frame-rate header"; a film fails as
/// ProbeAudio and DecodeSpan do, or with "NAME is silent", or "NAME lasts only H:MM:SS, far shorter than the
/// subtitles of INPUT (up to H:MM:SS)". Progress goes to options.Match.Progress: "Reading NAME" while a film's
/// sound is read, then "Matching".
TAutoSync AutoSync(const std::string& input, TFormat inputFormat, const std::string& ref,
                   const TAutoSyncOptions& options = {});

/// "INPUT holds no subtitle to sync": the refusal of a file without a re-timed record.
std::string NoSubtitleToSync(const std::string& input);

/// "uncertain: line N could belong to either side", N the line of INPUT that a cue of Result.Uncertain stands on: how
/// the dry run and the window name a cue that the search placed by a coin's toss, or nearly.
std::string UncertainNote(const TAutoSync& sync, const TUncertainCue& cue);

/// "6.68": the confidence of a match as the sync's texts give it, two decimals.
std::string ConfidenceText(double confidence);

/// "+2.000 s", "-28.500 s": an offset in seconds, one that shows as zero with a plus.
std::string OffsetText(double ms);

/// "30.000 s": a length in seconds, whatever the sign of ms.
std::string LengthText(double ms);

/// The rate a search found, as the dry run and the window tell it: "×1.042708 (25 → 23.976 fps)", "×1.000000 (the
/// same frame rate)", or "×1.000400 (near no change of standard frame rates)" where no pair of standard rates is near.
std::string SyncRateText(double rate);

/// "no reliable match between INPUT and REF (confidence X)", X with two decimals: the refusal of a match below
/// MinReliableConfidence.
std::string NoReliableMatch(const std::string& input, const std::string& ref, double confidence);

/// The span of a film's sound that one thread decodes at a time, and the sound before and after it that the speech
/// features of the span look at.
inline constexpr double FilmSpanMs = 60 * 1000;
inline constexpr double FilmContextMs = 1000;

/// The track of a film's speech: its sound decoded in spans on threads, each span's speech features found on its own
/// thread with a second of sound either side, then normalised for the whole film. Fails as AutoSync does for a film.
TTrack FilmSpeechTrack(const std::string& fileName, int audioStream = -1, unsigned threads = 0,
                       const TSyncProgress& progress = {}, std::optional<double>* videoFrameRate = nullptr);
