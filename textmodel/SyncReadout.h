// What the window tells of an automatic sync: the readout of what the search found, line by line, each with what a
// click on it does, and the note of each sync point it fills the list with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/SyncPoints.h"
#include "media/AutoSync.h"

/// What a click on a line of the readout does.
enum class TReadoutAction {
    None,
    /// Leaves the stray subtitle out of the result.
    Drop,
    /// Puts the stray subtitle left out back in.
    Keep,
    /// Shows the subtitle's line in the Original pane.
    Show,
};

/// One line of the readout, and what a click on it does to which record of the list (counted from 0).
struct TReadoutLine {
    std::string Text;
    TReadoutAction Action = TReadoutAction::None;
    int Record = -1;
    bool operator==(const TReadoutLine&) const = default;
};

/// Where a MicroDVD file's rate came from, as the readout names it: the user, its frame-rate header, or the reference
/// (a film's video rate, a MicroDVD reference's rate).
enum class TRateSource { Given, Header, Reference };

/// The readout of a sync of the loaded file to refName (a film, or a subtitle): the confidence, the rate and the
/// change of standard frame rates it stands for, the rate a MicroDVD file was read at, each part of the film with its
/// subtitles and offset and each split between them with what it moves, each stray subtitle (with Drop, or Keep once
/// it is among dropped, the records left out), and each subtitle near a split that could lie on either side (with
/// Show). Subtitles are named as the window names them, "#12 (line 45)"; points are the found points, which place the
/// subtitles of a cut.
std::vector<TReadoutLine> SyncReadout(const TAutoSync& found, const std::string& refName, TRateSource rateSource,
                                      std::span<const TSyncPoint> points, std::span<const int> dropped = {});

/// The note of each found point (found.Points, in order), as the list shows it: "Sync to film.mkv: part 2, offset
/// -28.000 s", or for the second point of a cut "Sync to film.mkv: the end of a cut of 30.000 s".
std::vector<std::string> SyncPointNotes(const TAutoSync& found, const std::string& refName);
