// The window's two modes besides its first and last value: "Shift by..." and "Change frame rate...", each as the
// sync points it fills the list with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/FrameRate.h"
#include "core/SubList.h"
#include "textmodel/SyncPointList.h"

/// A shift as typed: one optional "+" or "-", then a value as the boxes read it (ValueFromText): "+00:00:02,500" ->
/// 2500, "-00:00:01,000" -> -1000, "00:00:01,000" -> 1000 for SubRip; "-25" -> -25 for MicroDVD. A value that cannot
/// be read fails with its message ("'2,5' is not a valid integer value"), a second sign as a value that cannot.
std::int64_t ReadShift(TFormat format, std::string_view text);

/// The one point that shifts every value by shift: the subtitle with the smallest start going to that start plus
/// shift (10 s earlier: 00:00:18,000=00:00:08,000), which the batch tool's --point says alike. With no subtitle, or
/// where the start shifted leaves 32 bits or what a time code can type, the value 0 stands in for it. A shift beyond
/// 32 bits fails, and so does one that no point can be typed for.
TPointEntry ShiftPoint(const TSubList& subs, TFormat format, std::int64_t shift);

/// A rate as typed or picked (ReadFrameRate, blanks around it ignored): " 23.976" -> 24000/1001. One that cannot be
/// read fails with "'25 fps' is not a frame rate such as 23.976, 25 or 24000/1001".
TRateFraction ReadTypedRate(std::string_view text);

/// The two rates as typed or picked (ReadFrameRate, blanks around them ignored): ("25", "23.976") -> 25/1, 24000/1001,
/// factor 1001/960. A rate that cannot be read fails with "'25 fps' is not a frame rate such as 23.976, 25 or
/// 24000/1001", FROM first; a factor whose terms do not fit in 32 bits with "The change from 2147483647 to 2/3 fps
/// gives a factor whose terms do not fit in 32 bits".
TRateChange ReadRateChange(std::string_view from, std::string_view to);

/// The direction in words, from the rates as typed: ("25", "23.976") -> "The file was timed for 25 fps; the video
/// runs at 23.976 fps".
std::string RateChangeSentence(std::string_view from, std::string_view to);

/// The two points that the change of rate means, as the batch tool's --fps: 0=0 and D=N of the factor N / D for the
/// format (SubRip 23.976 -> 25: 0=0, 00:00:01,001=00:00:00,960), each a subtitle's row where one starts there, and each
/// with the note. A factor whose terms reach 100 hours as SubRip times fails ("The sync point
/// 00:00:00,000=... has a time of 100 hours or more, ..."), for the list types its values.
TPointList RatePoints(const TSubList& subs, TFormat format, const TRateChange& rates, const std::string& note);
