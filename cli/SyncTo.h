// --sync-to in the batch tool: the reference read once, each INPUT matched to it, and what the dry run tells of the
// match.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "core/SyncPoints.h"

/// The search's own --max-splits and --split-penalty.
struct TSyncDefaults {
    int MaxSplits = 0;
    double SplitPenalty = 0;
};

/// The defaults of this build's automatic sync; none in a build without it, which refuses --sync-to.
std::optional<TSyncDefaults> AutoSyncDefaults();

/// What the search found for one INPUT.
struct TSyncFound {
    /// The points in INPUT's units, which re-time it as the same --point arguments would.
    std::vector<TSyncPoint> Points;
    /// What the dry run tells of the match, a fact a line, each indented by two blanks:
    ///   synced to film.mkv, the film's sound: confidence 4.21 (the match scores 4.21 times as high as the best wrong one)
    ///   rate ×1.000000 (the same frame rate)
    ///   part 1: subtitles 2-401 (lines 6 to 1600), offset +2.000 s
    ///   split before subtitle 411 (line 1641): the film lacks 30.000 s here (a cut); ...
    ///   stray: subtitle 1 (line 2) at 00:00:00,500 matches nothing
    std::string Report;
};

/// The reference of --sync-to, read once for every INPUT.
class TSyncToReference {
public:
    /// Reads options.SyncTo->Ref: a subtitle by the extension rule, any other file a film, whose sound is read on all
    /// processors with its stage and share on standard error when that is a terminal. Fails as Load does for a
    /// subtitle (a line that does not read with TError::Line, and the window's hint of a file of another kind), and
    /// for a film with what is wrong with it (missing, unreadable, no audio stream, silent).
    explicit TSyncToReference(const TOptions& options);
    ~TSyncToReference();
    TSyncToReference(const TSyncToReference&) = delete;
    TSyncToReference& operator=(const TSyncToReference&) = delete;

    /// Matches the file at work (one.Input in one.Format) to the reference. Fails with NoReliableMatch's line when
    /// the match is weak, "INPUT holds no subtitle to sync" when it has none, "REF lasts only ..." when a film is far
    /// shorter than its subtitles, and as the re-timing does for a line of INPUT that does not read.
    TSyncFound Match(const TOptions& one) const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
