// The 64-bit-significand steps of the retiming rule, done in integer arithmetic.
//
// Each step forms its exact result as a 128-bit integer times a power of two, rounds it to a
// 64-bit significand (to nearest, ties to even), and where the rule stores a double rounds that
// once more to 53 bits; the double is then assembled from its bits. So the results are those of
// the x87 extended format with precision control at 64 bits on every compiler and processor.
// Only two floating-point operations run, both in ExtendedMulAdd: the comparison quotient == 0.0
// of a finite double, and the conversion of the 32-bit addend to a double, which every 32-bit
// integer fits exactly. Both are exact, so their results do not depend on the rounding mode, and
// neither raises a flag.
#pragma once

#include <cstdint>

/// dividend / divisor with a 64-bit significand, stored as a double: 1 / 3 -> 0.3333333333333333.
/// The divisor must not be 0; 0 / -5 gives -0.0.
double ExtendedQuotient(std::int32_t dividend, std::int32_t divisor);

/// factor * quotient kept at a 64-bit significand, plus addend at a 64-bit significand, stored as a double:
/// (-45, 1/6 as a double, 10) -> 2.5000000000000004.
/// The quotient must be 0 or the double of a quotient of two 32-bit integers (2^-31 <= |q| <= 2^31).
double ExtendedMulAdd(std::int32_t factor, double quotient, std::int32_t addend);

/// The nearest integer, a tie going to the even one: 2.5 -> 2, -0.5 -> 0, -2147483648.5 -> -2147483648.
/// A value of magnitude 2^63 or more (or not a number) gives the int64 limit of its sign.
std::int64_t RoundToEven(double value);
