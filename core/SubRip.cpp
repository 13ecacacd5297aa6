#include "core/SubRip.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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

/// Eight bytes of text as one number, the first byte lowest.
std::uint64_t Word(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

constexpr std::uint64_t Zeros = 0x3030303030303030;

/// The values 0 to 9 of the bytes of word that mask keeps, all checked in one go, and 0 in the others; faults gets
/// a bit set when one of the kept bytes is no digit.
std::uint64_t DigitsOf(std::uint64_t word, std::uint64_t mask, std::uint64_t& faults)
{
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
    const std::uint64_t bytes = (word & mask) | (Zeros & ~mask);
    // A byte is a digit when its high half is 3 and stays 3 once 6 is added: 0x39 + 6 is 0x3F, 0x3A + 6 is 0x40.
    faults |= ((bytes & high) ^ Zeros) | (((bytes + 0x0606060606060606) & high) ^ Zeros);
    return bytes - Zeros;
}

/// The byte at index of a word.
unsigned ByteOf(std::uint64_t word, int index)
{
    return static_cast<unsigned>(word >> (8 * index)) & 0xFF;
}

/// The value of the 12 bytes at text in the exact form "hh:mm:ss,mmm" with plain digits in every field, whatever the
/// separators, which is what the integer text conversion reads from such fields; -1 for any other text.
std::int32_t PlainTimeCode(const char* text)
{
    // Bytes 0 to 7 hold hours, minutes and seconds, bytes 4 to 11 minutes, seconds and milliseconds.
    std::uint64_t faults = 0;
    const std::uint64_t low = DigitsOf(Word(text), 0xFFFF00FFFF00FFFF, faults);
    const std::uint64_t high = DigitsOf(Word(text + 4), 0xFFFFFF00FFFF00FF, faults);
    if (faults != 0)
        return -1;
    // Ten times each digit plus the next one gives every two-digit field in a byte of its own; no byte carries.
    const std::uint64_t pairsLow = low * 10 + (low >> 8);
    const std::uint64_t pairsHigh = high * 10 + (high >> 8);
    const unsigned hours = ByteOf(pairsLow, 0), minutes = ByteOf(pairsLow, 3), seconds = ByteOf(pairsHigh, 2);
    const unsigned millis = ByteOf(pairsHigh, 5) * 10 + ByteOf(high, 7);
    return static_cast<std::int32_t>(hours * 3600000 + minutes * 60000 + seconds * 1000 + millis);
}

/// The timing line in the exact form that nearly every file holds, "hh:mm:ss,mmm --> hh:mm:ss,mmm" with plain digits
/// and maybe more after it, read as the rules read it; nothing for any other line.
std::optional<TSrtTiming> PlainTimingLine(std::string_view line)
{
    constexpr std::size_t Length = 29;
    // " -->" in bytes 12 to 15 of the line and a blank in byte 16.
    constexpr std::uint64_t Arrow = 0x3E2D2D20;
    if (line.size() < Length || Word(line.data() + 8) >> 32 != Arrow || line[16] != ' ')
        return std::nullopt;
    // With digits all over the start, no "-->" comes before this one.
    const std::int32_t start = PlainTimeCode(line.data());
    const std::int32_t stop = PlainTimeCode(line.data() + 17);
    if ((start | stop) < 0)
        return std::nullopt;
    return TSrtTiming{start, stop};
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
        if (const std::int32_t ms = PlainTimeCode(text.data()); ms >= 0)
            return ms;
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

/// "00" to "99", two characters each.
constexpr std::array<char, 200> TwoDigits = [] {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
        digits[2 * i] = static_cast<char>('0' + i / 10);
        digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

/// The 12 characters of MsToTime for an IsPlainTime value, written at out.
void WritePlainTime(char* out, std::int64_t ms)
{
    const auto value = static_cast<std::uint32_t>(ms);
    const std::uint32_t seconds = value / 1000;
    const std::uint32_t minutes = seconds / 60;
    const std::uint32_t millis = value % 1000;
    std::memcpy(out, &TwoDigits[2 * (minutes / 60)], 2);
    out[2] = ':';
    std::memcpy(out + 3, &TwoDigits[2 * (minutes % 60)], 2);
    out[5] = ':';
    std::memcpy(out + 6, &TwoDigits[2 * (seconds % 60)], 2);
    out[8] = ',';
    out[9] = static_cast<char>('0' + millis / 100);
    std::memcpy(out + 10, &TwoDigits[2 * (millis % 100)], 2);
}

} // namespace

bool IsPlainTime(std::int64_t ms) noexcept
{
    return ms >= 0 && ms < 360000000;
}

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
    if (IsPlainTime(ms)) {
        char plain[12];
        WritePlainTime(plain, ms);
        text.append(plain, sizeof plain);
        return;
    }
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

TSub SrtLineRecord(std::string_view line, int* readByStructure, bool* timing)
{
    if (readByStructure)
        *readByStructure = 0;
    if (timing)
        *timing = true;
    if (const std::optional<TSrtTiming> plain = PlainTimingLine(line)) {
        // Its end time code ends at 29; it was read by the fixed positions.
        const TSub record{plain->Start, plain->Stop, line};
        return IsRetimed(record, false, TFormat::SubRip) ? TSub{record.Start, record.Stop, line.substr(29)} : record;
    }
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) {
        if (timing)
            *timing = false;
        return {0, 0, line};
    }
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
    if (!IsRetimed(sub, false, TFormat::SubRip)) {
        text += sub.Text;
        return;
    }
    if (IsPlainTime(newStart) && IsPlainTime(newStop)) {
        // Nearly every line: both time codes and the arrow in one write.
        char timing[29];
        WritePlainTime(timing, newStart);
        std::memcpy(timing + 12, " --> ", 5);
        WritePlainTime(timing + 17, newStop);
        text.append(timing, sizeof timing);
    } else {
        AppendMsToTime(text, newStart);
        text += " --> ";
        AppendMsToTime(text, newStop);
    }
    text += sub.Text;
}
