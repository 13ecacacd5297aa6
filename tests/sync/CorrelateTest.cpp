/*
 * Compares the fast correlation with the plain direct sum, after a small example with known values
 * has checked both. ExpectSame does the comparison, and RandomTrack fills the inputs from
 * generators with fixed seeds, so a failing case comes back on the next run. The last test shares
 * one correlator between threads and holds each result against a direct sum of its own.
 */
#include "sync/Correlate.h"

#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<float> RandomTrack(std::mt19937& random, std::size_t n)
{
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> track(n);
    for (float& v : track)
        v = value(random);
    return track;
}

void ExpectSame(const std::vector<double>& fast, const std::vector<double>& direct)
{
    ASSERT_EQ(fast.size(), direct.size());
    int shown = 0;
    // The tolerance grows with the length of the result, 5e-9 for four entries, and the loop ends
    // after five mismatches.
    for (std::size_t k = 0; k < fast.size() && shown < 5; ++k)
        if (std::abs(fast[k] - direct[k]) > 1e-9 * double(fast.size()) + 1e-9) {
            ADD_FAILURE() << "offset index " << k << ": " << fast[k] << " instead of " << direct[k];
            ++shown;
        }
}

TEST(Correlate, SmallExample)
{
    // Entry k sums a[i] * b[i + k - 1] where both exist, so k = 2 gives 1 * 0 + 2 * 3 = 6.
    const std::vector<float> a{1, 2}, b{1, 0, 3};
    EXPECT_EQ(CorrelateDirect(a, b), (std::vector<double>{2, 1, 6, 3}));
    ExpectSame(Correlate(a, b), {2, 1, 6, 3});
}

TEST(Correlate, MatchesTheDirectSumAtEveryOffset)
{
    std::mt19937 random(17);
    // Lengths of one, primes (sizes FFTW pads to a size of its own), and a longer a than b.
    const std::pair<std::size_t, std::size_t> sizes[] = {{1, 1},    {1, 9},       {9, 1},      {7, 13},
                                                         {127, 61}, {1000, 4099}, {3001, 2999}};
    for (const auto& [na, nb] : sizes) {
        SCOPED_TRACE(std::to_string(na) + " x " + std::to_string(nb));
        const std::vector<float> a = RandomTrack(random, na), b = RandomTrack(random, nb);
        ExpectSame(Correlate(a, b), CorrelateDirect(a, b));
    }
}

TEST(Correlate, OneReferenceForManyTracksOnSeveralThreads)
{
    std::mt19937 random(5);
    const std::vector<float> b = RandomTrack(random, 5000);
    const TCorrelator correlator(b, 800);
    std::vector<std::vector<float>> tracks;
    for (std::size_t n : {800u, 1u, 399u, 640u})
        tracks.push_back(RandomTrack(random, n));
    // Sized before the threads start, so that each writes an element of its own and none is moved
    // meanwhile.
    std::vector<std::vector<double>> results(tracks.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        threads.emplace_back([&, i] { results[i] = correlator.With(tracks[i]); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        ExpectSame(results[i], CorrelateDirect(tracks[i], b));
    EXPECT_TRUE(Correlate({}, b).empty());
}

} // namespace
