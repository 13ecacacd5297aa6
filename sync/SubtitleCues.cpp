/*
 * Collects the cues to match from a subtitle file or from a list already loaded, and converts
 * between frames and milliseconds. Both readers keep just the records IsRetimed accepts, in their
 * stored units, and note a MicroDVD header's rate on the way. CuesInMs then needs a frame rate,
 * which the caller passes in, to put MicroDVD cues on the millisecond scale.
 */
#include "sync/SubtitleCues.h"

#include <algorithm>
#include <cmath>

#include "core/Error.h"
#include "core/FrameRate.h"
#include "core/MicroDvd.h"
#include "core/Retime.h"
#include "files/InputLines.h"
#include "files/InputText.h"
#include "files/Loading.h"

TSubtitleCues ReadSubtitleCues(const std::string& fileName, TFormat format)
{
    TSubtitleCues found;
    found.Format = format;
    const TInputText input(fileName, format);
    ForEachInputLine(input, format, [&](std::string_view line, std::uint64_t number) {
        // Only the first line can set the rate; a header-like line further down leaves HeaderRate
        // alone.
        if (number == 1 && format == TFormat::MicroDvd && IsFrameRateHeader(line))
            found.HeaderRate = HeaderFrameRate(line);
        const std::optional<TSub> record = FileLineRecord(format, line, number == 1);
        if (record && IsRetimed(*record, false, format))
            found.Cues.push_back({record->Start, record->Stop, number});
    });
    return found;
}

TSubtitleCues CuesOfList(const TSubList& subs, TFormat format)
{
    TSubtitleCues found;
    found.Format = format;
    for (int i = 0; i < subs.Count(); ++i) {
        const TSub& sub = subs.Items(i);
        const bool kept = subs.IsKept(i);
        // A MicroDVD file's frame-rate header is its first line, kept as it is.
        if (i == 0 && kept && format == TFormat::MicroDvd)
            found.HeaderRate = HeaderFrameRate(sub.Text);
        // The index plus 1 serves as the line number, which holds as long as the list has one
        // record per line.
        if (IsRetimed(sub, kept, format))
            found.Cues.push_back({sub.Start, sub.Stop, std::uint64_t(i) + 1});
    }
    return found;
}

std::optional<double> HeaderFrameRate(std::string_view line)
{
    // This check comes first because the substr below drops six characters, the length of {1}{1},
    // and would throw on a shorter line.
    if (!IsFrameRateHeader(line))
        return std::nullopt;
    // The header may write its decimal separator as a comma; the rate is read as --fps reads one.
    std::string text(line.substr(6));
    std::replace(text.begin(), text.end(), ',', '.');
    const std::optional<TRateFraction> rate = ReadFrameRate(text);
    if (!rate)
        return std::nullopt;
    return double(rate->Num) / double(rate->Den);
}

std::vector<TCue> CuesInMs(const TSubtitleCues& cues, double framesPerSecond)
{
    std::vector<TCue> ms;
    ms.reserve(cues.Cues.size());
    for (const TSubtitleCue& cue : cues.Cues) {
        std::int64_t start = cue.Start, end = cue.Stop;
        if (cues.Format == TFormat::MicroDvd) {
            // Frame 50 at 25 frames per second becomes 2000 ms. The rate is a divisor here, so it
            // must not be 0 for MicroDVD cues.
            start = std::llround(double(cue.Start) * 1000.0 / framesPerSecond);
            end = std::llround(double(cue.Stop) * 1000.0 / framesPerSecond);
        }
        ms.push_back({start, std::max(start, end)});
    }
    return ms;
}

std::int64_t MsToFrame(double ms, double framesPerSecond)
{
    // Halves round away from zero: 1020 ms at 25 is 25.5 and gives frame 26.
    return std::llround(ms * framesPerSecond / 1000.0);
}
