#include "media/AudioDecode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <new>

#include "core/Error.h"
#include "media/FilmLoader.h"
#include "process/Workers.h"

namespace {

/// The message of the module's failure for fileName, as the programs have always worded it.
[[noreturn]] void Fail(const TFilmFailure& failure, const std::string& fileName, int audioStream = -1)
{
    switch (failure.Kind) {
    case ffCannotOpen:
        throw TError("Cannot open " + fileName + ": " + failure.Reason);
    case ffNoAudioStream:
        throw TError(fileName + (audioStream < 0 ? " has no audio stream"
                                                 : " has no audio stream " + std::to_string(audioStream)));
    default:
        throw TError("Cannot read " + fileName + ": " + failure.Reason);
    }
}

/// The samples of a span, grown by the module through its sink.
float* ResizeSamples(void* context, std::size_t size)
{
    auto& samples = *static_cast<std::vector<float>*>(context);
    try {
        samples.resize(size, 0.0f);
    } catch (...) {
        return nullptr;
    }
    return samples.data();
}

/// A file opened once by the film module for its audio stream, decoding span after span.
class TSpanReader {
public:
    TSpanReader(const std::string& fileName, int stream) : FApi(FilmModule()), FFileName(fileName)
    {
        TFilmFailure failure;
        FReader = FApi.Open(fileName.c_str(), stream, &failure);
        if (!FReader)
            Fail(failure, fileName);
    }
    ~TSpanReader() { FApi.Close(FReader); }
    TSpanReader(const TSpanReader&) = delete;
    TSpanReader& operator=(const TSpanReader&) = delete;

    std::vector<float> Decode(double fromMs, double toMs)
    {
        std::vector<float> samples;
        const TFilmSink sink{&samples, ResizeSamples};
        TFilmFailure failure;
        if (FApi.Decode(FReader, fromMs, toMs, &sink, &failure) != 0)
            Fail(failure, FFileName);
        return samples;
    }

private:
    const TFilmApi& FApi;
    std::string FFileName;
    TFilmReader* FReader = nullptr;
};

} // namespace

TAudioInfo ProbeAudio(const std::string& fileName, int audioStream)
{
    const TFilmApi& api = FilmModule();
    TFilmProbe probe;
    TFilmFailure failure;
    if (api.Probe(fileName.c_str(), audioStream, &probe, &failure) != 0)
        Fail(failure, fileName, audioStream);
    TAudioInfo info;
    info.Stream = probe.Stream;
    info.DurationMs = probe.DurationMs;
    if (probe.HasVideoFrameRate)
        info.VideoFrameRate = probe.VideoFrameRate;
    return info;
}

std::vector<float> DecodeSpan(const std::string& fileName, int streamIndex, double fromMs, double toMs)
{
    return TSpanReader(fileName, streamIndex).Decode(fromMs, toMs);
}

void DecodeInSpans(const std::string& fileName, const TAudioInfo& info, unsigned threads, double spanMs,
                   double contextMs, const std::function<void(double, double, double, std::span<const float>)>& onSpan,
                   const std::function<void(double)>& progress)
{
    if (!(info.DurationMs > 0) || info.DurationMs <= spanMs) {
        const std::vector<float> samples = DecodeSpan(fileName, info.Stream, 0, 0);
        onSpan(0, double(samples.size()) * 1000 / SampleRate, 0, samples);
        if (progress)
            progress(1);
        return;
    }
    // Each thread opens the file once and takes span after span from a common count, so that the cost of opening a
    // file (reading its header, finding its streams' parameters) is paid once per thread, not once per span.
    const auto spans = static_cast<std::size_t>(std::ceil(info.DurationMs / spanMs));
    const unsigned readers = static_cast<unsigned>(std::min<std::size_t>(std::max(1u, threads), spans));
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    const auto read = [&] {
        try {
            TSpanReader reader(fileName, info.Stream);
            for (std::size_t s; !failed && (s = next++) < spans;) {
                const double from = double(s) * spanMs;
                const double to = s + 1 == spans ? 0 : from + spanMs;
                const double decodeFrom = std::max(0.0, from - contextMs);
                const std::vector<float> samples = reader.Decode(decodeFrom, to > 0 ? to + contextMs : 0);
                const double end = to > 0 ? to : decodeFrom + double(samples.size()) * 1000 / SampleRate;
                onSpan(from, end, decodeFrom, samples);
                ++done;
            }
        } catch (...) {
            failed = true;
            throw;
        }
    };
    TWorkers workers(readers - 1);
    std::vector<std::future<void>> running;
    for (unsigned r = 0; r < readers; ++r)
        running.push_back(workers.Run(read));
    // Every reader ends before the first failure is reported: the readers work on what this function holds.
    std::exception_ptr failure;
    for (std::future<void>& reader : running) {
        while (reader.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (progress && !failed)
                progress(double(done) / double(spans));
        try {
            reader.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (progress)
        progress(1);
}
