#include "sync/Correlate.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

#include <fftw3.h>

#include "core/Error.h"

namespace {

/// The smallest n >= least whose prime factors are 2, 3 and 5, the sizes FFTW transforms fastest.
std::size_t TransformSize(std::size_t least)
{
    std::size_t best = 1;
    while (best < least)
        best *= 2;
    for (std::size_t p5 = 1; p5 < best; p5 *= 5)
        for (std::size_t p35 = p5; p35 < best; p35 *= 3) {
            std::size_t n = p35;
            while (n < least)
                n *= 2;
            best = std::min(best, n);
        }
    return best;
}

/// FFTW's buffers, freed by its own function.
struct TFftwFree {
    void operator()(void* p) const noexcept { fftw_free(p); }
};
using TReals = std::unique_ptr<double[], TFftwFree>;
using TComplexes = std::unique_ptr<fftw_complex[], TFftwFree>;

TReals Reals(std::size_t n)
{
    auto* p = static_cast<double*>(fftw_malloc(sizeof(double) * n));
    if (!p)
        throw std::bad_alloc();
    return TReals(p);
}

TComplexes Complexes(std::size_t n)
{
    auto* p = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    if (!p)
        throw std::bad_alloc();
    return TComplexes(p);
}

/// The forward and backward plans of one size, made once per process. FFTW's planner is not thread-safe, so plans
/// are made under a lock; running a plan on other buffers of the same alignment (fftw_malloc's) is.
struct TPlans {
    fftw_plan Forward;
    fftw_plan Backward;
};

/// The plans made so far, destroyed at the end of the process.
struct TPlanCache {
    std::map<std::size_t, TPlans> Plans;
    ~TPlanCache()
    {
        for (auto& [size, plans] : Plans) {
            fftw_destroy_plan(plans.Forward);
            fftw_destroy_plan(plans.Backward);
        }
        fftw_cleanup();
    }
};

const TPlans& PlansOf(std::size_t n)
{
    static std::mutex lock;
    static TPlanCache cache;
    std::map<std::size_t, TPlans>& plans = cache.Plans;
    const std::lock_guard<std::mutex> held(lock);
    if (const auto found = plans.find(n); found != plans.end())
        return found->second;
    TReals real = Reals(n);
    TComplexes spectrum = Complexes(n / 2 + 1);
    const int size = static_cast<int>(n);
    // FFTW_ESTIMATE plans without running transforms, in microseconds, and leaves the buffers alone.
    TPlans made{fftw_plan_dft_r2c_1d(size, real.get(), spectrum.get(), FFTW_ESTIMATE),
                fftw_plan_dft_c2r_1d(size, spectrum.get(), real.get(), FFTW_ESTIMATE)};
    if (!made.Forward || !made.Backward)
        throw TError("FFTW could not plan a transform of " + std::to_string(n) + " points");
    return plans.emplace(n, made).first->second;
}

} // namespace

struct TCorrelator::TState {
    std::size_t Size = 0;
    std::size_t BLength = 0;
    std::size_t MaxA = 0;
    TComplexes BSpectrum;
    const TPlans* Plans = nullptr;
};

TCorrelator::TCorrelator(std::span<const float> b, std::size_t maxA) : F(std::make_unique<TState>())
{
    F->BLength = b.size();
    F->MaxA = maxA;
    if (b.empty() || maxA == 0)
        return;
    // No wrap-around: every offset from -(maxA - 1) to b.size() - 1 has a place of its own.
    F->Size = TransformSize(maxA + b.size() - 1);
    F->Plans = &PlansOf(F->Size);
    TReals padded = Reals(F->Size);
    std::fill(padded.get(), padded.get() + F->Size, 0.0);
    std::copy(b.begin(), b.end(), padded.get());
    F->BSpectrum = Complexes(F->Size / 2 + 1);
    fftw_execute_dft_r2c(F->Plans->Forward, padded.get(), F->BSpectrum.get());
}

TCorrelator::~TCorrelator() = default;

std::vector<double> TCorrelator::With(std::span<const float> a) const
{
    if (a.size() > F->MaxA)
        throw std::logic_error("TCorrelator::With: a track longer than the correlator was made for");
    if (a.empty() || F->BLength == 0)
        return {};
    const std::size_t n = F->Size;
    TReals work = Reals(n);
    std::fill(work.get(), work.get() + n, 0.0);
    std::copy(a.begin(), a.end(), work.get());
    TComplexes spectrum = Complexes(n / 2 + 1);
    fftw_execute_dft_r2c(F->Plans->Forward, work.get(), spectrum.get());
    // conj(A) * B transforms back to the correlation, offset k at index k mod n.
    for (std::size_t i = 0; i < n / 2 + 1; ++i) {
        const std::complex<double> x(spectrum[i][0], -spectrum[i][1]);
        const std::complex<double> y(F->BSpectrum[i][0], F->BSpectrum[i][1]);
        const std::complex<double> z = x * y;
        spectrum[i][0] = z.real();
        spectrum[i][1] = z.imag();
    }
    fftw_execute_dft_c2r(F->Plans->Backward, spectrum.get(), work.get());
    const double scale = 1.0 / static_cast<double>(n);
    std::vector<double> c(a.size() + F->BLength - 1);
    for (std::size_t j = 0; j < c.size(); ++j) {
        // Offset k = j - (a.size() - 1); a negative one sits at n + k.
        const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(a.size() - 1);
        const std::size_t at = k < 0 ? n - static_cast<std::size_t>(-k) : static_cast<std::size_t>(k);
        c[j] = work[at] * scale;
    }
    return c;
}

std::vector<double> Correlate(std::span<const float> a, std::span<const float> b)
{
    return TCorrelator(b, a.size()).With(a);
}

std::vector<double> CorrelateDirect(std::span<const float> a, std::span<const float> b)
{
    if (a.empty() || b.empty())
        return {};
    std::vector<double> c(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            // b[j] meets a[i] at offset k = j - i.
            c[j - i + a.size() - 1] += double(a[i]) * double(b[j]);
    return c;
}
