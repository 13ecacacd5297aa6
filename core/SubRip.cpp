#include "core/SubRip.h"

#include "core/Error.h"
#include "core/IntText.h"
#include "core/NumberText.h"

namespace {

// The part of text at 0-based offset pos, at most count characters; empty past the end.
std::string_view Field(std::string_view text, std::size_t pos, std::size_t count)
{
    return pos < text.size() ? text.substr(pos, count) : std::string_view();
}

// The start and the end time code of a timing line, as the text around its first "-->".
struct TTimingTexts {
    std::string_view Start;
    std::string_view End;
};

/// The time codes around the arrow that starts at arrow.
TTimingTexts CutTimingAt(std::string_view line, std::size_t arrow)
{
    // The character just before the arrow and the one just after it belong to neither time code.
    TTimingTexts texts;
    if (arrow > 0) texts.Start = line.substr(0, arrow - 1);
    texts.End = Field(line, arrow + 4, std::string_view::npos);
    return texts;
}

TTimingTexts CutTiming(std::string_view line)
{
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) {
        throw TError("'" + std::string(line) + "' is not a valid SubRip timing line");
    }
    return CutTimingAt(line, arrow);
}

} // namespace

std::int32_t TimeToMs(std::string_view text)
{
    // Hours, minutes, seconds and milliseconds sit at fixed places; the separators between them are skipped.
    std::int64_t hours = TextToInt(Field(text, 0, 2));
    std::int64_t minutes = TextToInt(Field(text, 3, 2));
    std::int64_t seconds = TextToInt(Field(text, 6, 2));
    std::int64_t millis = TextToInt(Field(text, 9, 3));
    // Fields of two and three characters keep the sum within -32949099 .. 362439999.
    return static_cast<std::int32_t>(hours * 3600000 + minutes * 60000 + seconds * 1000 + millis);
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
    TTimingTexts texts = CutTiming(line);
    TSrtTiming timing;
    timing.Start = TimeToMs(texts.Start);
    timing.Stop = TimeToMs(texts.End);
    return timing;
}

TSub SrtLineRecord(std::string_view line)
{
    const std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos)
        return {0, 0, line};
    const TTimingTexts texts = CutTimingAt(line, arrow);
    const std::int32_t start = TimeToMs(texts.Start);
    const std::int32_t stop = TimeToMs(texts.End);
    // A re-timed line keeps what follows its end time code; one that is not re-timed keeps itself whole.
    return {start, stop, start > 0 ? Field(texts.End, 12, std::string_view::npos) : line};
}

void ParseSrtLine(std::string_view line, TSubList& subs)
{
    const TSub record = SrtLineRecord(line);
    subs.Add(record.Start, record.Stop, record.Text);
}

std::string SrtOutputLine(const TSub& sub, std::int64_t newStart, std::int64_t newStop)
{
    std::string text;
    AppendSrtOutputLine(text, sub, newStart, newStop);
    return text;
}

void AppendSrtOutputLine(std::string& text, const TSub& sub, std::int64_t newStart, std::int64_t newStop)
{
    if (sub.Start > 0) {
        AppendMsToTime(text, newStart);
        text += " --> ";
        AppendMsToTime(text, newStop);
    }
    text += sub.Text;
}
