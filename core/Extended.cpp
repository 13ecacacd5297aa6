#include "core/Extended.h"

#include <bit>
#include <cassert>

namespace {

// An unsigned 128-bit integer, enough for every exact intermediate of the rule.
struct TWide {
    std::uint64_t Hi = 0;
    std::uint64_t Lo = 0;
};

int BitLength(TWide x)
{
    return x.Hi != 0 ? 128 - std::countl_zero(x.Hi) : 64 - std::countl_zero(x.Lo);
}

TWide ShiftLeft(TWide x, int n)
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {x.Lo << (n - 64), 0};
    return {(x.Hi << n) | (x.Lo >> (64 - n)), x.Lo << n};
}

TWide ShiftRight(TWide x, int n)
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {0, x.Hi >> (n - 64)};
    return {x.Hi >> n, (x.Lo >> n) | (x.Hi << (64 - n))};
}

bool BitSet(TWide x, int n)
{
    return n >= 64 ? (x.Hi >> (n - 64)) & 1 : (x.Lo >> n) & 1;
}

// Whether any of the n lowest bits is set.
bool LowBitsSet(TWide x, int n)
{
    if (n == 0)
        return false;
    if (n >= 64)
        return x.Lo != 0 || (n > 64 && (x.Hi << (128 - n)) != 0);
    return (x.Lo << (64 - n)) != 0;
}

bool Less(TWide a, TWide b)
{
    return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo;
}

TWide Add(TWide a, TWide b)
{
    std::uint64_t lo = a.Lo + b.Lo;
    return {a.Hi + b.Hi + (lo < a.Lo ? 1 : 0), lo};
}

// a - b for a >= b.
TWide Subtract(TWide a, TWide b)
{
    return {a.Hi - b.Hi - (a.Lo < b.Lo ? 1 : 0), a.Lo - b.Lo};
}

TWide Multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t mask = 0xFFFFFFFFu;
    std::uint64_t lowLow = (a & mask) * (b & mask);
    std::uint64_t highLow = (a >> 32) * (b & mask);
    std::uint64_t lowHigh = (a & mask) * (b >> 32);
    std::uint64_t highHigh = (a >> 32) * (b >> 32);
    std::uint64_t middle = (lowLow >> 32) + (highLow & mask) + (lowHigh & mask);
    return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32), (middle << 32) | (lowLow & mask)};
}

// Schoolbook division by a 32-bit divisor, one 32-bit limb at a time.
TWide Divide(TWide x, std::uint32_t divisor, std::uint64_t& remainder)
{
    const std::uint32_t limbs[4] = {static_cast<std::uint32_t>(x.Hi >> 32), static_cast<std::uint32_t>(x.Hi),
                                    static_cast<std::uint32_t>(x.Lo >> 32), static_cast<std::uint32_t>(x.Lo)};
    std::uint64_t quotient[4];
    remainder = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t part = (remainder << 32) | limbs[i];
        quotient[i] = part / divisor;
        remainder = part % divisor;
    }
    return {(quotient[0] << 32) | quotient[1], (quotient[2] << 32) | quotient[3]};
}

// The exact value (-1)^Negative * Mag * 2^Exp.
struct TExact {
    bool Negative = false;
    TWide Mag;
    int Exp = 0;
};

// Rounds to a significand of the given bits, to nearest with ties to even; sticky says that the exact
// value lies a little above Mag. A nonzero result has exactly that many bits.
TExact RoundToBits(TExact x, int bits, bool sticky)
{
    int length = BitLength(x.Mag);
    if (length == 0)
        return x;
    assert(!sticky || length >= bits + 2);
    // Two spare bits below the significand, so that the half bit and the sticky bit never meet.
    if (length < bits + 2) {
        x.Mag = ShiftLeft(x.Mag, bits + 2 - length);
        x.Exp -= bits + 2 - length;
        length = bits + 2;
    }
    int shift = length - bits;
    TWide kept = ShiftRight(x.Mag, shift);
    bool half = BitSet(x.Mag, shift - 1);
    bool below = sticky || LowBitsSet(x.Mag, shift - 1);
    if (half && (below || (kept.Lo & 1) != 0)) {
        kept = Add(kept, {0, 1});
        if (BitLength(kept) > bits) {
            kept = ShiftRight(kept, 1);
            ++shift;
        }
    }
    return {x.Negative, kept, x.Exp + shift};
}

// Rounds to 53 bits and assembles the IEEE 754 double; the rule's values are always normal numbers.
double StoreDouble(TExact x)
{
    x = RoundToBits(x, 53, false);
    if (BitLength(x.Mag) == 0)
        return 0.0;
    int biased = x.Exp + 52 + 1023;
    assert(biased > 0 && biased < 2047);
    std::uint64_t bits = (x.Negative ? std::uint64_t(1) << 63 : 0) | (std::uint64_t(biased) << 52) |
                         (x.Mag.Lo & ((std::uint64_t(1) << 52) - 1));
    return std::bit_cast<double>(bits);
}

// A finite double as its 53-bit significand and exponent (subnormals keep their smaller significand).
TExact FromDouble(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    TExact x;
    x.Negative = (bits >> 63) != 0;
    x.Mag.Lo = biased == 0 ? fraction : fraction | (std::uint64_t(1) << 52);
    x.Exp = (biased == 0 ? 1 : biased) - 1075;
    return x;
}

std::uint64_t Magnitude(std::int32_t value)
{
    return value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                     : static_cast<std::uint64_t>(value);
}

} // namespace

double ExtendedQuotient(std::int32_t dividend, std::int32_t divisor)
{
    assert(divisor != 0);
    bool negative = (dividend < 0) != (divisor < 0);
    if (dividend == 0)
        return negative ? -0.0 : 0.0;
    // With the dividend moved up by 96 bits the quotient has at least 66 bits; the remainder is the sticky bit.
    std::uint64_t remainder = 0;
    TWide quotient =
        Divide(ShiftLeft({0, Magnitude(dividend)}, 96), static_cast<std::uint32_t>(Magnitude(divisor)), remainder);
    return StoreDouble(RoundToBits({negative, quotient, -96}, 64, remainder != 0));
}

double ExtendedMulAdd(std::int32_t factor, double quotient, std::int32_t addend)
{
    if (factor == 0 || quotient == 0.0)
        return static_cast<double>(addend);
    TExact q = FromDouble(quotient);
    TExact product = RoundToBits({(factor < 0) != q.Negative, Multiply(q.Mag.Lo, Magnitude(factor)), q.Exp}, 64, false);

    // The product lies between 2^-31 and 2^62, so its exponent is between -94 and -1, and the addend
    // brought to that exponent stays below 2^126.
    assert(product.Exp <= 0 && product.Exp >= -96);
    TWide added = ShiftLeft({0, Magnitude(addend)}, -product.Exp);
    TExact sum{product.Negative, {}, product.Exp};
    if ((addend < 0) == product.Negative) {
        sum.Mag = Add(product.Mag, added);
    } else if (Less(product.Mag, added)) {
        sum = {addend < 0, Subtract(added, product.Mag), product.Exp};
    } else {
        sum.Mag = Subtract(product.Mag, added);
    }
    // An exact cancellation gives +0, as it does under rounding to nearest.
    if (BitLength(sum.Mag) == 0)
        return 0.0;
    return StoreDouble(RoundToBits(sum, 64, false));
}

std::int64_t RoundToEven(double value)
{
    TExact x = FromDouble(value);
    if (x.Exp >= 11 || ((std::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF) == 0x7FF) {
        return x.Negative ? INT64_MIN : INT64_MAX;
    }
    std::uint64_t magnitude = 0;
    if (x.Exp >= 0) {
        magnitude = x.Mag.Lo << x.Exp;
    } else if (x.Exp > -64) {
        int shift = -x.Exp;
        TWide whole = ShiftRight(x.Mag, shift);
        bool half = BitSet(x.Mag, shift - 1);
        bool below = LowBitsSet(x.Mag, shift - 1);
        magnitude = whole.Lo + ((half && (below || (whole.Lo & 1) != 0)) ? 1 : 0);
    }
    return x.Negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}
