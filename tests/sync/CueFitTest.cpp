#include "sync/CueFit.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sync/SyntheticFilm.h"

namespace {

constexpr std::int64_t Minute = 60 * 1000;

// Learnt from cues at their places, the fit is high there and low a little or far away, and the pauses between the
// cues fit as pauses only where they are: against a correctly timed subtitle and against a poor detector alike.
TEST(CueFit, CuesAndPausesFitWhereTheyAre)
{
    const std::vector<TCue> cues = MakeDialogue(5, 10 * Minute, 5000);
    const std::vector<TCueLine> line{{0, cues.size() - 1, 0}};
    for (const bool reference : {true, false}) {
        SCOPED_TRACE(reference ? "reference subtitle" : "speech");
        const TTrack track = reference ? TrackOfCues(OtherLanguage(cues, 3)) : SpeechLikeTrack(cues, 11 * Minute, 4);
        const TCueFit fit(track, cues, 1, line);
        double own = 0, near = 0, far = 0, gaps = 0, shiftedGaps = 0;
        std::size_t better = 0;
        for (std::size_t i = 1; i < cues.size(); ++i) {
            const auto s = double(cues[i].Start), e = double(cues[i].End);
            own += fit.Cue(s, e);
            near += fit.Cue(s + 700, e + 700);
            far += fit.Cue(s + 60000, e + 60000);
            better += fit.Cue(s, e) > fit.Cue(s + 700, e + 700);
            const double end = EndBefore(cues, i);
            gaps += fit.Gap(end, s);
            shiftedGaps += fit.Gap(end + 60000, s + 60000);
        }
        const double n = double(cues.size() - 1);
        EXPECT_GT(own / n, 20);
        EXPECT_GT(own, near);
        EXPECT_LT(far / n, 0);
        EXPECT_GT(double(better), 0.85 * n);
        EXPECT_GT(gaps / n, 0);
        EXPECT_LT(shiftedGaps / n, 0);
    }
}

// Margins of a known scale b (each right with the chance 1 / (1 + exp(-b m))) give back about b; margins that are all
// large and right give the largest scale allowed.
TEST(CueFit, OddsScaleOfMargins)
{
    std::mt19937 random(8);
    std::uniform_real_distribution<double> size(0, 12), coin(0, 1);
    for (const double b : {0.25, 0.5, 1.0}) {
        std::vector<double> margins;
        for (int i = 0; i < 4000; ++i) {
            const double m = size(random) / b / 4;
            margins.push_back(coin(random) < 1 / (1 + std::exp(-b * m)) ? m : -m);
        }
        EXPECT_NEAR(OddsScaleOf(margins), b, 0.25 * b) << b;
    }
    const std::vector<double> sure(100, 50.0);
    EXPECT_DOUBLE_EQ(OddsScaleOf(sure), 20 / 50.0);
    EXPECT_EQ(OddsScaleOf({}), 1);
}

} // namespace
