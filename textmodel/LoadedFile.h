// The file the window has loaded, as one model that the window shows: what it is, how it stores its text, the
// anchors chosen in it, and which of them the result in the Converted pane was made with.
#pragma once

#include <optional>
#include <string>

#include "core/Format.h"
#include "files/FileIdentity.h"
#include "files/TextForm.h"

/// The records chosen as the first and the last anchor, counted from 0; none: the smallest and the largest start.
struct TAnchorChoice {
    std::optional<int> First;
    std::optional<int> Last;

    bool operator==(const TAnchorChoice&) const = default;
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
    TAnchorChoice Anchors;
    /// The anchors that the result in the Converted pane was made with; none while the pane holds no result.
    std::optional<TAnchorChoice> ResultAnchors;

    /// The extension of the format, which Save gives a name that lacks it: ".sub" or ".srt".
    std::string FileExt() const;
    /// The name without its folder: "/subs/film.srt" -> "film.srt".
    std::string Name() const;
    /// Whether the Converted pane holds a result made with other anchors than those chosen now.
    bool ResultIsStale() const;
};
