// What Load does with a chosen file: the text of the Original pane, and records into the list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/SubList.h"
#include "files/FileIdentity.h"
#include "files/TextForm.h"

/// What Load learns of a file besides its lines and records; filled in as Load goes, so it holds after a failure too.
struct TLoadState {
    /// How the file stores its text; known once its first bytes are read.
    TTextForm Form;
    /// The line of the pane, from 0, that shows the rejected line, when a line was rejected and the pane holds it.
    std::optional<int> RejectedLine;
    /// The start of the text as the reading rules see it (HeadOfText), for the hint of a file of another kind.
    std::string Head;
    /// A regular file as it was when it was opened: what a Save over it asks about once it is no longer so
    /// (StillTheFile), and then replaces only while it is that file (TExpectedTarget).
    std::optional<TFileIdentity> File;
};

/// Reads the file as TInputText does, in one piece, and hands every line whole to ParseFileLine; the first failure
/// propagates, carrying the line's number, and the lines after it are not parsed. original gets the Original pane's
/// text, also after a failure: for MicroDVD the whole text; for SubRip the lines up to the one that stopped the load,
/// joined by the output text rule. A fault that cut a SubRip text short is reported once its lines are read.
void LoadSubtitles(const std::string& fileName, TFormat format, std::string& original, TSubList& subs,
                   TLoadState& state);

/// LoadSubtitles for a caller that needs nothing but the pane text and the records.
void LoadSubtitles(const std::string& fileName, TFormat format, std::string& original, TSubList& subs);

/// The record of a line of the file, its text a view of the line, or none for a kept line; first says whether it
/// is the file's first line. In a MicroDVD file a blank line, and the frame-rate header as the first line, are kept
/// lines: no subtitle, written back as they are. Every other line goes to SubLineRecord or SrtLineRecord, whose
/// failure the caller gives the line's number. readByStructure, when given, gets how many of its time codes were
/// read by their structure, and timing whether it is a SubRip timing line (SrtLineRecord).
std::optional<TSub> FileLineRecord(TFormat format, std::string_view line, bool first, int* readByStructure = nullptr,
                                   bool* timing = nullptr);

/// Appends the record of FileLineRecord to subs, or the kept line, and notes in subs the time codes read by their
/// structure.
void ParseFileLine(TFormat format, std::string_view line, bool first, TSubList& subs);
