#include "media/AudioDecode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "core/Error.h"
#include "process/Workers.h"

namespace {

// Owners of FFmpeg's contexts, each freed by the library's own function.
struct TFormatClose {
    void operator()(AVFormatContext* p) const noexcept { avformat_close_input(&p); }
};
struct TCodecFree {
    void operator()(AVCodecContext* p) const noexcept { avcodec_free_context(&p); }
};
struct TResamplerFree {
    void operator()(SwrContext* p) const noexcept { swr_free(&p); }
};
struct TPacketFree {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct TFrameFree {
    void operator()(AVFrame* p) const noexcept { av_frame_free(&p); }
};
using TFormat = std::unique_ptr<AVFormatContext, TFormatClose>;
using TCodec = std::unique_ptr<AVCodecContext, TCodecFree>;
using TResampler = std::unique_ptr<SwrContext, TResamplerFree>;
using TPacket = std::unique_ptr<AVPacket, TPacketFree>;
using TFrame = std::unique_ptr<AVFrame, TFrameFree>;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

[[noreturn]] void Fail(const std::string& what, const std::string& fileName, int code)
{
    throw TError(what + " " + fileName + ": " + ErrorText(code));
}

TFormat OpenFile(const std::string& fileName)
{
    // The library's own log lines ("EBML header parsing failed") would stand on standard error beside the one line
    // that tells the user what failed, which our error carries already.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext* opened = nullptr;
    if (const int code = avformat_open_input(&opened, fileName.c_str(), nullptr, nullptr); code < 0)
        Fail("Cannot open", fileName, code);
    TFormat format(opened);
    if (const int code = avformat_find_stream_info(format.get(), nullptr); code < 0)
        Fail("Cannot read", fileName, code);
    return format;
}

/// The decoder of the stream, and the resampler to 16 kHz mono floats.
struct TDecoder {
    TCodec Codec;
    TResampler Resampler;
};

TDecoder OpenDecoder(const std::string& fileName, AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        Fail("Cannot read", fileName, AVERROR_DECODER_NOT_FOUND);
    TDecoder decoder{TCodec(avcodec_alloc_context3(codec)), nullptr};
    if (!decoder.Codec)
        Fail("Cannot read", fileName, AVERROR(ENOMEM));
    if (const int code = avcodec_parameters_to_context(decoder.Codec.get(), stream->codecpar); code < 0)
        Fail("Cannot read", fileName, code);
    // Each span has a thread of its own: the decoder takes none more.
    decoder.Codec->thread_count = 1;
    if (const int code = avcodec_open2(decoder.Codec.get(), codec, nullptr); code < 0)
        Fail("Cannot read", fileName, code);
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (decoder.Codec->ch_layout.nb_channels == 0)
        av_channel_layout_default(&decoder.Codec->ch_layout, 1);
    int code = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, SampleRate, &decoder.Codec->ch_layout,
                                   decoder.Codec->sample_fmt, decoder.Codec->sample_rate, 0, nullptr);
    decoder.Resampler.reset(resampler);
    // A short filter: the speech features look at the band up to 3.4 kHz and at 10 ms frames, so the little aliasing
    // near 8 kHz that it lets through does not matter, and it resamples four times as fast as the default.
    if (code >= 0)
        code = av_opt_set_int(resampler, "filter_size", 8, 0);
    if (code >= 0)
        code = swr_init(resampler);
    if (code < 0)
        Fail("Cannot read", fileName, code);
    return decoder;
}

} // namespace

TAudioInfo ProbeAudio(const std::string& fileName, int audioStream)
{
    const TFormat format = OpenFile(fileName);
    TAudioInfo info;
    int seen = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !info.VideoFrameRate) {
            const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                info.VideoFrameRate = av_q2d(rate);
        }
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && info.Stream < 0) {
            if (audioStream < 0 || seen == audioStream)
                info.Stream = static_cast<int>(i);
            ++seen;
        }
    }
    if (info.Stream < 0)
        throw TError(fileName + (audioStream < 0 ? " has no audio stream" : " has no audio stream " + std::to_string(audioStream)));
    const AVStream* stream = format->streams[info.Stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        info.DurationMs = double(stream->duration) * av_q2d(stream->time_base) * 1000;
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.DurationMs = double(format->duration) * 1000 / AV_TIME_BASE;
    return info;
}

namespace {

/// A file opened once for its audio stream, decoding span after span: each span is sought to, and the decoder and
/// the resampler start afresh there.
class TSpanReader {
public:
    TSpanReader(const std::string& fileName, int streamIndex)
        : FFileName(fileName), FFormat(OpenFile(fileName)), FStreamIndex(streamIndex)
    {
        if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= FFormat->nb_streams)
            throw TError(fileName + " has no audio stream");
        FStream = FFormat->streams[streamIndex];
        for (unsigned i = 0; i < FFormat->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex)
                FFormat->streams[i]->discard = AVDISCARD_ALL;
        FPacket.reset(av_packet_alloc());
        FFrame.reset(av_frame_alloc());
        if (!FPacket || !FFrame)
            Fail("Cannot read", fileName, AVERROR(ENOMEM));
    }

    std::vector<float> Decode(double fromMs, double toMs);

private:
    std::string FFileName;
    TFormat FFormat;
    int FStreamIndex;
    AVStream* FStream = nullptr;
    TPacket FPacket;
    TFrame FFrame;
    /// Whether the file has been read past its start, so that a span from 0 must seek too.
    bool FMoved = false;
};

std::vector<float> TSpanReader::Decode(double fromMs, double toMs)
{
    const std::string& fileName = FFileName;
    AVStream* stream = FStream;
    const int streamIndex = FStreamIndex;
    AVFormatContext* format = FFormat.get();
    // A decoder of its own for every span: nothing of the sound before the seek lingers in it.
    TDecoder decoder = OpenDecoder(fileName, stream);
    const double timeBase = av_q2d(stream->time_base);
    const double startMs = stream->start_time != AV_NOPTS_VALUE ? double(stream->start_time) * timeBase * 1000 : 0;
    // Seek a second early: the decoder needs some sound before the span to settle. The seek goes by the file's default
    // stream, whose index a container keeps.
    if (fromMs > 0 || FMoved) {
        const auto target = static_cast<std::int64_t>((std::max(0.0, fromMs - 1000) + startMs) / 1000 * AV_TIME_BASE);
        if (av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
    }
    FMoved = true;
    const bool open = !(toMs > 0);
    std::vector<float> samples(open ? 0 : static_cast<std::size_t>((toMs - fromMs) * SampleRate / 1000), 0.0f);
    AVPacket* packet = FPacket.get();
    AVFrame* frame = FFrame.get();
    std::vector<float> converted;
    // Where the next sample the resampler gives stands, in ms, once a frame has told.
    double nextMs = -1;
    bool done = false;
    const auto take = [&](AVFrame* decoded) {
        const std::int64_t pts = decoded ? decoded->best_effort_timestamp : AV_NOPTS_VALUE;
        if (pts != AV_NOPTS_VALUE && decoded) {
            const double at = double(pts) * timeBase * 1000 - startMs;
            // A timestamp that moves the sound more than a frame's worth places it anew.
            if (nextMs < 0 || std::abs(at - nextMs) > 40)
                nextMs = at - double(swr_get_delay(decoder.Resampler.get(), 1000));
        }
        if (nextMs < 0)
            nextMs = 0;
        const int room = swr_get_out_samples(decoder.Resampler.get(), decoded ? decoded->nb_samples : 0);
        if (room <= 0)
            return;
        converted.resize(static_cast<std::size_t>(room));
        auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
        const int made = swr_convert(decoder.Resampler.get(), &out, room,
                                     decoded ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr,
                                     decoded ? decoded->nb_samples : 0);
        if (made < 0)
            Fail("Cannot read", fileName, made);
        const auto first = static_cast<std::int64_t>(std::llround((nextMs - fromMs) * SampleRate / 1000));
        for (int i = 0; i < made; ++i) {
            const std::int64_t index = first + i;
            if (index < 0)
                continue;
            if (open) {
                if (static_cast<std::size_t>(index) >= samples.size())
                    samples.resize(static_cast<std::size_t>(index) + 1, 0.0f);
            } else if (static_cast<std::size_t>(index) >= samples.size()) {
                done = true;
                break;
            }
            samples[static_cast<std::size_t>(index)] = converted[static_cast<std::size_t>(i)];
        }
        nextMs += double(made) * 1000 / SampleRate;
    };
    const auto receive = [&] {
        for (;;) {
            const int code = avcodec_receive_frame(decoder.Codec.get(), frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return;
            // A frame the decoder cannot make is skipped, as players do; the sound there stays silent.
            if (code < 0)
                return;
            take(frame);
            av_frame_unref(frame);
        }
    };
    int read = 0;
    while (!done && (read = av_read_frame(format, packet)) >= 0) {
        if (packet->stream_index == streamIndex) {
            const int code = avcodec_send_packet(decoder.Codec.get(), packet);
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_INVALIDDATA)
                Fail("Cannot read", fileName, code);
            receive();
        }
        av_packet_unref(packet);
    }
    if (read < 0 && read != AVERROR_EOF)
        Fail("Cannot read", fileName, read);
    if (!done) {
        avcodec_send_packet(decoder.Codec.get(), nullptr);
        receive();
        take(nullptr);
    }
    return samples;
}

} // namespace

std::vector<float> DecodeSpan(const std::string& fileName, int streamIndex, double fromMs, double toMs)
{
    return TSpanReader(fileName, streamIndex).Decode(fromMs, toMs);
}

void DecodeInSpans(const std::string& fileName, const TAudioInfo& info, unsigned threads, double spanMs,
                   double contextMs,
                   const std::function<void(double, double, double, std::span<const float>)>& onSpan,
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
