/*
 * Reads a subtitle file line by line into its text and a list of records. LoadSubtitles opens the
 * input, fills state and hands each line to ParseFileLine, which asks FileLineRecord for a record
 * and keeps the line itself when there is none. A rejected line ends the load with a TError.
 */
#include "files/Loading.h"

#include <cstdint>

#include "core/Blanks.h"
#include "core/Error.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "files/InputLines.h"
#include "files/FormatHint.h"
#include "files/InputText.h"
#include "files/LineBreaks.h"
#include "files/OutputText.h"

std::optional<TSub> FileLineRecord(TFormat format, std::string_view line, bool first, int* readByStructure,
                                   bool* timing)
{
    if (format == TFormat::SubRip)
        return SrtLineRecord(line, readByStructure, timing);
    if (readByStructure)
        *readByStructure = 0;
    if (timing)
        *timing = false;
    // A frame rate header is passed over only on the first line; further down the same text goes
    // to SubLineRecord.
    if (IsBlankLine(line) || (first && IsFrameRateHeader(line)))
        return std::nullopt;
    return SubLineRecord(line);
}

void ParseFileLine(TFormat format, std::string_view line, bool first, TSubList& subs)
{
    int loose = 0;
    if (const std::optional<TSub> record = FileLineRecord(format, line, first, &loose))
        subs.Add(record->Start, record->Stop, record->Text);
    else
        subs.AddKept(line);
    if (loose > 0)
        subs.NoteReadByStructure(loose);
}

void LoadSubtitles(const std::string& fileName, TFormat format, std::string& original, TSubList& subs,
                   TLoadState& state)
{
    const TInputText input(fileName, format);
    // These are set before any line is parsed, so the caller has them also when a line is
    // rejected.
    state.File = input.Identity();
    state.Form = input.Form();
    state.Head = HeadOfText(input.Pieces());
    // The pane never wraps, so the lines of a MicroDVD text are the pane's lines.
    if (format == TFormat::MicroDvd) {
        for (const std::string_view piece : input.Pieces())
            original += piece;
    }
    ForEachInputLine(input, format, [&](std::string_view line, std::uint64_t number) {
        // Added before parsing, so that a rejected line is the last one in original.
        if (format == TFormat::SubRip)
            AddOutputTextLine(original, line);
        try {
            ParseFileLine(format, line, number == 1, subs);
        } catch (const TError&) {
            // A SubRip line that begins with NUL shows nothing in the pane.
            if (format == TFormat::MicroDvd)
                state.RejectedLine = static_cast<int>(number - 1);
            else if (!line.empty() && line[0] != '\0')
                state.RejectedLine = static_cast<int>(CountLines(original)) - 1;
            throw;
        }
    });
}

void LoadSubtitles(const std::string& fileName, TFormat format, std::string& original, TSubList& subs)
{
    TLoadState ignored;
    LoadSubtitles(fileName, format, original, subs, ignored);
}
