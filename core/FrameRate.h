// Frame rates: the standard ones, a rate as users write it, and the change of rate that a factor stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/SyncPoints.h"

/// A frame rate as users write it and as the exact fraction they mean by it: "23.976" is 24000/1001.
struct TFrameRate {
    const char* Text;
    std::int32_t Num;
    std::int32_t Den;
};

/// 23.976, 24, 25, 29.97, 30, 50, 59.94 and 60 frames a second, in that order.
std::span<const TFrameRate> StandardFrameRates();

/// A frame rate as an exact positive fraction in lowest terms, its terms not yet held to 32 bits.
struct TRateFraction {
    std::uint64_t Num = 0;
    std::uint64_t Den = 1;
    bool operator==(const TRateFraction&) const = default;
};

/// A frame rate as users write it: a decimal (25, 25.0, 0.5) or a fraction of up to 18 digits a term (24000/1001),
/// where the standard rates 23.976, 29.97 and 59.94, with more zeros too, stand for the fractions of 1001 they mean:
/// "23.976" -> 24000/1001, "23.9760" -> 24000/1001, "25.0" -> 25/1, "23.97" -> 2397/100. None for anything else
/// ("", "0", "25.", "+25", "1/0", "23.976/1").
std::optional<TRateFraction> ReadFrameRate(std::string_view text);

/// A positive fraction in lowest terms whose terms fit in 32 bits.
struct TFraction {
    std::int32_t Num = 1;
    std::int32_t Den = 1;
    bool operator==(const TFraction&) const = default;
};

/// The factor of a change of rate, from / to in lowest terms, when its terms fit in 32 bits: 25, 24000/1001 ->
/// 1001/960.
std::optional<TFraction> RateChangeFactor(TRateFraction from, TRateFraction to);

/// A change of frame rate: the rate a file was timed for, the rate it is to fit, and the factor From / To in lowest
/// terms, which multiplies SubRip times.
struct TRateChange {
    TRateFraction From;
    TRateFraction To;
    TFraction Factor;
    bool operator==(const TRateChange&) const = default;
};

/// A rate as users write it, which ReadFrameRate reads back as that rate where a decimal can say it: a standard rate
/// by its text (24000/1001 -> "23.976"), any other by its exact decimal (1199/50 -> "23.98", 25 -> "25"), and one
/// that no decimal of up to 18 digits says to three decimals, rounded to the nearest (1/3 -> "0.333").
std::string FrameRateText(TRateFraction rate);

/// What a change of frame rate makes of a MicroDVD frame-rate header (IsFrameRateHeader).
struct THeaderRate {
    /// The header as it is to be written.
    std::string Line;
    /// Whether it named the rate the file was timed for, and now names the new one.
    bool Changed = false;
    /// Whether it names the new rate already, and not the old one.
    bool NamesNew = false;
};

/// The header of a file whose rate changes: one that names change.From (read as ReadFrameRate reads it, "," as ".")
/// names change.To (FrameRateText) in its own form, with its own separator: for 25 -> 23.976, "{1}{1}25" and
/// "{1}{1}25.0" -> "{1}{1}23.976", "{1}{1}25,0" -> "{1}{1}23,976"; for 23.976 -> 25, "{1}{1}23.976" -> "{1}{1}25".
/// Any other header stays as it is.
THeaderRate ChangeHeaderRate(std::string_view header, const TRateChange& change);

/// The values that a change of rate with this factor (FROM / TO) means for a file: SubRip times are multiplied by
/// FROM / TO, MicroDVD frame numbers by TO / FROM, as the two points 0 -> 0 and D -> N of the factor N / D for the
/// format, given as the anchors 0 and D going to the values 0 and N: (SubRip, 1001/960) -> 0 -> 0, 960 -> 1001.
TRetimeValues RateChangeValues(TFraction factor, TFormat format);

/// The pair of standard rates whose change the factor stands for, within 0.05 %: a SubRip factor multiplies times by
/// FROM / TO, a MicroDVD factor frame numbers by TO / FROM: (SubRip, 960 / 1001) -> "23.976 → 25 fps". Pairs of one
/// ratio (25 → 50, 30 → 60) give the first in the order above; otherwise the nearest pair wins.
std::optional<std::string> FrameRatePair(double factor, TFormat format);
