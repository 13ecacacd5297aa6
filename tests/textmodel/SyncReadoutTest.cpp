// What the window tells of an automatic sync, from a search's result made in the test.
#include "textmodel/SyncReadout.h"

#include <gtest/gtest.h>
#include <ostream>

/// A line as a failure shows it: its text, its action and its record.
void PrintTo(const TReadoutLine& line, std::ostream* out)
{
    *out << '"' << line.Text << "\" action " << static_cast<int>(line.Action) << " record " << line.Record;
}

namespace {

/// A SubRip file of 12 cues, each on the timing line of a four-line block (lines 2, 6, 10, ...), matched in two
/// parts with a cut of 30 s between them: cues 5 and 6 belong to the scene the film lacks, cue 0 is an advertisement.
TAutoSync CutFilm()
{
    TAutoSync found;
    found.Input.Format = TFormat::SubRip;
    for (std::size_t i = 0; i < 12; ++i)
        found.Input.Cues.push_back({std::int32_t(10000 * (i + 1)), std::int32_t(10000 * (i + 1) + 2000), 4 * i + 2});
    found.RefIsFilm = true;
    found.Result.Rate = 1;
    found.Result.Confidence = 6.891;
    found.Result.Segments = {{2000, {0, 1, 2, 3, 4}, 0, {}}, {-28000, {7, 8, 9, 10, 11}, -30000, {5, 6}}};
    found.Result.Strays = {0};
    found.Result.Points = {{20000, 22000, false}, {55000, 57000, false}, {85000, 57000, true}, {122000, 94000, false}};
    found.Points = {{20000, 22000}, {55000, 57000}, {85000, 57000}, {122000, 94000}};
    return found;
}

std::vector<TSyncPoint> CorePoints(const TAutoSync& found)
{
    std::vector<TSyncPoint> points;
    for (const TFoundPoint& point : found.Points)
        points.push_back({std::int32_t(point.Old), std::int32_t(point.New)});
    return points;
}

} // namespace

TEST(SyncReadout, TellsTheMatchItsPartsSplitsAndStrays)
{
    const TAutoSync found = CutFilm();
    const std::vector<TSyncPoint> points = CorePoints(found);
    EXPECT_EQ(SyncReadout(found, "film.mkv", TRateSource::Header, points),
              (std::vector<TReadoutLine>{
                  {"Synced to film.mkv, the film's sound: confidence 6.89"},
                  {"Rate ×1.000000 (the same frame rate)"},
                  {"Part 1: #1–#5 (lines 2 to 18), offset +2.000 s"},
                  {"Split before #8 (line 30): the film lacks 30.000 s here (a cut); #6–#7 (lines 22 to 26), of the "
                   "scene it lacks, go to 00:00:57,000"},
                  {"Part 2: #8–#12 (lines 30 to 46), offset -28.000 s"},
                  {"Stray: #1 (line 2) at 00:00:10,000 matches nothing", TReadoutAction::Drop, 1},
              }));
    // A subtitle beside the split that the other side fits nearly as well is shown at a click.
    TAutoSync uncertain = found;
    uncertain.Result.Uncertain = {{7, 1, 0.62}, {4, 1, 0.8}};
    const std::vector<TReadoutLine> lines = SyncReadout(uncertain, "film.mkv", TRateSource::Header, points);
    EXPECT_EQ(
        std::vector<TReadoutLine>(lines.end() - 2, lines.end()),
        (std::vector<TReadoutLine>{
            {"Uncertain: #8 (line 30) could belong to either side of the split before #8", TReadoutAction::Show, 29},
            {"Uncertain: #5 (line 18) could belong to either side of the split before #8", TReadoutAction::Show, 17},
        }));
    // Dropped, the stray is offered back.
    const int dropped[] = {1};
    EXPECT_EQ(SyncReadout(found, "film.mkv", TRateSource::Header, points, dropped).back(),
              (TReadoutLine{"Stray: #1 (line 2) at 00:00:10,000 matches nothing, left out of the result",
                            TReadoutAction::Keep, 1}));
}

TEST(SyncReadout, TellsTheRateAndWhereAMicroDvdFilesRateCameFrom)
{
    TAutoSync found = CutFilm();
    found.Input.Format = TFormat::MicroDvd;
    found.InputFps = 25;
    found.RefIsFilm = false;
    found.Result.Segments = {{0, {0, 2, 3, 4, 5, 6, 7, 9, 11}, 0, {}}};
    found.Result.Strays = {};
    found.Result.Rate = 25 / (24000.0 / 1001);
    std::vector<TReadoutLine> lines = SyncReadout(found, "ref.srt", TRateSource::Reference, {});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].Text, "Rate ×1.042708 (25 → 23.976 fps)");
    EXPECT_EQ(lines[2].Text, "Frames read at 25 fps (the reference's frame rate)");
    // The runs of a part, the first four of them.
    EXPECT_EQ(lines[3].Text, "Part 1: #1, #3–#8, #10, #12 (lines 2 to 46), offset +0.000 s");
    found.RefIsFilm = true;
    found.Result.Rate = 1.003;
    found.InputFps = 24000.0 / 1001;
    lines = SyncReadout(found, "film.mkv", TRateSource::Reference, {});
    EXPECT_EQ(lines[0].Text, "Synced to film.mkv, the film's sound: confidence 6.89");
    EXPECT_EQ(lines[1].Text, "Rate ×1.003000 (near no change of standard frame rates)");
    EXPECT_EQ(lines[2].Text, "Frames read at 23.976 fps (the film's video)");
    EXPECT_EQ(SyncReadout(found, "film.mkv", TRateSource::Given, {})[2].Text, "Frames read at 23.976 fps (as given)");
    found.Result.Segments[0].Cues = {0, 2, 4, 6, 8, 10};
    EXPECT_EQ(SyncReadout(found, "film.mkv", TRateSource::Given, {})[3].Text,
              "Part 1: #1, #3, #5, #7, … (lines 2 to 42), offset +0.000 s");
}

TEST(SyncReadout, EachPointIsNotedWithItsPart)
{
    EXPECT_EQ(SyncPointNotes(CutFilm(), "film.mkv"),
              (std::vector<std::string>{"Sync to film.mkv: part 1, offset +2.000 s",
                                        "Sync to film.mkv: part 1, offset +2.000 s",
                                        "Sync to film.mkv: the end of a cut of 30.000 s",
                                        "Sync to film.mkv: part 2, offset -28.000 s"}));
    EXPECT_EQ(OffsetText(-0.4), "+0.000 s");
    EXPECT_EQ(OffsetText(-28500), "-28.500 s");
}
