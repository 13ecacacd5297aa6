// What Load does with a chosen file: the text of the Original pane, and records into the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/SubList.h"
#include "files/TextForm.h"

/// What Load learns of a file besides its lines and records; filled in as Load goes, so it holds after a failure too.
struct TLoadState {
    /// How the file stores its text; known once its first bytes are read.
    TTextForm Form;
    /// The line of the pane, from 0, that shows the rejected line, when a line was rejected and the pane holds it.
    std::optional<int> RejectedLine;
};

/// MicroDVD: the file's text replaces the pane text, then every pane line goes whole (not cut at 4096 characters)
/// to ParseFileLine; the first failure propagates and the lines after it are not parsed.
void LoadSubFile(const std::string& fileName, std::string& original, TSubList& subs, TLoadState& state);

/// SubRip: every line is added to the pane text and then handed to ParseFileLine; the file is closed on every way out,
/// and the failure that ended reading (open, read or a rejected line) is the one that propagates.
void LoadSrtFile(const std::string& fileName, std::string& original, TSubList& subs, TLoadState& state);

/// LoadSubFile and LoadSrtFile for a caller that needs nothing but the pane text and the records.
void LoadSubFile(const std::string& fileName, std::string& original, TSubList& subs);
void LoadSrtFile(const std::string& fileName, std::string& original, TSubList& subs);

/// Appends the record of the file's line that has this number, counted from 1 as the reading rules cut the file.
/// In a MicroDVD file a blank line, and the frame-rate header as line 1, are kept lines: no subtitle, written back as
/// they are. Every other line goes to ParseSubLine or ParseSrtLine, and a rejection carries the line's number.
void ParseFileLine(TFormat format, std::string_view line, std::uint64_t number, TSubList& subs);
