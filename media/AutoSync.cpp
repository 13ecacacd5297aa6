/*
 * Lines a subtitle's cues up with a reference, which is either another subtitle or a film's sound,
 * and words the results. ReadSyncReference turns the reference into a track, from cues or through
 * FilmSpeechTrack, and one TSyncReference can serve several inputs. The AutoSync overloads all end
 * in the one that takes cues already read: it converts them to milliseconds, matches them against
 * the track and converts the points found back to the input's units. AutoSync returns a weak match
 * like a good one; ReliablePoints is the gate that rejects it, so it comes before the points are
 * used. The text functions at the end make the figures and messages shown to the user.
 */
#include "media/AutoSync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>

#include "core/Error.h"
#include "core/FrameRate.h"
#include "files/FileExt.h"
#include "files/FormatHint.h"
#include "files/InputText.h"
#include "process/Workers.h"
#include "media/AudioDecode.h"
#include "media/SpeechTrack.h"

namespace {

// Gives h:mm:ss with the fraction of a second cut off, so 3725900 ms gives 1:02:05; a negative
// time shows as 0:00:00.
std::string Clock(double ms)
{
    const auto seconds = static_cast<long long>(std::max(0.0, ms) / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string BaseName(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace

// Builds the track from features that the decoding threads compute span by span and place by time
// in one common array. The video frame rate is handed out before the sound is decoded, so the
// caller has it even when the film then proves silent.
TTrack FilmSpeechTrack(const std::string& fileName, int audioStream, unsigned threads, const TSyncProgress& progress,
                       std::optional<double>* videoFrameRate)
{
    const TAudioInfo info = ProbeAudio(fileName, audioStream);
    if (videoFrameRate)
        *videoFrameRate = info.VideoFrameRate;
    const std::string stage = "Reading " + BaseName(fileName);
    if (progress)
        progress(stage, 0);
    // Guards features and peak, which the span callbacks share while running on several threads at
    // once. SpeechFeatures and the search for the loudest sample stay outside it, so that the
    // spans do the heavy work in parallel.
    std::mutex lock;
    std::vector<float> features;
    float peak = 0;
    DecodeInSpans(
        fileName, info, threads ? threads : UsableCpuCount(), FilmSpanMs, FilmContextMs,
        [&](double from, double to, double samplesFrom, std::span<const float> samples) {
            const std::vector<float> found = SpeechFeatures(samples);
            float loudest = 0;
            for (const float s : samples)
                loudest = std::max(loudest, std::abs(s));
            // The frames of the span itself, from 10 ms bin from / 10 on.
            const auto first = static_cast<std::size_t>(std::llround(from / TrackBinMs));
            // One past the span's last bin. The next span begins at this same time and rounds it
            // the same way, so neighbours neither overlap nor leave a gap.
            const auto last = static_cast<std::size_t>(std::llround(to / TrackBinMs));
            // The frames of context before the span, computed but not stored. With 10 ms bins, a
            // span from 60000 whose samples start at 58000 skips 200 frames; the first span has no
            // sound before it and skips none.
            const auto skip = static_cast<std::size_t>(std::llround((from - samplesFrom) / TrackBinMs));
            const std::lock_guard<std::mutex> held(lock);
            peak = std::max(peak, loudest);
            // Spans finish in any order, so the array only grows: a late span's bins stand at 0
            // until it arrives.
            if (features.size() < last)
                features.resize(last, 0.0f);
            // The second bound matters when the samples yield fewer frames than the span has bins;
            // the bins left over stay 0.
            for (std::size_t i = first; i < last && skip + (i - first) < found.size(); ++i)
                features[i] = found[skip + (i - first)];
        },
        [&](double share) {
            if (progress)
                progress(stage, share);
        });
    // Nothing above -80 dB of full scale is silence, whatever a detector would make of it.
    if (features.empty() || peak < 1e-4f)
        throw TError(fileName + " is silent");
    return SpeechTrack(std::move(features));
}

// The extension alone decides: a known subtitle extension is read as cues, anything else is opened
// as a film.
TSyncReference ReadSyncReference(const std::string& ref, const TAutoSyncOptions& options)
{
    TSyncReference reference;
    reference.Name = ref;
    if (const std::optional<TFormat> refFormat = FormatOfExt(ExtractFileExt(ref))) {
        const TSubtitleCues cues = ReadSubtitleCues(ref, *refFormat);
        double fps = 1000;
        if (*refFormat == TFormat::MicroDvd) {
            // A rate given in the options wins over the file's header; with neither, frame numbers
            // cannot become times and the reading fails.
            reference.FrameRate = options.RefFps ? options.RefFps : cues.HeaderRate;
            if (!reference.FrameRate)
                throw TError("the frame rate of " + ref + " is not known: it has no frame-rate header");
            fps = *reference.FrameRate;
        }
        reference.Track = TrackOfCues(CuesInMs(cues, fps));
    } else {
        reference.IsFilm = true;
        // The film's video rate lands in FrameRate, where AutoSync finds it as the last resort for
        // a MicroDVD input without a rate of its own.
        reference.Track =
            FilmSpeechTrack(ref, options.AudioStream, options.Threads, options.Match.Progress, &reference.FrameRate);
    }
    return reference;
}

// Words a failure to read the reference. One that has a line, in a file of a known subtitle
// format, gets a format hint from the head of the text, for which the file is read again. One
// without a line that does not mention ref gets it in front, as in "film.srt: File not found".
// Others pass unchanged.
TError ReferenceFailure(const TError& failure, const std::string& ref)
{
    // A subtitle's format goes by its extension alone.
    const std::optional<TFormat> format = FormatOfExt(ExtractFileExt(ref));
    if (failure.Line() && format)
        return WithFormatHint(failure, *format, HeadOfText(TInputText(ref, *format).Pieces()), THintFor::Window);
    // Load's messages of a file that cannot be read ("File not found") name no file, and this one is not INPUT.
    if (!failure.Line() && std::string_view(failure.what()).find(ref) == std::string_view::npos)
        return TError(ref + ": " + failure.what());
    return failure;
}

TAutoSync AutoSync(const std::string& input, TSubtitleCues inputCues, const TSyncReference& ref,
                   const TAutoSyncOptions& options)
{
    const TFormat inputFormat = inputCues.Format;
    TAutoSync sync;
    sync.Input = std::move(inputCues);
    sync.RefIsFilm = ref.IsFilm;
    sync.RefLengthMs = double(ref.Track.LengthMs());
    if (inputFormat == TFormat::MicroDvd) {
        const std::optional<double> rate = options.InputFps        ? options.InputFps
                                           : sync.Input.HeaderRate ? sync.Input.HeaderRate
                                                                   : ref.FrameRate;
        if (!rate)
            throw TError("the frame rate of " + input + " is not known: it has no frame-rate header");
        sync.InputFps = *rate;
    }
    const std::vector<TCue> cues = CuesInMs(sync.Input, sync.InputFps);
    // The latest start among all cues, not that of the last one, since the file's order need not
    // follow time. If it is 90 minutes, a film of 40 minutes is refused below and one of 45 still
    // passes.
    double lastStart = 0;
    for (const TCue& cue : cues)
        lastStart = std::max(lastStart, double(cue.Start));
    // Far shorter: less than half the time the subtitles span, when they span more than a minute.
    if (sync.RefIsFilm && lastStart > 60000 && sync.RefLengthMs < lastStart / 2)
        throw TError(ref.Name + " lasts only " + Clock(sync.RefLengthMs) + ", far shorter than the subtitles of " +
                     input + " (up to " + Clock(lastStart) + ")");
    // A copy, since the options are const: a thread count set for the matching itself stands, and
    // 0 takes the general one.
    TSyncOptions match = options.Match;
    if (!match.Threads)
        match.Threads = options.Threads;
    sync.Result = MatchCues(cues, ref.Track, match);
    // Uses the same InputFps that turned the cues into milliseconds; another rate here would shift
    // every point of a frame-based file.
    sync.Points = PointsInUnits(sync.Result, inputFormat, sync.InputFps);
    return sync;
}

TAutoSync AutoSync(const std::string& input, TFormat inputFormat, const TSyncReference& ref,
                   const TAutoSyncOptions& options)
{
    return AutoSync(input, ReadSubtitleCues(input, inputFormat), ref, options);
}

TAutoSync AutoSync(const std::string& input, TFormat inputFormat, const std::string& ref,
                   const TAutoSyncOptions& options)
{
    // INPUT first, so that a file that does not read fails before a film is read for it.
    TSubtitleCues cues = ReadSubtitleCues(input, inputFormat);
    // The cues are read in a statement of their own because C++ does not fix the order in which a
    // call's arguments are evaluated.
    return AutoSync(input, std::move(cues), ReadSyncReference(ref, options), options);
}

// Throws unless the match can be applied: there must be a cue, at least one point, and a
// confidence no lower than MinReliableConfidence; one equal to it passes.
std::vector<TSyncPoint> ReliablePoints(const TAutoSync& found, const std::string& input, const std::string& ref)
{
    if (found.Input.Cues.empty())
        throw TError(NoSubtitleToSync(input));
    if (found.Result.Confidence < MinReliableConfidence || found.Points.empty())
        throw TError(NoReliableMatch(input, ref, found.Result.Confidence));
    // Beyond 32 bits no file value can stand, so none is.
    std::vector<TSyncPoint> points;
    // The range is checked before the narrowing casts, which would otherwise turn a large value
    // into a wrong but plausible one. A single point outside fails the whole result rather than
    // being dropped.
    for (const TFoundPoint& point : found.Points) {
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        if (point.Old < low || point.Old > high || point.New < low || point.New > high)
            throw TError("the sync points found for " + input + " lie beyond the values a file may hold");
        points.push_back({std::int32_t(point.Old), std::int32_t(point.New)});
    }
    return SortSyncPoints(std::move(points), found.Input.Format);
}

std::string NoSubtitleToSync(const std::string& input)
{
    return input + " holds no subtitle to sync";
}

// The cue must come from this same sync, as its index is looked up in sync.Input; an index out of
// range throws.
std::string UncertainNote(const TAutoSync& sync, const TUncertainCue& cue)
{
    return "uncertain: line " + std::to_string(sync.Input.Cues.at(cue.Cue).Line) + " could belong to either side";
}

std::string ConfidenceText(double confidence)
{
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.2f", confidence);
    return figure;
}

// The sign is always written: 1500 gives "+1.500 s", and -0.3 gives "+0.000 s" rather than a
// negative zero.
std::string OffsetText(double ms)
{
    double seconds = ms / 1000;
    // Below half a unit of the last decimal it shows as zero, and then with a plus.
    if (std::abs(seconds) < 0.0005)
        seconds = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%+.3f s", seconds);
    return text;
}

// Relies on OffsetText putting a sign first, which substr drops: -1500 gives "1.500 s". Without
// that sign the first digit would be lost.
std::string LengthText(double ms)
{
    return OffsetText(std::abs(ms)).substr(1);
}

// The test for an unchanged rate is finer than the six decimals shown: 1.0000001 prints as
// ×1.000000 but still goes on to FrameRatePair.
std::string SyncRateText(double rate)
{
    char factor[32];
    std::snprintf(factor, sizeof factor, "×%.6f", rate);
    if (std::abs(rate - 1) < 1e-9)
        return std::string(factor) + " (the same frame rate)";
    if (const std::optional<std::string> pair = FrameRatePair(rate, TFormat::SubRip))
        return std::string(factor) + " (" + *pair + ")";
    return std::string(factor) + " (near no change of standard frame rates)";
}

std::string NoReliableMatch(const std::string& input, const std::string& ref, double confidence)
{
    return "no reliable match between " + input + " and " + ref + " (confidence " + ConfidenceText(confidence) + ")";
}
