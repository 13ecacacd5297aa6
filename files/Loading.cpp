#include "files/Loading.h"

#include "core/Error.h"
#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "files/LineBreaks.h"
#include "files/OutputText.h"
#include "files/SrtReader.h"
#include "files/SubReader.h"

void ParseFileLine(TFormat format, std::string_view line, std::uint64_t number, TSubList& subs)
{
    if (format == TFormat::MicroDvd && (IsBlankSubLine(line) || (number == 1 && IsFrameRateHeader(line)))) {
        subs.AddKept(line);
        return;
    }
    try {
        if (format == TFormat::MicroDvd)
            ParseSubLine(line, subs);
        else
            ParseSrtLine(line, subs);
    } catch (TError& rejected) {
        rejected.SetLine(number);
        throw;
    }
}

void LoadSubFile(const std::string& fileName, std::string& original, TSubList& subs, TLoadState& state)
{
    TSubText file = ReadSubFile(fileName);
    state.Form = file.Form;
    original = std::move(file.Text);
    // Every line of the pane goes to the parser whole; the pane never wraps, so its lines are the lines of its text.
    std::uint64_t number = 0;
    try {
        ForEachTextLine(original,
                        [&](std::string_view line) { ParseFileLine(TFormat::MicroDvd, line, ++number, subs); });
    } catch (const TError&) {
        state.RejectedLine = static_cast<int>(number - 1);
        throw;
    }
}

void LoadSrtFile(const std::string& fileName, std::string& original, TSubList& subs, TLoadState& state)
{
    // On a failure the reader's destructor closes the file silently, so the failure that ended reading is the one reported.
    TSrtReader reader(fileName);
    state.Form = reader.Form();
    std::string line;
    for (std::uint64_t number = 1; reader.ReadLine(line); ++number) {
        AddOutputTextLine(original, line);
        try {
            ParseFileLine(TFormat::SubRip, line, number, subs);
        } catch (const TError&) {
            // The rejected line is the pane's last, unless it begins with NUL: then the pane shows nothing of it.
            if (line[0] != '\0')
                state.RejectedLine = static_cast<int>(CountLines(original)) - 1;
            throw;
        }
    }
    reader.Close();
}

void LoadSubFile(const std::string& fileName, std::string& original, TSubList& subs)
{
    TLoadState ignored;
    LoadSubFile(fileName, original, subs, ignored);
}

void LoadSrtFile(const std::string& fileName, std::string& original, TSubList& subs)
{
    TLoadState ignored;
    LoadSrtFile(fileName, original, subs, ignored);
}
