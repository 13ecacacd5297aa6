// What Load does with a chosen file: lines into the Original pane text and records into the list.
#pragma once

#include <string>

#include "core/SubList.h"
#include "files/PaneText.h"

/// MicroDVD: the file's text replaces the pane text, then every pane line goes whole (not cut at 4096 characters)
/// to ParseSubLine; the first failure propagates and the lines after it are not parsed.
void LoadSubFile(const std::string& fileName, TPaneText& original, TSubList& subs);

/// SubRip: every line is added to the pane text and then handed to ParseSrtLine; the file is closed on every way out,
/// and the failure that ended reading (open, read or a rejected line) is the one that propagates.
void LoadSrtFile(const std::string& fileName, TPaneText& original, TSubList& subs);
