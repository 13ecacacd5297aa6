#include "core/SubRip.h"

#include <algorithm>
#include <optional>

#include "core/Blanks.h"
#include "core/Error.h"
#include "core/IntText.h"
#include "core/NumberText.h"

namespace {

// The part of text at 0-based offset pos, at most count characters; empty past the end.
std::string_view Field(std::string_view text, std::size_t pos, std::size_t count)
{
    return pos < text.size() ? text.substr(pos, count) : std::string_view();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Hours, minutes, seconds and milliseconds at fixed places, the separators between them skipped.
std::int32_t FixedTimeToMs(std::string_view text)
{
    std::int64_t hours = TextToInt(Field(text, 0, 2));
    std::int64_t minutes = TextToInt(Field(text, 3, 2));
    std::int64_t seconds = TextToInt(Field(text, 6, 2));
    std::int64_t millis = TextToInt(Field(text, 9, 3));
    // Fields of two and three characters keep the sum within -32949099 .. 362439999.
    return static_cast<std::int32_t>(hours * 3600000 + minutes * 60000 + seconds * 1000 + millis);
}

/// Whether the fixed reading fails for certain, so that it need not be tried: a field is empty, or holds ":", "," or
/// "." before any NUL (which ends a field's text), none of which the integer text conversion takes.
bool FixedReadingFails(std::string_view text)
{
    static constexpr std::size_t Starts[] = {0, 3, 6, 9};
    for (const std::size_t pos : Starts) {
        if (pos >= text.size())
            return true;
        const std::size_t end = std::min(text.size(), pos + (pos == 9 ? 3 : 2));
        for (std::size_t i = pos; i < end && text[i] != '\0'; ++i) {
            if (text[i] == ':' || text[i] == ',' || text[i] == '.')
                return true;
        }
    }
    return false;
}

/// The fixed reading, or nothing where it fails.
std::optional<std::int32_t> FixedTimeOrNone(std::string_view text)
{
    // Nearly every time code has plain digits in all its fields, which the integer text conversion would take as
    // they are.
    if (text.size() >= 12) {
        const auto digit = [&](std::size_t i) { return static_cast<unsigned>(text[i] - '0'); };
        const unsigned h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4), s1 = digit(6), s2 = digit(7);
        const unsigned f1 = digit(9), f2 = digit(10), f3 = digit(11);
        if ((h1 <= 9) & (h2 <= 9) & (m1 <= 9) & (m2 <= 9) & (s1 <= 9) & (s2 <= 9) & (f1 <= 9) & (f2 <= 9) &
            (f3 <= 9)) {
            return static_cast<std::int32_t>((h1 * 10 + h2) * 3600000 + (m1 * 10 + m2) * 60000 +
                                             (s1 * 10 + s2) * 1000 + f1 * 100 + f2 * 10 + f3);
        }
    }
    // Sloppy time codes mostly fail on a separator where a digit should be; those need no exception.
    if (FixedReadingFails(text))
        return std::nullopt;
    try {
        return FixedTimeToMs(text);
    } catch (const TError&) {
        return std::nullopt;
    }
}

/// The time code read by its structure, or nothing where the text does not have it.
std::optional<TTimeCode> StructuralTimeCode(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    // A field of 1 to width digits; 0 digits is no field.
    const auto field = [&](std::size_t width) {
        std::int64_t value = 0;
        std::size_t digits = 0;
        for (; digits < width && i < text.size() && IsDigit(text[i]); ++digits, ++i)
            value = value * 10 + (text[i] - '0');
        return digits > 0 ? std::optional<std::int64_t>(value) : std::nullopt;
    };
    const auto colon = [&] {
        if (i >= text.size() || text[i] != ':')
            return false;
        ++i;
        return true;
    };
    // Two-digit fields and the colons after them rule out three-digit hours: "100:00:05,000" is no time code, so a
    // counter glued to its timing line by a lone-CR break never reads as a hundred hours.
    const std::optional<std::int64_t> hours = field(2);
    if (!hours || !colon())
        return std::nullopt;
    const std::optional<std::int64_t> minutes = field(2);
    if (!minutes || !colon())
        return std::nullopt;
    const std::optional<std::int64_t> seconds = field(2);
    if (!seconds)
        return std::nullopt;
    std::int64_t millis = 0;
    if (i + 1 < text.size() && (text[i] == ',' || text[i] == '.') && IsDigit(text[i + 1])) {
        ++i;
        // Milliseconds count as written: "5" is 5.
        millis = *field(3);
    }
    if (i < text.size() && !IsBlank(text[i]))
        return std::nullopt;
    const std::int64_t ms = *hours * 3600000 + *minutes * 60000 + *seconds * 1000 + millis;
    return TTimeCode{static_cast<std::int32_t>(negative ? -ms : ms), i, true};
}

/// ReadTimeCode, or nothing where it fails.
std::optional<TTimeCode> TimeCodeOrNone(std::string_view text)
{
    if (const std::optional<std::int32_t> ms = FixedTimeOrNone(text))
        return TTimeCode{*ms, 12, false};
    return StructuralTimeCode(text);
}

/// The two time codes of a timing line as read, and the text the end time code was read from.
struct TTimingRead {
    TTimeCode Start;
    TTimeCode Stop;
    std::string_view EndText;
};

/// The time codes around the arrow that starts at arrow.
TTimingRead ReadTimingAt(std::string_view line, std::size_t arrow)
{
    // The split of old: the character just before the arrow and the one just after it belong to neither time code.
    // It still holds where those are blanks, and it is the fallback wherever the whole texts cannot be read, so that
    // every line it reads is read as before, except that a character before the arrow is no longer dropped.
    const std::string_view shortStart = arrow > 0 ? line.substr(0, arrow - 1) : std::string_view();
    const std::string_view shortEnd = Field(line, arrow + 4, std::string_view::npos);
    TTimingRead read;
    const std::optional<TTimeCode> wholeStart =
        arrow > 0 && !IsBlank(line[arrow - 1]) ? TimeCodeOrNone(line.substr(0, arrow)) : std::nullopt;
    read.Start = wholeStart ? *wholeStart : ReadTimeCode(shortStart);

    // An end that reads by the fixed positions from the second character after the arrow is read there, as before,
    // whatever the character it skips: "-->-00:00:02,000" still ends at 2 s.
    read.EndText = shortEnd;
    if (arrow + 3 < line.size() && IsBlank(line[arrow + 3])) {
        read.Stop = ReadTimeCode(shortEnd);
    } else if (const std::optional<std::int32_t> ms = FixedTimeOrNone(shortEnd)) {
        read.Stop = {*ms, 12, false};
    } else if (const std::optional<TTimeCode> wholeEnd = TimeCodeOrNone(line.substr(arrow + 3))) {
        read.Stop = *wholeEnd;
        read.EndText = line.substr(arrow + 3);
    } else {
        read.Stop = ReadTimeCode(shortEnd);
    }
    return read;
}

} // namespace

TTimeCode ReadTimeCode(std::string_view text)
{
    if (const std::optional<TTimeCode> read = TimeCodeOrNone(text))
        return *read;
    // Neither reading gives a value, so the fixed one fails here again, with the message that names its field.
    return {FixedTimeToMs(text), 12, false};
}

std::int32_t TimeToMs(std::string_view text)
{
    return ReadTimeCode(text).Ms;
}

std::string MsToTime(std::int64_t ms)
{
    std::string text;
    AppendMsToTime(text, ms);
    return text;
}

void AppendMsToTime(std::string& text, std::int64_t ms)
{
    // Divisions truncate toward zero, so a negative count gives negative fields: -1 -> "00:00:00,0-1".
    const std::int64_t totalSeconds = ms / 1000;
    const std::int64_t totalMinutes = totalSeconds / 60;
    AppendDecimal(text, totalMinutes / 60, 2);
    text += ':';
    AppendDecimal(text, totalMinutes % 60, 2);
    text += ':';
    AppendDecimal(text, totalSeconds % 60, 2);
    text += ',';
    AppendDecimal(text, ms % 1000, 3);
}

TSrtTiming SplitSrtTiming(std::string_view line)
{
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) {
        throw TError("'" + std::string(line) + "' is not a valid SubRip timing line");
    }
    const TTimingRead read = ReadTimingAt(line, arrow);
    return {read.Start.Ms, read.Stop.Ms};
}

TSub SrtLineRecord(std::string_view line, int* readByStructure)
{
    if (readByStructure)
        *readByStructure = 0;
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos)
        return {0, 0, line};
    const TTimingRead read = ReadTimingAt(line, arrow);
    const TSub record{read.Start.Ms, read.Stop.Ms, line};
    // A re-timed line keeps what follows its end time code; one that is not re-timed keeps itself whole.
    if (!IsRetimed(record, false, TFormat::SubRip))
        return record;
    if (readByStructure)
        *readByStructure = int(read.Start.ByStructure) + int(read.Stop.ByStructure);
    return {record.Start, record.Stop, Field(read.EndText, read.Stop.End, std::string_view::npos)};
}

void ParseSrtLine(std::string_view line, TSubList& subs)
{
    int loose = 0;
    const TSub record = SrtLineRecord(line, &loose);
    subs.Add(record.Start, record.Stop, record.Text);
    // Only a re-timed line is written anew, in the form hh:mm:ss,mmm.
    if (loose > 0)
        subs.NoteReadByStructure(loose);
}

std::string SrtOutputLine(const TSub& sub, std::int64_t newStart, std::int64_t newStop)
{
    std::string text;
    AppendSrtOutputLine(text, sub, newStart, newStop);
    return text;
}

void AppendSrtOutputLine(std::string& text, const TSub& sub, std::int64_t newStart, std::int64_t newStop)
{
    if (IsRetimed(sub, false, TFormat::SubRip)) {
        AppendMsToTime(text, newStart);
        text += " --> ";
        AppendMsToTime(text, newStop);
    }
    text += sub.Text;
}
