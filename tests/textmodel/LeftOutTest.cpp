// Subtitles left out of a result: which lines are a subtitle's, and the list without them.
#include "textmodel/LeftOut.h"

#include <gtest/gtest.h>

#include "files/Loading.h"
#include "tests/files/TempFolder.h"

namespace {

/// The list Load makes of a file's text.
TSubList Loaded(const std::string& text, TFormat format)
{
    TTempFolder folder;
    std::string pane;
    TSubList subs;
    LoadSubtitles(folder.Write(format == TFormat::SubRip ? "film.srt" : "film.sub", text), format, pane, subs);
    return subs;
}

/// The list's lines, one text each, as "Start Stop Text" for a re-timed record.
std::vector<std::string> Lines(const TSubList& subs, TFormat format)
{
    std::vector<std::string> lines;
    for (int i = 0; i < subs.Count(); ++i) {
        const TSub& sub = subs.Items(i);
        lines.push_back(IsRetimed(sub, subs.IsKept(i), format)
                            ? std::to_string(sub.Start) + " " + std::to_string(sub.Stop) + std::string(sub.Text)
                            : std::string(sub.Text));
    }
    return lines;
}

} // namespace

TEST(LeftOut, ASubRipSubtitleIsItsBlock)
{
    // An advertisement first, a block of two text lines, one without a counter, and one at the end without a blank.
    const TSubList subs = Loaded("1\n00:00:00,500 --> 00:00:02,000\nwww.example.com\n\n"
                                 "2\n00:00:18,000 --> 00:00:20,000\nHello\nWorld\n\n"
                                 "00:00:30,000 --> 00:00:31,000\nno counter\n\n"
                                 "4\n00:01:00,000 --> 00:01:02,000\nlast\n",
                                 TFormat::SubRip);
    EXPECT_EQ(SubtitleLines(subs, TFormat::SubRip, 1), std::pair(0, 3));
    EXPECT_EQ(SubtitleLines(subs, TFormat::SubRip, 5), std::pair(4, 8));
    EXPECT_EQ(SubtitleLines(subs, TFormat::SubRip, 9), std::pair(9, 11));
    EXPECT_EQ(SubtitleLines(subs, TFormat::SubRip, 13), std::pair(12, 14));
    const int dropped[] = {13, 1};
    EXPECT_EQ(Lines(ListWithout(subs, TFormat::SubRip, dropped), TFormat::SubRip),
              (std::vector<std::string>{"2", "18000 20000", "Hello", "World", "", "30000 31000", "no counter", ""}));
    // Nothing left out: the list as it was.
    EXPECT_EQ(Lines(ListWithout(subs, TFormat::SubRip, {}), TFormat::SubRip), Lines(subs, TFormat::SubRip));
}

TEST(LeftOut, AMicroDvdSubtitleIsItsLine)
{
    const TSubList subs = Loaded("{1}{1}25\n{10}{20}ad\n\n{250}{300}one\n", TFormat::MicroDvd);
    EXPECT_EQ(SubtitleLines(subs, TFormat::MicroDvd, 1), std::pair(1, 1));
    const int dropped[] = {1};
    const TSubList kept = ListWithout(subs, TFormat::MicroDvd, dropped);
    EXPECT_EQ(Lines(kept, TFormat::MicroDvd), (std::vector<std::string>{"{1}{1}25", "", "250 300one"}));
    // Kept lines stay kept lines.
    EXPECT_TRUE(kept.IsKept(0));
    EXPECT_TRUE(kept.IsKept(1));
    EXPECT_FALSE(kept.IsKept(2));
}

TEST(LeftOut, TimeCodesReadByTheirStructureAreStillCounted)
{
    // A time code of one digit of hours is read by its structure.
    const TSubList subs =
        Loaded("1\n00:00:00,500 --> 00:00:02,000\nad\n\n2\n0:00:05,000 --> 0:00:06,000\nb\n", TFormat::SubRip);
    ASSERT_EQ(subs.ReadByStructure().TimeCodes, 2);
    const int dropped[] = {1};
    const TSubList kept = ListWithout(subs, TFormat::SubRip, dropped);
    EXPECT_EQ(kept.ReadByStructure().TimeCodes, 2);
    EXPECT_EQ(kept.ReadByStructure().FirstIndex, 1);
}
