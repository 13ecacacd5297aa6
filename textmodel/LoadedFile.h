// The file the window has loaded, as one model that the window shows: what it is, how it stores its text, what the
// user chose to re-time it by, and what the result in the Converted pane was made with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "files/FileIdentity.h"
#include "files/TextForm.h"
#include "textmodel/RetimeModes.h"
#include "textmodel/SyncPointList.h"

/// The records chosen as the first and the last anchor, counted from 0; none: the smallest and the largest start.
struct TAnchorChoice {
    std::optional<int> First;
    std::optional<int> Last;

    bool operator==(const TAnchorChoice&) const = default;
};

/// What the user chose to re-time by: the two boxes with their anchors while the list of sync points is empty, else
/// the points alone. The anchors are the list's two-point case: a point added to an empty list takes along each end
/// of the two boxes that the user chose or typed (the window decides which), and the anchors then go back to the
/// smallest and the largest start.
struct TRetimeChoice {
    TAnchorChoice Anchors;
    TPointList Points;
    /// The change of frame rate that filled the points ("Change frame rate..."), while they are as it left them: a
    /// MicroDVD frame-rate header then names the new rate, as the batch tool's --fps writes it.
    std::optional<TRateChange> RateChange;
    /// The re-timed records whose subtitles the result leaves out (strays of a sync, such as an advertisement), in the
    /// order they were left out; a new Load or sync takes them back.
    std::vector<int> Dropped;

    bool operator==(const TRetimeChoice&) const = default;
    /// Whether the points re-time the file, not the two boxes.
    bool ByPoints() const noexcept { return !Points.empty(); }
};

/// A file that Load has read to its end. The records themselves are the window's list.
struct TLoadedFile {
    /// The full name, as bytes of the file system.
    std::string FileName;
    TFormat Format = TFormat::SubRip;
    /// How the file stores its text: Convert gives its mark back, Save its encoding.
    TTextForm Form;
    /// The file as it was when Load began to read it; none when the system could not tell.
    std::optional<TFileIdentity> Identity;
    TRetimeChoice Choice;
    /// What the result in the Converted pane was made with; none while the pane holds no result.
    std::optional<TRetimeChoice> ResultChoice;

    /// The extension of the format, which Save gives a name that lacks it: ".sub" or ".srt".
    std::string FileExt() const;
    /// The name without its folder: "/subs/film.srt" -> "film.srt".
    std::string Name() const;
    /// Whether the Converted pane holds a result made with another choice than the one made now.
    bool ResultIsStale() const;
};
