/*
 * Checks what loading a MicroDVD or SubRip file leaves behind: the pane text, the subtitle list
 * and the notes in the load state. Small wrappers fix the format, and the tests load either a data
 * fixture or bytes written to a temporary folder. The list is then copied into plain records that
 * can be compared and printed. Failures are examined too: the message, the rejected line, what had
 * been loaded by then and, in some tests, the count of open descriptors.
 */
#include "files/Loading.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "files/LineBreaks.h"
#include "tests/files/TempFolder.h"
#include "tests/core/CaseName.h"

namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

const std::string DataFolder = KALVERO_TEST_DATA;

struct TRecord {
    int Start;
    int Stop;
    std::string Text;
    // The default lets expected rows leave the flag out: {1, 25, "Hello"} means a line that was
    // not kept.
    bool Kept = false;
    bool operator==(const TRecord&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRecord. PrintToString escapes unprintable characters, which keeps a NUL inside a text visible
// in a failure message.
void PrintTo(const TRecord& record, std::ostream* out)
{
    *out << "{" << record.Start << ", " << record.Stop << ", " << testing::PrintToString(record.Text)
         << (record.Kept ? ", kept}" : "}");
}

// The texts are copied as whole strings, so a comparison also covers what follows a NUL.
std::vector<TRecord> Records(const TSubList& subs)
{
    std::vector<TRecord> records;
    for (int i = 0; i < subs.Count(); ++i)
        records.push_back({subs.Items(i).Start, subs.Items(i).Stop, std::string(subs.Items(i).Text), subs.IsKept(i)});
    return records;
}

/// How many descriptors the process holds: a file left open shows here.
std::size_t OpenDescriptors()
{
    // The iterator holds a descriptor of its own while it walks the folder and counts it too. That
    // adds the same to every call, so only the difference between two counts means anything.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

void LoadSubFile(const std::string& name, std::string& original, TSubList& subs, TLoadState& state)
{
    LoadSubtitles(name, TFormat::MicroDvd, original, subs, state);
}

void LoadSubFile(const std::string& name, std::string& original, TSubList& subs)
{
    LoadSubtitles(name, TFormat::MicroDvd, original, subs);
}

void LoadSrtFile(const std::string& name, std::string& original, TSubList& subs, TLoadState& state)
{
    LoadSubtitles(name, TFormat::SubRip, original, subs, state);
}

void LoadSrtFile(const std::string& name, std::string& original, TSubList& subs)
{
    LoadSubtitles(name, TFormat::SubRip, original, subs);
}

/// A fresh folder, an empty pane text and an empty list for each test.
class LoadTest : public testing::Test {
protected:
    TTempFolder Folder;
    std::string Original;
    TSubList Subs;
};

using LoadSub = LoadTest;
using LoadSrt = LoadTest;

TEST_F(LoadSub, LineBreakVariantsLoadAlike)
{
    const std::vector<TRecord> expected = {{1, 25, "Hello"}, {50, 75, "Second line"}, {100, 150, "Bye|there"}};
    for (const char* fixture : {"lf-breaks.sub", "crlf-breaks.sub", "lone-cr-breaks.sub"}) {
        SCOPED_TRACE(fixture);
        // Pane and list are new for each fixture; otherwise the results of one file could show up
        // in the check of the next.
        std::string pane;
        TSubList list;
        LoadSubFile(DataFolder + "/" + fixture, pane, list);
        EXPECT_EQ(pane, "{1}{25}Hello\r\n{50}{75}Second line\r\n{100}{150}Bye|there\r\n");
        EXPECT_EQ(Records(list), expected);
    }
}

// Only CR followed by LF is one break. In LF CR each ends a line, which leaves an empty line
// between the two entries.
TEST_F(LoadSub, LfCrGivesAnEmptyKeptLine)
{
    LoadSubFile(DataFolder + "/lf-cr-empty-line.sub", Original, Subs);
    EXPECT_EQ(Original, "{1}{25}Hello\r\n\r\n{50}{75}Bye\r\n");
    EXPECT_EQ(Records(Subs), (std::vector<TRecord>{{1, 25, "Hello"}, {0, 0, "", true}, {50, 75, "Bye"}}));
}

TEST_F(LoadSub, BlankLinesAndTheHeaderAreKept)
{
    TLoadState state;
    LoadSubFile(Folder.Write("film.sub", "\xEF\xBB\xBF{1}{1}23.976\n{10}{20}a\n\n \t\n{1}{1}25\n\n"), Original, Subs,
                state);
    // The mark is set aside; the header counts only as the first line, after the mark.
    EXPECT_EQ(Original, "{1}{1}23.976\r\n{10}{20}a\r\n\r\n \t\r\n{1}{1}25\r\n\r\n");
    // Six lines give six records. The second {1}{1} line is an ordinary entry from 1 to 1 with the
    // text "25", and the last of the two final breaks ends an empty line of its own.
    EXPECT_EQ(Records(Subs), (std::vector<TRecord>{{0, 0, "{1}{1}23.976", true},
                                                   {10, 20, "a"},
                                                   {0, 0, "", true},
                                                   {0, 0, " \t", true},
                                                   {1, 1, "25"},
                                                   {0, 0, "", true}}));
    EXPECT_TRUE(state.Form.Mark);
    EXPECT_EQ(state.Form.Encoding, TTextEncoding::EightBit);
    EXPECT_FALSE(state.RejectedLine.has_value());
}

// Mended: a line longer than 4096 characters reaches the parser whole.
TEST_F(LoadSub, LongLineReachesParserWhole)
{
    const std::string text(5000, 'x');
    // The short second entry shows that parsing goes on at the right place: a remainder of the
    // long line would appear as an extra record or be rejected.
    LoadSubFile(Folder.Write("long.sub", "{1}{2}" + text + "\n{3}{4}b"), Original, Subs);
    EXPECT_EQ(Records(Subs), (std::vector<TRecord>{{1, 2, text}, {3, 4, "b"}}));
}

TEST_F(LoadSub, NulEndsTextInsideThirdLine)
{
    // The s suffix carries the length; a plain literal would be cut at its NUL before it was
    // written.
    LoadSubFile(Folder.Write("nul.sub", "{1}{2}a\n{3}{4}b\n{5}{6}c\0d\n{7}{8}e\n"s), Original, Subs);
    // The text stops at the NUL, so the third line has no final break and the fourth line is gone.
    EXPECT_EQ(Original, "{1}{2}a\r\n{3}{4}b\r\n{5}{6}c");
    EXPECT_EQ(Records(Subs), (std::vector<TRecord>{{1, 2, "a"}, {3, 4, "b"}, {5, 6, "c"}}));
}

TEST_F(LoadSub, EmptyFileGivesNoRecords)
{
    LoadSubFile(Folder.Write("empty.sub", ""), Original, Subs);
    EXPECT_EQ(Original, "");
    EXPECT_EQ(Subs.Count(), 0);
}

TEST_F(LoadSub, MissingFileNamesIt)
{
    const std::string name = Folder / "missing.sub";
    EXPECT_THAT([&] { LoadSubFile(name, Original, Subs); }, ThrowsMessage<TError>(StrEq("Cannot open file " + name)));
}

TEST_F(LoadSrt, LinesGoToPaneAndListNulKeptInRecord)
{
    LoadSrtFile(Folder.Write("film.srt", "1\r\n00:00:18,000 --> 00:00:20,000\r\nHe\0llo\r\n\r\n"s), Original, Subs);
    // The pane shows the NUL line only up to the NUL and takes the next line on a line of its own.
    EXPECT_EQ(Original, "1\r\n00:00:18,000 --> 00:00:20,000\r\nHe\r\n");
    // Every SubRip line becomes a record, and the empty one is not marked as kept, unlike in
    // MicroDVD. The time line carries milliseconds: 00:00:18,000 gives 18000.
    EXPECT_EQ(Records(Subs), (std::vector<TRecord>{{0, 0, "1"}, {18000, 20000, ""}, {0, 0, "He\0llo"s}, {0, 0, ""}}));
}

TEST_F(LoadSrt, CtrlZStartingFifthLineEndsLoadNormally)
{
    const std::size_t before = OpenDescriptors();
    LoadSrtFile(DataFolder + "/ctrl-z-fifth-line.srt", Original, Subs);
    EXPECT_EQ(CountLines(Original), 4);
    EXPECT_EQ(Subs.Count(), 4);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(LoadSrt, RejectedLineStaysInPaneAndFileIsClosed)
{
    const std::size_t before = OpenDescriptors();
    EXPECT_THAT([&] { LoadSrtFile(DataFolder + "/malformed-seventh-line.srt", Original, Subs); },
                ThrowsMessage<TError>(StrEq("'xx' is not a valid integer value")));
    // The pane holds seven lines but the list only six records: the rejected line is shown, yet
    // adds no record.
    EXPECT_EQ(CountLines(Original), 7);
    EXPECT_TRUE(Original.ends_with("\r\n00:00:xx,000 --> 00:00:06,000\r\n"));
    EXPECT_EQ(Subs.Count(), 6);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(LoadSrt, OpenFailureReportsReaderMessage)
{
    // SubRip failures do not name the file, and a missing folder is told apart from a missing
    // file; MicroDVD reports a missing file as "Cannot open file" with its name.
    EXPECT_THAT([&] { LoadSrtFile(Folder / "missing.srt", Original, Subs); },
                ThrowsMessage<TError>(StrEq("File not found")));
    EXPECT_THAT([&] { LoadSrtFile(Folder / "no-folder/film.srt", Original, Subs); },
                ThrowsMessage<TError>(StrEq("Invalid filename")));
    EXPECT_EQ(Original, "");
    EXPECT_EQ(Subs.Count(), 0);
}

TEST_F(LoadSrt, FormOfTheFileIsNoted)
{
    TLoadState state;
    // The literal is split because a hex escape takes every hex digit that follows, so "\xFE1"
    // would be read as one escape. The code unit E9 00 is U+00E9, in UTF-8 C3 A9.
    LoadSrtFile(Folder.Write("film.srt", "\xFF\xFE"
                                         "1\0\r\0\n\0\xE9\0"s),
                Original, Subs, state);
    EXPECT_EQ(Original, "1\r\n\xC3\xA9\r\n");
    EXPECT_EQ(state.Form.Encoding, TTextEncoding::Utf16Le);
    EXPECT_TRUE(state.Form.Mark);
}

// What the window's Save asks about: the file as Load opened it, which a later save of another program changes.
TEST_F(LoadSrt, FileAsItWasOpenedIsNoted)
{
    TLoadState state;
    const std::string name = Folder.Write("film.srt", "1\r\n");
    LoadSrtFile(name, Original, Subs, state);
    // Fatal on purpose, since the next lines dereference the value.
    ASSERT_TRUE(state.File);
    EXPECT_TRUE(StillTheFile(name, *state.File));
    // Both files are three bytes long, so size alone cannot tell them apart. The new one is
    // written while the old one still exists, then takes over its name.
    std::filesystem::rename(Folder.Write("newer.srt", "2\r\n"), name);
    EXPECT_FALSE(StillTheFile(name, *state.File));
}

/// A file whose line is rejected: the failure names the line of the file, and Load notes the pane line showing it.
struct TRejectedRow {
    const char* Name;
    TFormat Format;
    std::string Bytes;
    const char* Message;
    // Counted from 1 in the file, whereas PaneLine counts from 0 in the pane and is empty when the
    // pane shows nothing of the line.
    std::uint64_t Line;
    std::optional<int> PaneLine;
};

const std::vector<TRejectedRow> rejectedRows = {
    {"SubKeptLinesCount", TFormat::MicroDvd, "{1}{1}25\n\n{1}{2}a\n{x}{2}b\n{3}{4}c\n",
     "'x' is not a valid integer value", 4, 3},
    {"SubAfterMark", TFormat::MicroDvd, "\xEF\xBB\xBF{1}{2}a\r\n{3}{4}b\r\nnone\r\n",
     "'none' is not a valid MicroDVD line", 3, 2},
    {"SubFormFeedIsNoBlank", TFormat::MicroDvd, "{5}{6}a\n\f\n", "'\f' is not a valid MicroDVD line", 2, 1},
    {"SrtSixthLine", TFormat::SubRip, "1\n00:00:01,000 --> 00:00:02,000\nhi\n\n2\n0:00:03,000x --> 00:00:04,000\n",
     "'0:' is not a valid integer value", 6, 5},
    {"SrtLetterAfterSeconds", TFormat::SubRip,
     "\xEF\xBB\xBF"
     "1\r\n00:00:01x --> 00:00:02,000\r\n",
     "'' is not a valid integer value", 2, 1},
    // A line that begins with NUL shows nothing in the pane, so the pane's lines fall behind the file's.
    {"SrtAfterNulLines", TFormat::SubRip, "ab\0\n\0b\n00:00:0x,000 --> 00:00:02,000\n"s,
     "'0x' is not a valid integer value", 3, 1},
    {"SrtRejectedLineBeginsWithNul", TFormat::SubRip, "1\n\0 --> 00:00:02,000\n"s, "'' is not a valid integer value", 2,
     std::nullopt},
};

void PrintTo(const TRejectedRow& row, std::ostream* os)
{
    *os << RowFormat(row.Format) << " " << RowText(row.Bytes);
}

class LoadRejects : public testing::TestWithParam<TRejectedRow> {};

TEST_P(LoadRejects, NamesTheLineAndNotesWhereThePaneShowsIt)
{
    const TRejectedRow& row = GetParam();
    TTempFolder folder;
    std::string original;
    TSubList subs;
    TLoadState state;
    const std::string name = folder.Write("film", row.Bytes);
    // Caught by hand because the line number is checked as well as the message.
    try {
        if (row.Format == TFormat::MicroDvd)
            LoadSubFile(name, original, subs, state);
        else
            LoadSrtFile(name, original, subs, state);
        // FAIL returns from the test, so the checks after the catch run only once a TError was
        // caught.
        FAIL() << "no failure";
    } catch (const TError& e) {
        EXPECT_STREQ(e.what(), row.Message);
        EXPECT_EQ(e.Line(), row.Line);
    }
    // Load has to fill the caller's state before it throws, or the note would be lost with the
    // failure.
    EXPECT_EQ(state.RejectedLine, row.PaneLine);
    EXPECT_EQ(subs.Count(), static_cast<int>(row.Line - 1));
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores; a new row
// must follow that.
INSTANTIATE_TEST_SUITE_P(Loading, LoadRejects, testing::ValuesIn(rejectedRows),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
