// A film's sound as 16 kHz mono samples, read by the film module (FFmpeg's libraries) in spans on several threads at
// once.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "film/FilmApi.h"

/// The samples a second of the decoded sound holds.
inline constexpr int SampleRate = FilmSampleRate;

/// What a file holds of sound and picture.
struct TAudioInfo {
    /// The index of the audio stream in the file.
    int Stream = -1;
    /// How long the sound lasts, in milliseconds; 0 when the file does not say.
    double DurationMs = 0;
    /// The rate of the first video stream, when the file has one.
    std::optional<double> VideoFrameRate;
};

/// Opens the file and finds its first audio stream, or with audioStream >= 0 its audio stream of that number, counted
/// from 0 among the audio streams. Fails with "Cannot open FILE: REASON" (av_strerror's text), "FILE has no audio
/// stream" or "FILE has no audio stream N"; without the film module, as FilmModule does.
TAudioInfo ProbeAudio(const std::string& fileName, int audioStream = -1);

/// Decodes the stream from fromMs up to toMs (or its end) as 16 kHz mono; sample i stands at fromMs + i / 16 ms.
/// Sound the file lacks inside the span is silence. Fails with "Cannot read FILE: REASON".
std::vector<float> DecodeSpan(const std::string& fileName, int stream, double fromMs, double toMs);

/// Decodes the whole stream in spans of about spanMs on up to threads threads at once (the file opened once per
/// span and sought to it), handing each span with contextMs of sound before and after it to onSpan(spanFromMs,
/// spanToMs, samplesFromMs, samples) on the thread that decoded it; progress gets the share of spans done, on the
/// calling thread. A file that cannot seek, or whose length is unknown, is one span.
void DecodeInSpans(const std::string& fileName, const TAudioInfo& info, unsigned threads, double spanMs,
                   double contextMs, const std::function<void(double, double, double, std::span<const float>)>& onSpan,
                   const std::function<void(double)>& progress = {});
