// The standard frame rates, and the change of rate that a factor of the rule stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/Retime.h"

/// A frame rate as users write it and as the exact fraction they mean by it: "23.976" is 24000/1001.
struct TFrameRate {
    const char* Text;
    std::int32_t Num;
    std::int32_t Den;
};

/// 23.976, 24, 25, 29.97, 30, 50, 59.94 and 60 frames a second, in that order.
std::span<const TFrameRate> StandardFrameRates();

/// The pair of standard rates whose change the factor stands for, within 0.05 %: a SubRip factor multiplies times by
/// FROM / TO, a MicroDVD factor frame numbers by TO / FROM: (SubRip, 960 / 1001) -> "23.976 → 25 fps". Pairs of one
/// ratio (25 → 50, 30 → 60) give the first in the order above; otherwise the nearest pair wins.
std::optional<std::string> FrameRatePair(double factor, TFormat format);
