// Converting a loaded list by the user's values or sync points into output lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ResultWarnings.h"
#include "core/Retime.h"
#include "core/SubList.h"
#include "core/SyncPoints.h"
#include "core/ValueText.h"

/// Re-times every record, in list order, by the sync points that the values mean (SyncPointsOf the list's reference
/// range) and hands each output line to addLine; a kept line is handed on as it is. Notes every line in warnings when
/// given, and what the whole conversion shows. An arithmetic fault happens at the first record that is mapped, before
/// any line is handed on.
void ConvertSubs(const TSubList& subs, TFormat format, const TRetimeValues& values, std::string_view decimalSeparator,
                 const std::function<void(std::string_view)>& addLine, TResultWarnings* warnings = nullptr);

/// ConvertSubs of the first and the last value, with the anchors given in place of the smallest and the largest start.
void ConvertSubs(const TSubList& subs, TFormat format, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                 TResultWarnings* warnings = nullptr, TAnchors anchors = {});

/// ConvertSubs by a rule formed already, for a list that is one piece of a longer one or whose caller notes the whole
/// conversion itself: warnings get its lines only.
void ConvertSubs(const TSubList& subs, TFormat format, const TSyncRetimer& retimer, std::string_view decimalSeparator,
                 const std::function<void(std::string_view)>& addLine, TResultWarnings* warnings = nullptr);

/// Appends the output line of a record to line: a re-timed line, or a kept line (kept) or SubRip plain line as it is.
/// The zero width must have been checked (TSyncRetimer::CheckMapping); notes the line in warnings, when given, as the
/// line at index, with the cut that squeezes its start.
void AppendOutputLine(std::string& line, const TSub& sub, bool kept, TFormat format, TSyncCursor& cursor,
                      std::string_view decimalSeparator, TResultWarnings* warnings, std::uint64_t index);
