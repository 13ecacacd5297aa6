#include "core/SubRip.h"

#include "core/Error.h"
#include "core/IntText.h"

namespace {

// The part of text at 0-based offset pos, at most count characters; empty past the end.
std::string_view Field(std::string_view text, std::size_t pos, std::size_t count)
{
    return pos < text.size() ? text.substr(pos, count) : std::string_view();
}

// Two characters, at least: "5" -> "05", "-5" and "123" stay.
std::string TwoDigits(std::int64_t value)
{
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

// The start and the end time code of a timing line, as the text around its first "-->".
struct TTimingTexts {
    std::string_view Start;
    std::string_view End;
};

TTimingTexts CutTiming(std::string_view line)
{
    std::size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) {
        throw TError("'" + std::string(line) + "' is not a valid SubRip timing line");
    }
    // The character just before the arrow and the one just after it belong to neither time code.
    TTimingTexts texts;
    if (arrow > 0) texts.Start = line.substr(0, arrow - 1);
    texts.End = Field(line, arrow + 4, std::string_view::npos);
    return texts;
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
    // Divisions truncate toward zero, so a negative count gives negative fields: -1 -> "00:00:00,0-1".
    std::int64_t totalSeconds = ms / 1000;
    std::int64_t totalMinutes = totalSeconds / 60;
    std::string millis = std::to_string(ms % 1000);
    millis.insert(0, millis.size() < 3 ? 3 - millis.size() : 0, '0');
    return TwoDigits(totalMinutes / 60) + ":" + TwoDigits(totalMinutes % 60) + ":" + TwoDigits(totalSeconds % 60) +
           "," + millis;
}

TSrtTiming SplitSrtTiming(std::string_view line)
{
    TTimingTexts texts = CutTiming(line);
    TSrtTiming timing;
    timing.Start = TimeToMs(texts.Start);
    timing.Stop = TimeToMs(texts.End);
    return timing;
}

void ParseSrtLine(std::string_view line, TSubList& subs)
{
    auto sub = std::make_unique<TSub>();
    if (line.find("-->") == std::string_view::npos) {
        sub->Text = std::string(line);
    } else {
        TSrtTiming timing = SplitSrtTiming(line);
        sub->Start = timing.Start;
        sub->Stop = timing.Stop;
        // A re-timed line keeps what follows its end time code; one that is not re-timed keeps itself whole.
        sub->Text = std::string(timing.Start > 0 ? Field(CutTiming(line).End, 12, std::string_view::npos) : line);
    }
    subs.Add(std::move(sub));
}

std::string SrtOutputLine(const TSub& sub, std::int64_t newStart, std::int64_t newStop)
{
    if (sub.Start <= 0) return sub.Text;
    return MsToTime(newStart) + " --> " + MsToTime(newStop) + sub.Text;
}
