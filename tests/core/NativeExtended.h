// The retiming steps in native long double, the oracle where its significand has 64 bits.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

constexpr bool nativeExtendedAvailable = LDBL_MANT_DIG == 64;

/// (offset / width) stored as a double, times span plus first, with the native 64-bit steps.
inline double NativeMap(std::int32_t offset, std::int32_t width, std::int32_t span, std::int32_t first)
{
    double quotient = static_cast<double>(static_cast<long double>(offset) / static_cast<long double>(width));
    long double product = static_cast<long double>(span) * static_cast<long double>(quotient);
    return static_cast<double>(product + static_cast<long double>(first));
}

/// The native nearest integer under the default rounding, ties to even.
inline std::int64_t NativeNewValue(double mapped)
{
    return std::llrint(mapped);
}
