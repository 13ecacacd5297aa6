// Makes the reference tables of the retiming arithmetic and of the number text form with the x87's own
// 80-bit long double, so that every other platform can be checked against what that hardware computes.
//
//   kalvero-make-reference-tables FOLDER    writes FOLDER/retime.txt, FOLDER/points.txt and FOLDER/number-text.txt
//
// It works from the rule alone and shares no code with the program: the quotient, the product and the sum
// are native long double operations, the two faults are the processor's own exception flags, and the first
// rounding of the number text form is the C library's exact formatting of a long double. Every group has a
// seed of its own, so the same build writes the same tables; tests/reference/remake packs them.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

static_assert(LDBL_MANT_DIG == 64, "the reference tables need the 80-bit extended format");

namespace {

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint64_t;
using TInt128 = __int128;
using TUInt128 = unsigned __int128;

constexpr int32_t minInt = INT32_MIN;
constexpr int32_t maxInt = INT32_MAX;

int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// One input of the rule: m, M, F, L and the value v.
struct TInputs {
    int32_t Min, Max, First, Last, Value;
};

// The offset D, width W and span S of the rule, and the first value F.
struct TSteps {
    int32_t Offset, Width, Span, First;
};

TInputs FromSteps(TSteps steps, int32_t min)
{
    return {min, Wrap(int64_t(min) + steps.Width), steps.First, Wrap(int64_t(steps.First) + steps.Span),
            Wrap(int64_t(min) + steps.Offset)};
}

TSteps ToSteps(TInputs in)
{
    return {Wrap(int64_t(in.Value) - in.Min), Wrap(int64_t(in.Max) - in.Min), Wrap(int64_t(in.Last) - in.First),
            in.First};
}

enum class TFault { None, Invalid, ZeroDivide };

struct TNative {
    TFault Fault = TFault::None;
    double Mapped = 0;
    int64_t New = 0;
};

// The rule on the x87, the exception flags telling the faults.
TNative Native(TSteps steps)
{
    TNative r;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double quotient = static_cast<long double>(steps.Offset) / static_cast<long double>(steps.Width);
    if (std::fetestexcept(FE_INVALID)) {
        r.Fault = TFault::Invalid;
        return r;
    }
    if (std::fetestexcept(FE_DIVBYZERO)) {
        r.Fault = TFault::ZeroDivide;
        return r;
    }
    volatile double stored = static_cast<double>(quotient);
    volatile long double product = static_cast<long double>(steps.Span) * static_cast<long double>(stored);
    volatile long double sum = product + static_cast<long double>(steps.First);
    volatile double mapped = static_cast<double>(sum);
    r.Mapped = mapped;
    r.New = std::llrint(r.Mapped);
    if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) {
        std::fprintf(stderr, "unexpected fault for %d / %d\n", steps.Offset, steps.Width);
        std::exit(1);
    }
    return r;
}

// The quotient and the sum alone, for searching; the width is not 0.
long double NativeQuotient(TSteps s)
{
    return static_cast<long double>(s.Offset) / static_cast<long double>(s.Width);
}

long double NativeSum(TSteps s)
{
    double stored = static_cast<double>(NativeQuotient(s));
    return static_cast<long double>(s.Span) * static_cast<long double>(stored) + static_cast<long double>(s.First);
}

// The low bits of the 64-bit significand of an x87 value.
unsigned LowBits(long double x, int count)
{
    uint64_t significand = 0;
    std::memcpy(&significand, &x, sizeof significand);
    return static_cast<unsigned>(significand & ((uint64_t(1) << count) - 1));
}

// 0x400 in the eleven bits that a double drops: the 64-bit value lies exactly between two doubles.
constexpr unsigned doubleMidpoint = 0x400;

class TRandom {
public:
    explicit TRandom(uint64_t seed) : FEngine(seed) {}

    uint64_t Bits() { return FEngine(); }
    int32_t Any() { return static_cast<int32_t>(FEngine()); }
    bool Coin() { return (FEngine() & 1) != 0; }
    // 0 .. count - 1.
    int64_t Below(int64_t count) { return static_cast<int64_t>(FEngine() % static_cast<uint64_t>(count)); }
    int64_t Between(int64_t low, int64_t high) { return low + Below(high - low + 1); }

    // A magnitude of lowBits .. highBits bits, each bit length alike, with a random sign when asked.
    int32_t Spread(bool anySign, int lowBits = 1, int highBits = 31)
    {
        int bits = static_cast<int>(Between(lowBits, highBits));
        int64_t value = static_cast<int64_t>((FEngine() & ((uint64_t(1) << bits) - 1)) | (uint64_t(1) << (bits - 1)));
        return static_cast<int32_t>(anySign && Coin() ? -value : value);
    }

private:
    std::mt19937_64 FEngine;
};

struct TGroup {
    std::string Name;
    std::vector<std::string> Rows;
};

// The mapped double's bits in hexadecimal and the new value, as a row ends.
std::string MappedText(double mapped, int64_t newValue)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &mapped, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, "%016" PRIx64 " %" PRId64, bits, newValue);
    return text;
}

// The result of the rule as a row ends: the mapped value and the new value, or the fault.
std::string ResultText(TInputs in)
{
    TNative r = Native(ToSteps(in));
    if (r.Fault == TFault::Invalid)
        return "invalid";
    if (r.Fault == TFault::ZeroDivide)
        return "zero-divide";
    return MappedText(r.Mapped, r.New);
}

std::string RetimeRow(TInputs in)
{
    char text[80];
    std::snprintf(text, sizeof text, "%d %d %d %d %d ", in.Min, in.Max, in.First, in.Last, in.Value);
    return text + ResultText(in);
}

// Rows in runs that share m, M, F and L, as the values of one file do: setup() gives the run's width, span
// and first value, offsets() the offsets D of its values; every run gets an m of its own.
TGroup Runs(const char* name, int count, TRandom& random, const std::function<TSteps()>& setup,
            const std::function<std::vector<int32_t>(TSteps)>& offsets)
{
    TGroup group{name, {}};
    while (static_cast<int>(group.Rows.size()) < count) {
        TSteps steps = setup();
        int32_t min = random.Any();
        for (int32_t offset : offsets(steps)) {
            if (static_cast<int>(group.Rows.size()) == count)
                break;
            steps.Offset = offset;
            group.Rows.push_back(RetimeRow(FromSteps(steps, min)));
        }
    }
    return group;
}

TGroup WorkedExamples()
{
    const TInputs rows[] = {
        {100, 300, 1000, 2000, 150},
        {100, 300, 1000, 2000, 350},
        {0, 4, 10, 12, 1},
        {0, 4, 10, 12, 3},
        {0, 4, -10, -12, 1},
        {0, 4, -10, -12, 3},
        {0, 6, 10, -35, 1},
        {100, 300, 2000, 1000, 150},
        {18000, 7384000, 20000, 7680000, 60000},
        {18000, 7384000, 20000, 7680000, 3600000},
        {18000, 7384000, 20000, 7680000, 7386500},
        {100, 300, minInt, maxInt, 300},
        {100, 300, minInt, maxInt, 200},
        {-2000000000, 2000000000, 0, 100, 0},
        // Whole lists: one MicroDVD start, a SubRip counter line before the one timing line, no timing line at
        // all, and the smallest start alone.
        {5, 5, 0, 10, 5},
        {5000, 5000, 0, 10, 0},
        {5000, 5000, 0, 10, 5000},
        {maxInt, -maxInt, 0, 10, 0},
        {maxInt, -maxInt, 0, 10, 1000},
        {minInt, -maxInt, 0, 10, minInt},
        {minInt, -maxInt, 0, 10, 0},
    };
    TGroup group{"worked-examples", {}};
    for (TInputs in : rows)
        group.Rows.push_back(RetimeRow(in));
    return group;
}

// Every combination of the 32-bit limits, their neighbours, 0 and +-1 over all five inputs.
TGroup Extremes()
{
    const int32_t values[] = {minInt, minInt + 1, -(1 << 30), -1, 0, 1, maxInt - 1, maxInt};
    TGroup group{"extremes", {}};
    for (int32_t min : values)
        for (int32_t max : values)
            for (int32_t first : values)
                for (int32_t last : values)
                    for (int32_t value : values)
                        group.Rows.push_back(RetimeRow({min, max, first, last, value}));
    return group;
}

// A zero width: the common start itself gives 0 / 0, any other value a nonzero offset over 0.
TGroup Faults()
{
    TRandom random(1);
    return Runs(
        "faults", 2000, random,
        [&] {
            return TSteps{0, 0, random.Spread(true), random.Spread(true)};
        },
        [&](TSteps) { return std::vector<int32_t>{0, random.Spread(true), 0, random.Any(), 1, -1, minInt, maxInt}; });
}

// s^-1 modulo w (w > 1), or 0 when they share a factor.
int64_t InverseModulo(int64_t s, int64_t w)
{
    int64_t r0 = w, r1 = ((s % w) + w) % w, t0 = 0, t1 = 1;
    while (r1 != 0) {
        int64_t q = r0 / r1;
        int64_t r2 = r0 - q * r1, t2 = t0 - q * t1;
        r0 = r1, r1 = r2, t0 = t1, t1 = t2;
    }
    return r0 == 1 ? ((t0 % w) + w) % w : 0;
}

// Whether the exact S * D / W + F lies within four units in the last place of a double from a half integer,
// where doubles still have halves.
bool NearTie(TSteps s)
{
    TInt128 w = s.Width, n = TInt128(s.Span) * s.Offset + TInt128(s.First) * s.Width;
    if (w < 0)
        w = -w, n = -n;
    // The distance from the nearest half integer is min(r, 2w - r) / 2w.
    TInt128 r = ((2 * n - w) % (2 * w) + 2 * w) % (2 * w);
    long double distance = static_cast<long double>(r < 2 * w - r ? r : 2 * w - r) / static_cast<long double>(2 * w);
    long double exact = std::fabs(static_cast<long double>(n) / static_cast<long double>(w));
    if (exact >= 0x1p52L || exact < 0.5L)
        return false;
    return distance <= 4 * std::ldexp(1.0L, std::ilogb(exact) - 52);
}

// Offsets with S * D within a few units of W / 2 modulo W, so that S * D / W is nearly or exactly x.5.
TGroup NearTies()
{
    TRandom random(2);
    return Runs(
        "near-ties", 40000, random,
        [&] {
            for (;;) {
                TSteps s{0, random.Spread(true, 8), random.Spread(true),
                         random.Coin() ? random.Spread(true) : static_cast<int32_t>(random.Between(-1000, 1000))};
                if (InverseModulo(s.Span, s.Width < 0 ? -int64_t(s.Width) : s.Width) != 0)
                    return s;
            }
        },
        [&](TSteps s) {
            int64_t w = s.Width < 0 ? -int64_t(s.Width) : s.Width;
            int64_t inverse = InverseModulo(s.Span, w);
            std::vector<int32_t> offsets;
            for (int64_t r = w / 2 - 2; r <= w / 2 + 2; ++r) {
                // A few widths further on gives the same fraction, also outside the range of starts.
                for (int64_t k : {int64_t(0), int64_t(-1), random.Between(1, 3)}) {
                    int64_t offset = ((r % w + w) % w) * inverse % w + k * w;
                    if (offset < minInt || offset > maxInt)
                        continue;
                    s.Offset = static_cast<int32_t>(offset);
                    if (NearTie(s))
                        offsets.push_back(s.Offset);
                }
            }
            return offsets;
        });
}

// Offsets found by trying random ones until wanted(offset, found so far) holds for eight of them; a run whose
// width or span makes them too rare gives up with fewer.
std::vector<int32_t> Search(TRandom& random, const std::function<bool(int32_t, int)>& wanted)
{
    std::vector<int32_t> offsets;
    for (int tries = 0; offsets.size() < 8 && tries < 100000; ++tries) {
        int32_t offset = random.Coin() ? random.Any() : random.Spread(true);
        if (wanted(offset, static_cast<int>(offsets.size())))
            offsets.push_back(offset);
    }
    return offsets;
}

// The low eleven bits that the n-th of eight found values should have: half of them exactly on the middle
// between two doubles, a quarter one unit on either side.
unsigned MidpointBits(int n)
{
    return n % 4 == 0 ? doubleMidpoint - 1 : n % 4 == 1 ? doubleMidpoint + 1 : doubleMidpoint;
}

// Quotients whose 64-bit value lies on, or one unit beside, the middle between two doubles.
TGroup QuotientMidpoints()
{
    TRandom random(3);
    return Runs(
        "quotient-midpoints", 20000, random,
        [&] {
            // An odd part of the width below 2^12 repeats too few patterns of bits to reach every midpoint.
            for (;;) {
                int32_t width = random.Spread(true, 12);
                uint32_t magnitude = width < 0 ? 0 - static_cast<uint32_t>(width) : static_cast<uint32_t>(width);
                if ((magnitude >> std::countr_zero(magnitude)) >= (1 << 12))
                    return TSteps{0, width, random.Spread(true), random.Spread(true)};
            }
        },
        [&](TSteps s) {
            return Search(random, [&](int32_t offset, int n) {
                s.Offset = offset;
                return LowBits(NativeQuotient(s), 11) == MidpointBits(n);
            });
        });
}

// Sums whose 64-bit value lies on, or one unit beside, the middle between two doubles; a quarter of the runs
// with a width that is a power of two, so that the quotient is exact and only the product and sum are rounded.
TGroup SumMidpoints()
{
    TRandom random(4);
    int runs = 0;
    return Runs(
        "sum-midpoints", 20000, random,
        [&] {
            int32_t width = runs++ % 4 == 0
                                ? static_cast<int32_t>((random.Coin() ? -1 : 1) * (int64_t(1) << random.Below(31)))
                                : random.Spread(true);
            return TSteps{0, width, random.Spread(true), random.Spread(true)};
        },
        [&](TSteps s) {
            return Search(random, [&](int32_t offset, int n) {
                s.Offset = offset;
                long double sum = NativeSum(s);
                return sum != 0 && LowBits(sum, 11) == MidpointBits(n);
            });
        });
}

int BitLength(TUInt128 x)
{
    int n = 0;
    while (x != 0)
        ++n, x >>= 1;
    return n;
}

// Quotients whose first 65 bits end on a 1, followed by at least 26 0 bits and then a nonzero remainder: the
// exact value lies just above the middle between two 64-bit values, and only the remainder tells that it must
// be rounded up. The shifts are spread evenly, so that the quotients run from 2 down to 2^-12. In a quarter of
// the rows the 64-bit value below is odd, in a quarter even; in half of them it is even and lies itself on
// the middle between two doubles whose lower one is even, so that rounding down at 64 bits would round the
// double down too, where the true quotient rounds up. Eight rows at a time share m, F and L.
TGroup RemainderDecides()
{
    TRandom random(5);
    TGroup group{"remainder-decides", {}};
    int32_t min = 0, first = 0, last = 0;
    while (group.Rows.size() < 20000) {
        if (group.Rows.size() % 8 == 0)
            min = random.Any(), first = random.Spread(true), last = random.Spread(true);
        const int kind = static_cast<int>(group.Rows.size() % 4);
        // The last 13 bits of Q: the half bit 1, then the 64-bit value's last bits (0x400 for the midpoint).
        const uint64_t pattern = kind >= 2 ? 0x801 : (random.Bits() & 0x1FFC) | (kind == 0 ? 3 : 1);
        const uint64_t remainder = random.Coin() ? 1 : 3;
        // Q * w = D * 2^shift - remainder, so Q = -remainder / w modulo 2^13: the width's last 13 bits set them.
        uint64_t inverse = pattern;
        for (int k = 0; k < 4; ++k)
            inverse = inverse * (2 - pattern * inverse) & 0x1FFF;
        const uint64_t lowBits = (0x2000 - remainder * inverse % 0x2000) % 0x2000;
        const int shift = static_cast<int>(random.Between(64, 76));
        for (;;) {
            uint64_t w = static_cast<uint64_t>(random.Spread(false, 29)) >> 13 << 13 | lowBits;
            if (w > uint64_t(maxInt))
                continue;
            // D * 2^shift = Q * w + remainder with Q of 65 bits: D lies in [w * 2^(64 - shift), w * 2^(65 - shift)).
            uint64_t low = shift == 64 ? w : (w + (uint64_t(1) << (shift - 64)) - 1) >> (shift - 64);
            uint64_t high = shift == 64 ? std::min<uint64_t>(2 * w - 1, maxInt) : ((w << 1) - 1) >> (shift - 64);
            // D = remainder * 2^-shift modulo w, the only candidate below w, or one more w above it.
            uint64_t half = (w + 1) / 2, offset = remainder;
            for (int k = shift; k != 0; k >>= 1, half = half * half % w)
                if (k & 1)
                    offset = offset * half % w;
            if (offset < low)
                offset += w;
            if (offset < low || offset > high)
                continue;
            TUInt128 scaled = TUInt128(offset) << shift;
            TUInt128 q = scaled / w;
            if (scaled % w != remainder || BitLength(q) != 65 || (q & 0x1FFF) != pattern) {
                std::fprintf(stderr, "remainder-decides: a bad construction for w %" PRIu64 "\n", w);
                std::exit(1);
            }
            int32_t width = static_cast<int32_t>(random.Coin() ? -int64_t(w) : int64_t(w));
            int32_t dividend = static_cast<int32_t>(random.Coin() ? -int64_t(offset) : int64_t(offset));
            group.Rows.push_back(RetimeRow(FromSteps({dividend, width, Wrap(int64_t(last) - first), first}, min)));
            break;
        }
    }
    return group;
}

// Values far outside the range of starts over a small width: new values beyond 32 bits, up to 2^62.
TGroup Beyond32Bits()
{
    TRandom random(6);
    return Runs(
        "beyond-32-bits", 15000, random,
        [&] {
            return TSteps{0, random.Spread(true, 1, 12), random.Spread(true, 12), random.Any()};
        },
        [&](TSteps s) {
            std::vector<int32_t> offsets;
            while (offsets.size() < 10) {
                s.Offset = random.Coin() ? random.Any() : random.Spread(true, 20);
                int64_t value = Native(s).New;
                if (value > maxInt || value < minInt)
                    offsets.push_back(s.Offset);
            }
            return offsets;
        });
}

int64_t Gcd(int64_t a, int64_t b)
{
    while (b != 0)
        a %= b, std::swap(a, b);
    return a < 0 ? -a : a;
}

// W = g * w with w not a power of two and S = w * t, so that S * D / W = t * j is an integer for D = g * j
// while D / W = j / w is no double; j is chosen so that the exact result t * j + F is a power of two, and
// the rounding of the product or of the sum then carries into it.
TGroup PowerOfTwoCarries()
{
    TRandom random(7);
    int64_t g = 1, w = 3, t = 1;
    return Runs(
        "power-of-two-carries", 15000, random,
        [&] {
            for (;;) {
                w = random.Between(3, 1 << 16), g = random.Between(1, 1 << 12), t = random.Coin() ? 1 : -1;
                if ((w & (w - 1)) == 0 || w * g > maxInt)
                    continue;
                if (random.Coin())
                    t *= random.Between(1, 64);
                if (w * t < minInt || w * t > maxInt)
                    continue;
                return TSteps{0, static_cast<int32_t>(random.Coin() ? -w * g : w * g), static_cast<int32_t>(w * t),
                              random.Coin() ? random.Spread(true) : static_cast<int32_t>(random.Between(-100, 100))};
            }
        },
        [&](TSteps s) {
            std::vector<int32_t> offsets;
            for (int k = 0; k <= 31; ++k) {
                for (int64_t target : {int64_t(1) << k, -(int64_t(1) << k)}) {
                    // t * j + F = target, with D = g * j given the width's sign: D / W = j / w.
                    int64_t rest = target - s.First;
                    if (rest % t != 0)
                        continue;
                    int64_t j = rest / t;
                    int64_t reduced = w / Gcd(j, w);
                    if ((reduced & (reduced - 1)) == 0)
                        continue;
                    int64_t offset = g * j * (s.Width < 0 ? -1 : 1);
                    if (offset < minInt || offset > maxInt)
                        continue;
                    offsets.push_back(static_cast<int32_t>(offset));
                }
            }
            return offsets;
        });
}

// Random inputs: some wholly random, the rest in runs of random magnitudes, of the frame and millisecond
// ranges of real files, and of small values.
TGroup RandomInputs()
{
    TRandom random(8);
    TGroup group{"random", {}};
    for (int i = 0; i < 3000; ++i)
        group.Rows.push_back(RetimeRow({random.Any(), random.Any(), random.Any(), random.Any(), random.Any()}));
    int runs = 0;
    TGroup others = Runs(
        "random", 9000, random,
        [&] {
            switch (runs++ % 3) {
            case 0:
                return TSteps{0, random.Spread(true), random.Spread(true), random.Spread(true)};
            case 1:
                return TSteps{0, 1 + static_cast<int32_t>(random.Below(9000000)),
                              static_cast<int32_t>(random.Below(9000000)), static_cast<int32_t>(random.Below(400000))};
            default:
                return TSteps{0, static_cast<int32_t>(random.Between(-20, 20)),
                              static_cast<int32_t>(random.Between(-20, 20)),
                              static_cast<int32_t>(random.Between(-20, 20))};
            }
        },
        [&](TSteps s) {
            std::vector<int32_t> offsets;
            for (int k = 0; k < 10; ++k) {
                offsets.push_back(s.Width > 20 || s.Width < -20 ? random.Spread(true)
                                                                : static_cast<int32_t>(random.Between(-40, 40)));
            }
            return offsets;
        });
    group.Rows.insert(group.Rows.end(), others.Rows.begin(), others.Rows.end());
    return group;
}

// Sync points, OLD -> NEW, sorted by OLD. One point shifts every value by NEW - OLD in 64 bits. With more, a value
// goes by the rule of its pair: m, M, F and L are the OLD and NEW of the last point at or below it and of the next,
// the first pair taking the values below the first point and the last pair those above the last.
struct TPoint {
    int32_t Old, New;
};

std::vector<TPoint> SortedByOld(std::vector<TPoint> points)
{
    std::stable_sort(points.begin(), points.end(), [](TPoint a, TPoint b) { return a.Old < b.Old; });
    return points;
}

// The index of the pair that takes the value, found by walking up from the first.
size_t PairOf(const std::vector<TPoint>& sorted, int32_t value)
{
    size_t pair = 0;
    while (pair + 2 < sorted.size() && sorted[pair + 1].Old <= value)
        ++pair;
    return pair;
}

TInputs PairInputs(const std::vector<TPoint>& sorted, size_t pair, int32_t value)
{
    return {sorted[pair].Old, sorted[pair + 1].Old, sorted[pair].New, sorted[pair + 1].New, value};
}

// A row: the number of points, each point's OLD and NEW in the order given, the value, and the result.
std::string PointsRow(const std::vector<TPoint>& points, int32_t value)
{
    std::string row = std::to_string(points.size());
    char field[32];
    for (TPoint p : points) {
        std::snprintf(field, sizeof field, " %d %d", p.Old, p.New);
        row += field;
    }
    std::snprintf(field, sizeof field, " %d ", value);
    row += field;
    const std::vector<TPoint> sorted = SortedByOld(points);
    if (sorted.size() == 1) {
        const int64_t shifted = int64_t(value) + sorted[0].New - sorted[0].Old;
        return row + MappedText(static_cast<double>(shifted), shifted);
    }
    return row + ResultText(PairInputs(sorted, PairOf(sorted, value), value));
}

// count points of distinct OLD, sorted, spread as kind says: 0 a film's milliseconds with a change of rate, a cut or
// a pair that runs backwards now and then; 1 any 32 bits; 2 magnitudes of every bit length; 3 small values, where
// exact ties are common; 4 a gap between two points of more than 2^31, across which the width wraps around.
std::vector<TPoint> MakePoints(TRandom& random, int count, int kind)
{
    for (;;) {
        std::vector<TPoint> points;
        if (kind == 0) {
            const double rates[] = {1, 25 / (24000 / 1001.0), (24000 / 1001.0) / 25, 1.0427, 0.959};
            const double rate = rates[random.Below(5)] * (1 + static_cast<double>(random.Between(-500, 500)) * 1e-6);
            int64_t old = random.Between(0, 60000);
            const int64_t shift = random.Between(-60000, 60000);
            for (int i = 0; i < count; ++i) {
                int64_t next = static_cast<int64_t>(std::llround(static_cast<double>(old) * rate)) + shift;
                if (i > 0 && random.Below(4) == 0)
                    next = points.back().New;
                if (i > 0 && random.Below(8) == 0)
                    next = points.back().New - random.Between(1, 30000);
                points.push_back({static_cast<int32_t>(old), static_cast<int32_t>(next)});
                old += random.Between(1000, 360000000 / count);
            }
        } else {
            for (int i = 0; i < count; ++i) {
                switch (kind) {
                case 1:
                    points.push_back({random.Any(), random.Any()});
                    break;
                case 2:
                    points.push_back({random.Spread(true), random.Spread(true)});
                    break;
                case 3:
                    points.push_back({static_cast<int32_t>(random.Between(-30, 30)),
                                      static_cast<int32_t>(random.Between(-30, 30))});
                    break;
                default:
                    points.push_back({i == 0   ? static_cast<int32_t>(random.Between(minInt, -(int64_t(1) << 30)))
                                      : i == 1 ? static_cast<int32_t>(random.Between(int64_t(1) << 30, maxInt))
                                               : random.Spread(true),
                                      random.Coin() ? random.Any() : random.Spread(true)});
                }
            }
            points = SortedByOld(points);
        }
        bool distinct = true;
        for (size_t i = 1; i < points.size(); ++i)
            distinct = distinct && points[i - 1].Old != points[i].Old;
        if (distinct)
            return points;
    }
}

// Values of the pair whose rule is within a few units of 1 / width of a tie, found as in NearTies: inside the pair,
// and one width below or above it where that is still the pair's.
std::vector<int32_t> NearTieValues(TRandom& random, const std::vector<TPoint>& sorted, size_t pair)
{
    std::vector<int32_t> values;
    const TSteps steps = ToSteps(PairInputs(sorted, pair, sorted[pair].Old));
    const int64_t w = steps.Width < 0 ? -int64_t(steps.Width) : steps.Width;
    if (w < 2)
        return values;
    const int64_t inverse = InverseModulo(steps.Span, w);
    if (inverse == 0)
        return values;
    for (int64_t r = w / 2 - 2; r <= w / 2 + 2; ++r) {
        for (int64_t k : {int64_t(0), int64_t(-1), int64_t(1)}) {
            if (random.Coin())
                continue;
            const int64_t offset = ((r % w + w) % w) * inverse % w + k * w;
            const int32_t value = Wrap(int64_t(sorted[pair].Old) + offset);
            if (PairOf(sorted, value) == pair)
                values.push_back(value);
        }
    }
    return values;
}

// The values of one run over its points: every point and its neighbours, near ties and random values in every pair,
// values below the first point and above the last, and the limits of 32 bits.
std::vector<int32_t> RunValues(TRandom& random, const std::vector<TPoint>& sorted)
{
    std::vector<int32_t> values{minInt, maxInt};
    for (TPoint p : sorted)
        for (int64_t d : {-1, 0, 1})
            if (int64_t(p.Old) + d >= minInt && int64_t(p.Old) + d <= maxInt)
                values.push_back(static_cast<int32_t>(p.Old + d));
    for (size_t pair = 0; pair + 1 < sorted.size(); ++pair) {
        const std::vector<int32_t> ties = NearTieValues(random, sorted, pair);
        values.insert(values.end(), ties.begin(), ties.end());
        for (int i = 0; i < 3; ++i)
            values.push_back(static_cast<int32_t>(random.Between(sorted[pair].Old, sorted[pair + 1].Old)));
    }
    values.push_back(static_cast<int32_t>(random.Between(minInt, sorted.front().Old)));
    values.push_back(static_cast<int32_t>(random.Between(sorted.back().Old, maxInt)));
    // In file order the values mostly rise, but not always: a few run back.
    std::sort(values.begin(), values.end());
    for (int i = 0; i < 4; ++i)
        std::swap(values[random.Below(values.size())], values[random.Below(values.size())]);
    return values;
}

// Runs of count points each, kind by kind in turn.
TGroup PointRuns(const char* name, int count, int rows, uint64_t seed)
{
    TRandom random(seed);
    TGroup group{name, {}};
    for (int run = 0; static_cast<int>(group.Rows.size()) < rows; ++run) {
        const std::vector<TPoint> points = MakePoints(random, count, run % 5);
        for (int32_t value : RunValues(random, points)) {
            if (static_cast<int>(group.Rows.size()) == rows)
                break;
            group.Rows.push_back(PointsRow(points, value));
        }
    }
    return group;
}

TGroup OnePoint()
{
    TRandom random(13);
    TGroup group{"one-point", {}};
    const int32_t limits[] = {minInt, minInt + 1, -1, 0, 1, maxInt - 1, maxInt};
    for (int32_t old : limits)
        for (int32_t next : limits)
            for (int32_t value : limits)
                group.Rows.push_back(PointsRow({{old, next}}, value));
    while (group.Rows.size() < 3000) {
        const std::vector<TPoint> point = MakePoints(random, 1, static_cast<int>(group.Rows.size() % 4));
        for (int32_t value : RunValues(random, point))
            group.Rows.push_back(PointsRow(point, value));
    }
    return group;
}

TGroup ThreePoints()
{
    return PointRuns("three-points", 3, 10000, 14);
}
TGroup FourPoints()
{
    return PointRuns("four-points", 4, 10000, 15);
}
TGroup SixPoints()
{
    return PointRuns("six-points", 6, 10000, 16);
}

// Values only below the first point and above the last, near and far, for two to six points.
TGroup OutsideThePoints()
{
    TRandom random(17);
    TGroup group{"outside-the-points", {}};
    for (int run = 0; group.Rows.size() < 4000; ++run) {
        const std::vector<TPoint> points = MakePoints(random, 2 + run % 5, run % 5);
        const int32_t low = points.front().Old, high = points.back().Old;
        std::vector<int32_t> values;
        for (int i = 0; i < 4; ++i) {
            if (low > minInt)
                values.push_back(static_cast<int32_t>(random.Between(std::max<int64_t>(minInt, int64_t(low) - 100),
                                                                     low - 1)));
            if (low > minInt)
                values.push_back(static_cast<int32_t>(random.Between(minInt, low - 1)));
            if (high < maxInt)
                values.push_back(static_cast<int32_t>(random.Between(high + 1,
                                                                     std::min<int64_t>(maxInt, int64_t(high) + 100))));
            if (high < maxInt)
                values.push_back(static_cast<int32_t>(random.Between(high + 1, maxInt)));
        }
        for (int32_t value : values)
            group.Rows.push_back(PointsRow(points, value));
    }
    return group;
}

// Two points given as the anchors are, first-at and first then last-at and last, in either order: half the runs
// with the first anchor above the last, a few with both at one value (a zero width), and the anchors of --fps FROM:TO
// (0 -> 0 and D -> N of the factor N / D) for the standard rates in both directions of both formats.
TGroup AnchorsAsPoints()
{
    TRandom random(18);
    TGroup group{"anchors-as-points", {}};
    const int32_t rates[][2] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    for (int run = 0; group.Rows.size() < 8000; ++run) {
        std::vector<TPoint> anchors;
        if (run % 8 == 7) {
            // FROM / TO = a d / (b c), in lowest terms: SubRip times take N / D = FROM / TO, MicroDVD frames TO / FROM.
            const auto* from = rates[random.Below(8)];
            const auto* to = rates[random.Below(8)];
            int64_t num = int64_t(from[0]) * to[1], den = int64_t(from[1]) * to[0];
            const int64_t divisor = Gcd(num, den);
            num /= divisor, den /= divisor;
            if (random.Coin())
                std::swap(num, den);
            anchors = {{0, 0}, {static_cast<int32_t>(den), static_cast<int32_t>(num)}};
        } else {
            anchors = MakePoints(random, 2, run % 5);
            if (run % 16 == 3)
                anchors[1].Old = anchors[0].Old;
            if (random.Coin())
                std::swap(anchors[0], anchors[1]);
        }
        const std::vector<TPoint> sorted = SortedByOld(anchors);
        std::vector<int32_t> values = RunValues(random, sorted);
        if (run % 8 == 7) {
            for (int i = 0; i < 6; ++i)
                values.push_back(static_cast<int32_t>(random.Between(0, 360000000)));
        }
        for (int32_t value : values)
            group.Rows.push_back(PointsRow(anchors, value));
    }
    return group;
}

// The number text form: plain decimal below 10^15, else 15 significant digits and an exponent. The first
// rounding, of a 19-digit magnitude to 18 digits, is the C library's exact formatting of the long double.
std::string NumberText(int64_t value, const std::string& separator)
{
    constexpr int64_t plainLimit = 1000000000000000;
    char text[64];
    if (value > -plainLimit && value < plainLimit) {
        std::snprintf(text, sizeof text, "%" PRId64, value);
        return text;
    }
    std::snprintf(text, sizeof text, "%.17Le", std::fabs(static_cast<long double>(value)));
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 17);
    int exponent = std::atoi(std::strchr(text, 'e') + 1);
    std::string kept = digits.substr(0, 15);
    if (digits[15] >= '5') {
        int k = 14;
        while (k >= 0 && kept[k] == '9')
            kept[k--] = '0';
        if (k >= 0) {
            ++kept[k];
        } else {
            kept.assign(1, '1');
            ++exponent;
        }
    }
    kept.erase(kept.find_last_not_of('0') + 1);
    std::string result = value < 0 ? "-" : "";
    result += kept[0];
    if (kept.size() > 1)
        result.append(separator).append(kept, 1);
    return result.append("E").append(std::to_string(exponent));
}

// Rows of both separators, one after the other.
struct TNumberGroup {
    std::string Name;
    std::vector<std::string> Rows;

    void Add(int64_t value)
    {
        const std::string separator = Rows.size() % 2 == 0 ? "." : ",";
        Rows.push_back(std::to_string(value) + " " + separator + " " + NumberText(value, separator));
    }
    void AddBothSigns(int64_t magnitude)
    {
        Add(magnitude);
        Add(-magnitude);
    }
};

int64_t Power10(int k)
{
    int64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

// 10^k and the values around it, for every power of ten an int64 holds, and the int64 limits.
TNumberGroup NearPowersOfTen()
{
    TNumberGroup group{"near-powers-of-ten", {}};
    for (int k = 0; k <= 18; ++k) {
        for (int64_t d = -60; d <= 60; ++d)
            group.AddBothSigns(Power10(k) + d);
        // 2 * 10^k .. 9 * 10^k and their neighbours: few significant digits, trailing zeros dropped.
        for (int64_t c = 2; c <= 9; ++c)
            for (int64_t d = -3; d <= 3; ++d)
                group.AddBothSigns(c * Power10(k) + d);
        // A unit in the 16th, 17th and 18th digit.
        for (int j = 1; j <= 3 && k >= 15; ++j)
            for (int64_t d = -6; d <= 6; ++d)
                group.AddBothSigns(Power10(k) + d * Power10(k - 15 + j - 1));
    }
    for (int64_t d = 0; d <= 200; ++d) {
        group.Add(INT64_MAX - d);
        group.Add(INT64_MIN + d);
    }
    return group;
}

// Fifteen leading nines that carry into 1 with the next power of ten, and shorter runs of nines that carry
// into the digit before them, at every length of the exponent form.
TNumberGroup FifteenNines()
{
    TNumberGroup group{"fifteen-nines", {}};
    TRandom random(9);
    const int64_t nines = 999999999999999;
    for (int length = 16; length <= 18; ++length) {
        int64_t tailCount = Power10(length - 15);
        for (int64_t tail = 0; tail < tailCount; ++tail)
            group.AddBothSigns(nines * tailCount + tail);
    }
    for (int i = 0; i < 6000; ++i) {
        int length = static_cast<int>(random.Between(16, 19));
        int run = static_cast<int>(random.Between(1, 14));
        // Leading digits, the last of them no nine, then the run of nines, then the 16th digit and the rest.
        std::string digits;
        for (int k = 0; k < 15 - run; ++k)
            digits += static_cast<char>('0' + (k == 0 ? random.Between(1, 9) : random.Between(0, 9)));
        if (digits.back() == '9')
            digits.back() = '8';
        digits += std::string(run, '9');
        const char sixteenth[] = "45699";
        digits += sixteenth[random.Below(5)];
        while (static_cast<int>(digits.size()) < length)
            digits += static_cast<char>('0' + random.Below(10));
        if (length == 19 && digits > "9223372036854775807")
            continue;
        group.AddBothSigns(std::stoll(digits));
    }
    return group;
}

// Nineteen digits: the last one rounded off first, a tie going to the even 18-digit number, sometimes
// carrying on into the 16th digit.
TNumberGroup NineteenDigits()
{
    TNumberGroup group{"nineteen-digits", {}};
    TRandom random(10);
    const char* tails[] = {"0000", "0005", "0015", "0004", "0006", "4995", "4985",
                           "4994", "4996", "5005", "9995", "9985", "5000", "4999"};
    for (int i = 0; i < 8000; ++i) {
        std::string digits = std::to_string(random.Between(100000000000000LL, 922337203685477LL));
        digits += tails[random.Below(sizeof tails / sizeof tails[0])];
        if (digits > "9223372036854775807")
            continue;
        group.AddBothSigns(std::stoll(digits));
    }
    return group;
}

// Random values of every length from 16 to 19 digits, and with few significant digits.
TNumberGroup ExponentForms()
{
    TNumberGroup group{"exponent-forms", {}};
    TRandom random(11);
    for (int i = 0; i < 8000; ++i) {
        int length = static_cast<int>(random.Between(16, 19));
        int64_t low = Power10(length - 1), high = length == 19 ? INT64_MAX : Power10(length) - 1;
        int64_t value = low + static_cast<int64_t>(random.Bits() % static_cast<uint64_t>(high - low + 1));
        if (i % 4 == 3) {
            // Cut to 1 .. 14 significant digits.
            int64_t unit = Power10(static_cast<int>(random.Between(length - 14, length - 1)));
            value -= value % unit;
        }
        group.AddBothSigns(value);
    }
    return group;
}

// Plain values of every magnitude below 10^15.
TNumberGroup PlainForms()
{
    TNumberGroup group{"plain-forms", {}};
    TRandom random(12);
    group.Add(0);
    for (int i = 0; i < 3000; ++i) {
        int bits = static_cast<int>(random.Between(1, 49));
        group.AddBothSigns(static_cast<int64_t>(random.Bits() & ((uint64_t(1) << bits) - 1)) % 1000000000000000LL);
    }
    return group;
}

template <class TGroups>
bool Write(const std::string& path, const char* header, const TGroups& groups)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    std::fputs(header, out);
    for (const auto& group : groups) {
        std::fprintf(out, "group %s %zu\n", group.Name.c_str(), group.Rows.size());
        for (const std::string& row : group.Rows)
            std::fprintf(out, "%s\n", row.c_str());
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvero-make-reference-tables FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::fesetround(FE_TONEAREST);

    std::vector<TGroup> retime;
    for (auto make : {WorkedExamples, Extremes, Faults, NearTies, QuotientMidpoints, SumMidpoints, RemainderDecides,
                      Beyond32Bits, PowerOfTwoCarries, RandomInputs}) {
        retime.push_back(make());
    }
    const char* retimeHeader =
        "# The retiming rule on the x87 (80-bit long double). Each group starts with a line \"group NAME ROWS\".\n"
        "# A row: m M F L v, then the mapped double's bits in hexadecimal and the new value,\n"
        "# or the fault: \"invalid\" (0 / 0) or \"zero-divide\".\n";

    std::vector<TNumberGroup> numbers;
    for (auto make : {PlainForms, NearPowersOfTen, FifteenNines, NineteenDigits, ExponentForms})
        numbers.push_back(make());
    std::vector<TGroup> points;
    for (auto make : {OnePoint, ThreePoints, FourPoints, SixPoints, OutsideThePoints, AnchorsAsPoints})
        points.push_back(make());
    const char* pointsHeader =
        "# Sync points on the x87 (80-bit long double). Each group starts with a line \"group NAME ROWS\".\n"
        "# A row: the number of points K, each point's OLD and NEW (sorted by OLD, but in the anchors' own order in\n"
        "# anchors-as-points: first-at, first, last-at, last), the value v, then the mapped double's bits in\n"
        "# hexadecimal and the new value, or the fault: \"invalid\" (0 / 0) or \"zero-divide\".\n";

    const char* numberHeader = "# The number text form. Each group starts with a line \"group NAME ROWS\".\n"
                               "# A row: the value, the decimal separator, the text.\n";

    return Write(folder + "/retime.txt", retimeHeader, retime) && Write(folder + "/points.txt", pointsHeader, points) &&
                   Write(folder + "/number-text.txt", numberHeader, numbers)
               ? 0
               : 1;
}
