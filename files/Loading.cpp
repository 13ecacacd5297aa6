#include "files/Loading.h"

#include "core/MicroDvd.h"
#include "core/SubRip.h"
#include "files/SrtReader.h"
#include "files/SubReader.h"

void LoadSubFile(const std::string& fileName, TPaneText& original, TSubList& subs)
{
    original.AdoptText(ReadSubText(fileName));
    // Every line of the pane goes to the parser whole; the pane never wraps, so its lines are the lines of its text.
    ForEachTextLine(original.Text(), [&subs](std::string_view line) { ParseSubLine(line, subs); });
}

void LoadSrtFile(const std::string& fileName, TPaneText& original, TSubList& subs)
{
    // On a failure the reader's destructor closes the file silently, so the failure that ended reading is the one reported.
    TSrtReader reader(fileName);
    std::string line;
    while (reader.ReadLine(line)) {
        original.AddLine(line);
        ParseSrtLine(line, subs);
    }
    reader.Close();
}
