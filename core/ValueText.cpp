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
    return format == TFormat::SubRip ? MsToTime(value) : NumberToText(value);
}
