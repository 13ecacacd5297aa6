#include "sync/SyncMatch.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/CaseName.h"
#include "tests/sync/SyntheticFilm.h"

namespace {

constexpr std::int64_t Minute = 60 * 1000;

struct TDamageRow {
    std::string Name;
    TDamage Damage;
    /// The reference is a correctly timed subtitle in another language, not a film's speech.
    bool Reference = false;
    /// The subtitles hold an advertisement at 00:00:00,500 and a credit after the last line.
    bool StrayCues = false;
    std::int64_t FilmMs = 12 * Minute;
};

void PrintTo(const TDamageRow& row, std::ostream* out)
{
    *out << row.Name;
}

class DamagedSubtitles : public testing::TestWithParam<TDamageRow> {};

TEST_P(DamagedSubtitles, EveryStartComesBackToItsTrueTime)
{
    const TDamageRow& row = GetParam();
    const std::vector<TCue> film = MakeDialogue(31, row.FilmMs, 15000);
    std::vector<TDamagedCue> subs = Damage(film, row.Damage);
    std::vector<TCue> input;
    for (const TDamagedCue& sub : subs)
        input.push_back(sub.Cue);
    std::vector<std::size_t> strays;
    if (row.StrayCues) {
        strays.push_back(input.size());
        input.push_back({500, 2500});
        strays.push_back(input.size());
        input.push_back({input[input.size() - 2].End + 30000, input[input.size() - 2].End + 33000});
    }
    const TTrack reference = row.Reference ? TrackOfCues(OtherLanguage(film, 7))
                                           : SpeechLikeTrack(film, row.FilmMs + 20000, 5);
    const TSyncResult result = MatchCues(input, reference);

    EXPECT_GT(result.Confidence, 2.0);
    // A film of minutes tells rates apart to a few parts in 10,000; its starts are what must be right.
    EXPECT_NEAR(result.Rate, row.Damage.Rate, 3e-4);
    std::size_t expectedSplits = row.Damage.Splits.size();
    EXPECT_EQ(result.Segments.size(), expectedSplits + 1);
    std::string found = "rate " + std::to_string(result.Rate) + ", confidence " + std::to_string(result.Confidence);
    for (const TSyncSegment& segment : result.Segments)
        found += "; " + std::to_string(segment.Cues.size()) + " cues at " + std::to_string(segment.OffsetMs) + " ms";
    SCOPED_TRACE(found);
    // A cue next to a split that the result names uncertain may lie on the other side of it (a line of the scene
    // there fits it as well as its own); there are few such, and every other start comes back.
    EXPECT_LE(result.Uncertain.size(), 3 * expectedSplits);
    std::vector<bool> uncertain(input.size(), false);
    for (const TUncertainCue& cue : result.Uncertain)
        uncertain[cue.Cue] = true;
    std::vector<double> errors;
    std::string worst;
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (subs[i].InFilm && !uncertain[i]) {
            errors.push_back(std::abs(MapByPoints(result.Points, double(subs[i].Cue.Start)) - subs[i].TrueStartMs));
            if (errors.back() > *std::max_element(errors.begin(), errors.end()) - 1e-9)
                worst = "worst: the cue at " + std::to_string(subs[i].Cue.Start) + " ms";
        }
    for (const TSyncPointMs& point : result.Points)
        worst += ", " + std::to_string(point.OldMs) + "=" + std::to_string(point.NewMs);
    std::sort(errors.begin(), errors.end());
    const double tolerance = row.Reference ? 60 : 150;
    EXPECT_LT(errors[errors.size() / 2], tolerance / 2);
    EXPECT_LT(errors.back(), tolerance) << "median " << errors[errors.size() / 2] << "; " << worst;
    for (const std::size_t stray : strays)
        EXPECT_NE(std::find(result.Strays.begin(), result.Strays.end(), stray), result.Strays.end()) << stray;
    // The cut scenes' subtitles go to their cut.
    std::vector<std::size_t> cut;
    for (const TSyncSegment& segment : result.Segments)
        cut.insert(cut.end(), segment.CutCues.begin(), segment.CutCues.end());
    // The cut scenes' subtitles go to their cut, but for one at either end that the room beside the cut leaves
    // to the line next to it.
    std::size_t cutScene = 0, toTheCut = 0;
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (!subs[i].InFilm) {
            ++cutScene;
            toTheCut += std::find(cut.begin(), cut.end(), i) != cut.end();
        }
    EXPECT_GE(toTheCut + 2 * row.Damage.Splits.size(), cutScene);
}

const TDamageRow damageRows[] = {
    {"OffsetOnly", {7300, 1, {}}},
    {"TenMinutesEarly", {-10 * Minute, 1, {}}, false, false, 14 * Minute},
    {"TenMinutesLate", {10 * Minute, 1, {}}, false, false, 18 * Minute},
    {"Pal25ToFilm23976", {2500, 24000.0 / 1001 / 25, {}}},
    {"Film23976To25", {-4000, 25 / (24000.0 / 1001), {}}},
    {"Film24To23976", {1200, 24 / (24000.0 / 1001), {}}},
    {"Ntsc2997To25", {0, 25 / (30000.0 / 1001), {}}},
    {"StretchNearOne", {3000, 1.0035, {}}},
    {"CutOfThirtySeconds", {2000, 1, {{5 * Minute, 30000, true}}}},
    {"InsertedSceneOfTenSeconds", {-1500, 1, {{6 * Minute, 10000, false}}}},
    {"AdvertisementBreakOfThreeMinutes", {0, 1, {{4 * Minute, 3 * Minute, false}}}},
    {"CutAndBreakWithRate", {5000, 25 / (24000.0 / 1001), {{3 * Minute, 20000, true}, {8 * Minute, 90000, false}}}},
    {"AdAndCreditAreStrays", {800, 1, {}}, false, true},
    {"ReferenceOffset", {-3500, 1, {}}, true},
    {"ReferenceRate", {700, 24000.0 / 1001 / 25, {}}, true},
    {"ReferenceCutAndBreak", {0, 1, {{2 * Minute, 45000, true}, {7 * Minute, 15000, false}}}, true},
    {"ReferenceStrays", {-900, 1, {}}, true, true},
};

INSTANTIATE_TEST_SUITE_P(SyncMatch, DamagedSubtitles, testing::ValuesIn(damageRows), TCaseName());

// The first line after an inserted scene, at the offset of the lines before it, lands on a line of the scene that
// fits it better than its own speech does (which starts late): a cue scored on its own goes to the wrong side. The
// pause before it, at that offset, lies on the scene's dialogue, and that places it.
TEST(SyncMatch, TheFirstLineAfterAnInsertedSceneKeepsItsSide)
{
    constexpr std::int64_t SceneFrom = 180000, Scene = 60000;
    std::vector<TCue> film;
    for (const TCue& cue : MakeDialogue(21, 172000, 10000))
        film.push_back(cue);
    const std::size_t lastLeft = film.size() - 1;
    // The scene: two-second lines 0.6 s apart, one of them just where the next line would lie without the scene.
    const TCue firstRight{248000, 250400};
    const TCue lookalike{firstRight.Start - Scene, firstRight.End - Scene};
    for (std::int64_t t = SceneFrom + 500; t + 2000 < SceneFrom + Scene; t += 2600)
        film.push_back(std::abs(t - lookalike.Start) < 1300 ? lookalike : TCue{t, t + 2000});
    const std::size_t firstRightIndex = film.size();
    film.push_back(firstRight);
    for (const TCue& cue : MakeDialogue(22, 8 * Minute, 253000))
        film.push_back(cue);
    // Speech from a little after each cue's start to before its end; the first line after the scene starts late.
    TTrack track;
    track.Weights.assign(8 * Minute / TrackBinMs, 0.0f);
    for (std::size_t i = 0; i < film.size(); ++i) {
        const std::int64_t lead = i == firstRightIndex ? 250 : std::int64_t(i % 3) * 40;
        for (std::int64_t t = film[i].Start + lead; t < film[i].End - 300; t += TrackBinMs)
            track.Weights[static_cast<std::size_t>(t / TrackBinMs)] = 1.0f;
    }
    // The subtitles lack the scene.
    std::vector<TCue> input;
    for (std::size_t i = 0; i < film.size(); ++i)
        if (i <= lastLeft)
            input.push_back(film[i]);
        else if (i >= firstRightIndex)
            input.push_back({film[i].Start - Scene, film[i].End - Scene});
    const std::size_t cue = lastLeft + 1;

    const TSyncResult result = MatchCues(input, track);
    ASSERT_EQ(result.Segments.size(), 2u);
    EXPECT_NEAR(MapByPoints(result.Points, double(input[cue].Start)), double(firstRight.Start), 150);
    EXPECT_NEAR(MapByPoints(result.Points, double(input[lastLeft].Start)), double(film[lastLeft].Start), 150);
    EXPECT_EQ(result.Segments[1].Cues.front(), cue);
    EXPECT_TRUE(std::none_of(result.Uncertain.begin(), result.Uncertain.end(),
                             [&](const TUncertainCue& u) { return u.Cue == cue; }));
}

// The same, but the scene holds the first line after it whole: the same speech where the line would lie without the
// scene, and the same silence around it. Nothing tells the two sides apart, and the result says so.
TEST(SyncMatch, ALineThatFitsBothSidesOfASplitIsNamedUncertain)
{
    const TTwoSidedLine film = TwoSidedLine();
    const TSyncResult result = MatchCues(film.Input, TrackOfCues(film.Speech()));
    ASSERT_EQ(result.Segments.size(), 2u);
    const auto named = std::find_if(result.Uncertain.begin(), result.Uncertain.end(),
                                    [&](const TUncertainCue& u) { return u.Cue == film.Line; });
    ASSERT_NE(named, result.Uncertain.end());
    EXPECT_EQ(named->Split, 1u);
    EXPECT_GT(named->Probability, 0.2);
    // Every other line comes back to its time.
    for (std::size_t i = 0; i < film.Input.size(); ++i)
        if (i != film.Line) {
            EXPECT_NEAR(MapByPoints(result.Points, double(film.Input[i].Start)), film.TrueStartMs[i], 150) << i;
        }
}

TEST(SyncMatch, NoSplitsGivesOneStraightLine)
{
    const std::vector<TCue> film = MakeDialogue(3, 10 * Minute);
    std::vector<TCue> input;
    for (const TDamagedCue& sub : Damage(film, {1000, 1, {{5 * Minute, 30000, true}}}))
        input.push_back(sub.Cue);
    TSyncOptions options;
    options.MaxSplits = 0;
    const TSyncResult result = MatchCues(input, SpeechLikeTrack(film, 11 * Minute, 4), options);
    ASSERT_EQ(result.Segments.size(), 1u);
    EXPECT_EQ(result.Points.size(), 2u);
}

TEST(SyncMatch, AnUnrelatedReferenceIsNoReliableMatch)
{
    const std::vector<TCue> input = MakeDialogue(11, 10 * Minute);
    for (const bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "reference subtitle" : "speech");
        const std::vector<TCue> other = MakeDialogue(12, 10 * Minute);
        const TTrack track = reference ? TrackOfCues(other) : SpeechLikeTrack(other, 10 * Minute, 2);
        EXPECT_LT(MatchCues(input, track).Confidence, MinReliableConfidence);
    }
}

TEST(SyncMatch, NothingToMatchHasNoConfidence)
{
    const std::vector<TCue> cues = MakeDialogue(1, 2 * Minute);
    EXPECT_EQ(MatchCues({}, TrackOfCues(cues)).Confidence, 0);
    const TSyncResult silent = MatchCues(cues, TTrack{});
    EXPECT_EQ(silent.Confidence, 0);
    EXPECT_EQ(silent.Strays.size(), cues.size());
}

TEST(SyncMatch, PointsInFramesMoveAlongTheirLines)
{
    TSyncResult result;
    result.Rate = 1.5;
    // A line 1.5 t + 100, then a cut: 2000 and 4000 ms both go to 3100 ms.
    result.Points = {{1000, 1600, false}, {2000, 3100, false}, {4000, 3100, true}, {6000, 6100, false}};
    const std::vector<TFoundPoint> frames = PointsInUnits(result, TFormat::MicroDvd, 24);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].Old, 24);
    EXPECT_EQ(frames[0].New, 38); // 38.4
    EXPECT_EQ(frames[1].Old, 48);
    EXPECT_EQ(frames[2].Old, 96);
    EXPECT_EQ(frames[2].New, frames[1].New);
    const std::vector<TFoundPoint> ms = PointsInUnits(result, TFormat::SubRip, 24);
    EXPECT_EQ(ms[3].Old, 6000);
    EXPECT_EQ(ms[3].New, 6100);
}

TEST(SyncMatch, CandidateRatesHoldEveryStandardPair)
{
    const std::vector<double> rates = CandidateRates();
    for (const double want : {1.0, 25 / (24000.0 / 1001), 24000.0 / 1001 / 25, 24 / 25.0, 1.001, 1 / 1.001, 30 / 24.0,
                              25 / (30000.0 / 1001), 0.995, 1.005})
        EXPECT_TRUE(std::any_of(rates.begin(), rates.end(), [&](double r) { return std::abs(r / want - 1) < 1e-9; }))
            << want;
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
}

} // namespace
