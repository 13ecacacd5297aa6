// The cues of a subtitle file, read by the one reading path of both programs, and placed in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/SubList.h"
#include "sync/CueTrack.h"

/// One re-timed record of a subtitle file: its start and end as the file has them (frames or milliseconds) and the
/// line of the file it stands on, counted from 1 as the reading rules cut the file.
struct TSubtitleCue {
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
    std::uint64_t Line = 0;
};

/// What the matching needs of a subtitle file.
struct TSubtitleCues {
    TFormat Format = TFormat::SubRip;
    /// The records the rule re-times, in file order: every MicroDVD subtitle, every SubRip timing line with a start
    /// above 0. Kept lines and plain lines are left out.
    std::vector<TSubtitleCue> Cues;
    /// MicroDVD: the rate its frame-rate header names ({1}{1}25 -> 25, {1}{1}23.976 -> 24000/1001).
    std::optional<double> HeaderRate;
};

/// Reads the file as both programs read it (TInputText, ForEachFileLine, FileLineRecord) and keeps its re-timed
/// records. Fails as Load does; a line that does not parse fails with its message and its line (TError::Line).
TSubtitleCues ReadSubtitleCues(const std::string& fileName, TFormat format);

/// The cues of a list that Load made of a file, one record a line: what ReadSubtitleCues gives for that file, read
/// from the list, so that the window matches the file it shows, whatever became of the file on disk since.
TSubtitleCues CuesOfList(const TSubList& subs, TFormat format);

/// The rate a MicroDVD frame-rate header names, read as the batch tool reads --fps: "{1}{1}25" -> 25,
/// "{1}{1}29,97" -> 30000/1001, "{1}{1}23.98" -> 23.98; none for a line that is no such header or names 0.
std::optional<double> HeaderFrameRate(std::string_view line);

/// The cues in milliseconds, in the same order: SubRip values as they are, MicroDVD frames at framesPerSecond
/// (which a SubRip file ignores). An end before its start is taken as the start.
std::vector<TCue> CuesInMs(const TSubtitleCues& cues, double framesPerSecond);

/// The frames a time in milliseconds stands for at that rate, to the nearest frame: (1000 ms, 25) -> 25.
std::int64_t MsToFrame(double ms, double framesPerSecond);
