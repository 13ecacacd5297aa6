/*
 * Turns sound samples into a per-frame measure of speech, then scales such measures to 0 to 1.
 * SpeechFeatures filters the samples to a band, takes each frame's level in dB and multiplies how
 * much that level swings by a gate on its height. SpeechTrack then stretches the values between
 * two quantiles of all it is given.
 */
#include "media/SpeechTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "media/AudioDecode.h"

namespace {

constexpr std::size_t FrameSamples = SampleRate / 100;

/// A second-order filter (the audio cookbook's biquad), run in place.
class TBiquad {
public:
    static TBiquad HighPass(double hz) { return Make(hz, true); }
    static TBiquad LowPass(double hz) { return Make(hz, false); }

    // Each output depends on the two inputs and outputs before it, so samples must come in order
    // and each signal needs its own filter.
    float Run(float x) noexcept
    {
        const double y = FB0 * x + FB1 * FX1 + FB2 * FX2 - FA1 * FY1 - FA2 * FY2;
        FX2 = FX1;
        FX1 = x;
        FY2 = FY1;
        FY1 = y;
        return static_cast<float>(y);
    }

private:
    static TBiquad Make(double hz, bool high)
    {
        // Dividing by the square root of 2 sets Q to 0.707, the flattest passband without a peak.
        const double w = 2 * std::numbers::pi * hz / SampleRate, alpha = std::sin(w) / std::numbers::sqrt2;
        const double cosw = std::cos(w), a0 = 1 + alpha;
        TBiquad f;
        f.FB0 = (high ? (1 + cosw) / 2 : (1 - cosw) / 2) / a0;
        f.FB1 = (high ? -(1 + cosw) : 1 - cosw) / a0;
        f.FB2 = f.FB0;
        f.FA1 = -2 * cosw / a0;
        f.FA2 = (1 - alpha) / a0;
        return f;
    }

    double FB0 = 0, FB1 = 0, FB2 = 0, FA1 = 0, FA2 = 0;
    double FX1 = 0, FX2 = 0, FY1 = 0, FY2 = 0;
};

/// The mean of values over a window of 2 * half + 1 frames centred on each, fewer at the ends.
std::vector<double> Centred(const std::vector<double>& values, std::size_t half)
{
    // sums[i] holds the total of the first i values, so a window costs one subtraction whatever
    // its width.
    std::vector<double> sums(values.size() + 1, 0.0), out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        sums[i + 1] = sums[i] + values[i];
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The test keeps the unsigned subtraction from wrapping. With half 2, frame 0 averages
        // frames 0 to 2.
        const std::size_t from = i > half ? i - half : 0, to = std::min(values.size(), i + half + 1);
        out[i] = (sums[to] - sums[from]) / double(to - from);
    }
    return out;
}

// Takes a copy because nth_element reorders it. The index is cut down: 0.9 of 10 values gives 8,
// the ninth smallest.
float Quantile(std::vector<float> values, double q)
{
    if (values.empty())
        return 0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(q * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

std::vector<float> SpeechFeatures(std::span<const float> samples)
{
    // Rounds up: 161 samples make 2 frames.
    const std::size_t frames = (samples.size() + FrameSamples - 1) / FrameSamples;
    if (frames == 0)
        return {};
    // The speech band's energy of each frame, in dB.
    TBiquad high = TBiquad::HighPass(300), low = TBiquad::LowPass(3400);
    std::vector<double> energy(frames, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double y = low.Run(high.Run(samples[i]));
        energy[i / FrameSamples] += y * y;
    }
    // The added 1e-10 keeps silence at -100 dB instead of the logarithm of zero.
    for (double& e : energy)
        e = 10 * std::log10(e / FrameSamples + 1e-10);
    // Syllables: the level's changes between 50 ms and a quarter second, measured over a third of a second.
    const std::vector<double> fast = Centred(energy, 2), slow = Centred(energy, 12);
    std::vector<double> swing(frames);
    for (std::size_t i = 0; i < frames; ++i)
        swing[i] = (fast[i] - slow[i]) * (fast[i] - slow[i]);
    const std::vector<double> modulation = Centred(swing, 16);
    // Only sound well above the quietest frames of the span counts.
    std::vector<float> levels(energy.begin(), energy.end());
    const double floor = Quantile(levels, 0.1);
    const std::vector<double> level = Centred(energy, 10);
    std::vector<float> features(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The gate is 0 up to 6 dB above the floor, 0.5 at 12 and 1 from 18.
        const double gate = std::clamp((level[i] - floor - 6) / 12, 0.0, 1.0);
        // The root turns the mean square back into a swing in dB.
        features[i] = static_cast<float>(std::sqrt(modulation[i]) * gate);
    }
    return features;
}

TTrack SpeechTrack(std::vector<float> features)
{
    // Both quantiles are taken before the move below empties features.
    const float low = Quantile(features, 0.2), high = Quantile(features, 0.9);
    TTrack track;
    track.Weights = std::move(features);
    // The minimum avoids dividing by zero when the values are all equal; they then become 0.
    const float width = std::max(high - low, 1e-6f);
    for (float& w : track.Weights)
        w = std::clamp((w - low) / width, 0.0f, 1.0f);
    return track;
}
