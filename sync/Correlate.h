// The cross-correlation of two tracks at every offset: by FFT (FFTW), and slowly and directly as the tests' oracle.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

/// c[k + a.size() - 1] = sum over i of a[i] * b[i + k], for every k from -(a.size() - 1) to b.size() - 1, terms
/// outside either track being 0: a = {1, 2}, b = {1, 0, 3} -> {2, 1, 6, 3}. Empty when either track is.
std::vector<double> Correlate(std::span<const float> a, std::span<const float> b);

/// Correlate, term by term: the oracle of the tests.
std::vector<double> CorrelateDirect(std::span<const float> a, std::span<const float> b);

/// Correlate for one track b and many tracks a of at most maxA bins: b is transformed once. With may be called from
/// several threads at once.
class TCorrelator {
public:
    TCorrelator(std::span<const float> b, std::size_t maxA);
    ~TCorrelator();
    TCorrelator(const TCorrelator&) = delete;
    TCorrelator& operator=(const TCorrelator&) = delete;

    /// Correlate(a, b); a holds at most maxA bins.
    std::vector<double> With(std::span<const float> a) const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};
