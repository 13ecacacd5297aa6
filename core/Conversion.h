// Converting a loaded list with the user's first and last value into output lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ResultWarnings.h"
#include "core/Retime.h"
#include "core/SubList.h"

/// A typed first or last value: the integer text conversion for MicroDVD, TimeToMs for SubRip.
std::int32_t ValueFromText(TFormat format, std::string_view text);

/// Re-times every record, in list order, and hands each output line to addLine; a kept line is handed on as it is.
/// The anchors given take the place of the smallest and the largest start (AnchoredRange). Notes every line in
/// warnings when given, and what the whole conversion shows. An arithmetic fault happens at the first record that is
/// mapped, before any line is handed on.
void ConvertSubs(const TSubList& subs, TFormat format, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                 TResultWarnings* warnings = nullptr, TAnchors anchors = {});

/// ConvertSubs with the reference range given, for a list that is one piece of a longer one: warnings get its lines only.
void ConvertSubs(const TSubList& subs, TFormat format, TRange range, std::int32_t first, std::int32_t last,
                 std::string_view decimalSeparator, const std::function<void(std::string_view)>& addLine,
                 TResultWarnings* warnings = nullptr);

/// The index of the record whose start the rule maps first: the first record of a SubRip list, the first that is
/// no kept line in a MicroDVD list; -1 when there is none.
int FirstMapped(const TSubList& subs, TFormat format);

/// Maps the first record that ConvertSubs maps, so that a zero width fails here with the fault ConvertSubs would meet;
/// gives false when the list has no such record (it is empty, or holds only kept lines).
bool CheckMapping(const TSubList& subs, TFormat format, TRange range, std::int32_t first, std::int32_t last);

/// Appends the output line of a record to line: a re-timed line, or a kept line (kept) or SubRip plain line as it is.
/// The zero width must have been checked (CheckMapping); notes the line in warnings, when given, as the line at index.
void AppendOutputLine(std::string& line, const TSub& sub, bool kept, TFormat format, const TRetimer& retimer,
                      std::string_view decimalSeparator, TResultWarnings* warnings, std::uint64_t index);
