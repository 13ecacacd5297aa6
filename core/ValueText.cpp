#include "core/ValueText.h"

#include "core/IntText.h"
#include "core/NumberText.h"
#include "core/SubRip.h"

std::int32_t ValueFromText(TFormat format, std::string_view text)
{
    return format == TFormat::MicroDvd ? TextToInt(text) : TimeToMs(text);
}

std::string ValueText(TFormat format, std::int32_t value)
{
    if (format == TFormat::MicroDvd)
        return NumberToText(value);
    // A time code's fields each take the sign of a negative count (-1500 -> "00:00:-1,-500"), which reads as
    // another value; a "-" in front reads back by the structure of the time code.
    if (value >= 0)
        return MsToTime(value);
    std::string text(1, '-');
    AppendMsToTime(text, -std::int64_t(value));
    return text;
}
