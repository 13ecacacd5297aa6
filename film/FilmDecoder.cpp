// The film module: a film's sound probed and decoded span by span through FFmpeg's libraries, behind the plain table
// of FilmApi.h. It holds no threads and no state of the program's; the program runs the spans on its own threads.
#include "film/FilmApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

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

/// A failure inside the module, turned into a TFilmFailure at the entry that meets it.
struct TFailed {
    TFilmFailureKind Kind;
    int Code;
};

[[noreturn]] void Fail(TFilmFailureKind kind, int code)
{
    throw TFailed{kind, code};
}

/// Runs job, and reports what it threw in failure: nothing leaves the module but a nonzero result.
template <typename TJob>
int Guarded(TFilmFailure* failure, TJob&& job) noexcept
{
    TFilmFailureKind kind = ffCannotRead;
    int code = AVERROR(ENOMEM);
    try {
        job();
        return 0;
    } catch (const TFailed& failed) {
        kind = failed.Kind;
        code = failed.Code;
    } catch (...) {
        // Only an allocation can fail in the module's own code.
    }
    *failure = TFilmFailure{};
    failure->Kind = kind;
    if (kind != ffNoAudioStream)
        av_strerror(code, failure->Reason, sizeof failure->Reason);
    return 1;
}

TFormat OpenFile(const char* fileName)
{
    // The library's own log lines ("EBML header parsing failed") would stand on standard error beside the one line
    // that tells the user what failed, which the program's message carries already.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext* opened = nullptr;
    if (const int code = avformat_open_input(&opened, fileName, nullptr, nullptr); code < 0)
        Fail(ffCannotOpen, code);
    TFormat format(opened);
    if (const int code = avformat_find_stream_info(format.get(), nullptr); code < 0)
        Fail(ffCannotRead, code);
    return format;
}

/// The decoder of the stream, and the resampler to 16 kHz mono floats.
struct TDecoder {
    TCodec Codec;
    TResampler Resampler;
};

TDecoder OpenDecoder(AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        Fail(ffCannotRead, AVERROR_DECODER_NOT_FOUND);
    TDecoder decoder{TCodec(avcodec_alloc_context3(codec)), nullptr};
    if (!decoder.Codec)
        Fail(ffCannotRead, AVERROR(ENOMEM));
    if (const int code = avcodec_parameters_to_context(decoder.Codec.get(), stream->codecpar); code < 0)
        Fail(ffCannotRead, code);
    // Each span has a thread of its own: the decoder takes none more.
    decoder.Codec->thread_count = 1;
    if (const int code = avcodec_open2(decoder.Codec.get(), codec, nullptr); code < 0)
        Fail(ffCannotRead, code);
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (decoder.Codec->ch_layout.nb_channels == 0)
        av_channel_layout_default(&decoder.Codec->ch_layout, 1);
    int code = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, FilmSampleRate, &decoder.Codec->ch_layout,
                                   decoder.Codec->sample_fmt, decoder.Codec->sample_rate, 0, nullptr);
    decoder.Resampler.reset(resampler);
    // A short filter: the speech features look at the band up to 3.4 kHz and at 10 ms frames, so the little aliasing
    // near 8 kHz that it lets through does not matter, and it resamples four times as fast as the default.
    if (code >= 0)
        code = av_opt_set_int(resampler, "filter_size", 8, 0);
    if (code >= 0)
        code = swr_init(resampler);
    if (code < 0)
        Fail(ffCannotRead, code);
    return decoder;
}

void Probe(const char* fileName, int audioStream, TFilmProbe& probe)
{
    const TFormat format = OpenFile(fileName);
    probe = TFilmProbe{};
    int seen = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !probe.HasVideoFrameRate) {
            const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) {
                probe.HasVideoFrameRate = 1;
                probe.VideoFrameRate = av_q2d(rate);
            }
        }
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && probe.Stream < 0) {
            if (audioStream < 0 || seen == audioStream)
                probe.Stream = static_cast<int>(i);
            ++seen;
        }
    }
    if (probe.Stream < 0)
        Fail(ffNoAudioStream, 0);
    const AVStream* stream = format->streams[probe.Stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        probe.DurationMs = double(stream->duration) * av_q2d(stream->time_base) * 1000;
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        probe.DurationMs = double(format->duration) * 1000 / AV_TIME_BASE;
}

} // namespace

/// A file opened once for its audio stream, decoding span after span: each span is sought to, and the decoder and the
/// resampler start afresh there.
struct TFilmReader {
    TFilmReader(const char* fileName, int streamIndex) : Format(OpenFile(fileName)), StreamIndex(streamIndex)
    {
        if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= Format->nb_streams ||
            Format->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            Fail(ffNoAudioStream, 0);
        Stream = Format->streams[streamIndex];
        for (unsigned i = 0; i < Format->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex)
                Format->streams[i]->discard = AVDISCARD_ALL;
        Packet.reset(av_packet_alloc());
        Frame.reset(av_frame_alloc());
        if (!Packet || !Frame)
            Fail(ffCannotRead, AVERROR(ENOMEM));
    }

    void Decode(double fromMs, double toMs, const TFilmSink& sink);

    TFormat Format;
    int StreamIndex;
    AVStream* Stream = nullptr;
    TPacket Packet;
    TFrame Frame;
    /// Whether the file has been read past its start, so that a span from 0 must seek too.
    bool Moved = false;
};

void TFilmReader::Decode(double fromMs, double toMs, const TFilmSink& sink)
{
    AVFormatContext* format = Format.get();
    // A decoder of its own for every span: nothing of the sound before the seek lingers in it.
    TDecoder decoder = OpenDecoder(Stream);
    const double timeBase = av_q2d(Stream->time_base);
    const double startMs = Stream->start_time != AV_NOPTS_VALUE ? double(Stream->start_time) * timeBase * 1000 : 0;
    // Seek a second early: the decoder needs some sound before the span to settle. The seek goes by the file's default
    // stream, whose index a container keeps.
    if (fromMs > 0 || Moved) {
        const auto target = static_cast<std::int64_t>((std::max(0.0, fromMs - 1000) + startMs) / 1000 * AV_TIME_BASE);
        if (av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
    }
    Moved = true;
    const bool open = !(toMs > 0);
    std::size_t size = open ? 0 : static_cast<std::size_t>((toMs - fromMs) * FilmSampleRate / 1000);
    float* samples = sink.Resize(sink.Context, size);
    if (!samples && size)
        Fail(ffCannotRead, AVERROR(ENOMEM));
    AVPacket* packet = Packet.get();
    AVFrame* frame = Frame.get();
    std::vector<float> converted;
    // An open span's samples: as many as the last one placed needs.
    std::size_t end = 0;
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
            Fail(ffCannotRead, made);
        const auto first = static_cast<std::int64_t>(std::llround((nextMs - fromMs) * FilmSampleRate / 1000));
        for (int i = 0; i < made; ++i) {
            const std::int64_t index = first + i;
            if (index < 0)
                continue;
            if (static_cast<std::size_t>(index) >= size) {
                if (!open) {
                    done = true;
                    break;
                }
                // An open span grows by half again, so that a long film is not copied at every frame.
                const std::size_t wanted = static_cast<std::size_t>(index) + 1;
                samples = sink.Resize(sink.Context, std::max(wanted, size + size / 2));
                if (!samples)
                    Fail(ffCannotRead, AVERROR(ENOMEM));
                size = std::max(wanted, size + size / 2);
            }
            samples[static_cast<std::size_t>(index)] = converted[static_cast<std::size_t>(i)];
            if (open)
                end = std::max(end, static_cast<std::size_t>(index) + 1);
        }
        nextMs += double(made) * 1000 / FilmSampleRate;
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
        if (packet->stream_index == StreamIndex) {
            const int code = avcodec_send_packet(decoder.Codec.get(), packet);
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_INVALIDDATA)
                Fail(ffCannotRead, code);
            receive();
        }
        av_packet_unref(packet);
    }
    if (read < 0 && read != AVERROR_EOF)
        Fail(ffCannotRead, read);
    if (!done) {
        avcodec_send_packet(decoder.Codec.get(), nullptr);
        receive();
        take(nullptr);
    }
    if (open && !sink.Resize(sink.Context, end) && end)
        Fail(ffCannotRead, AVERROR(ENOMEM));
}

namespace {

int ProbeEntry(const char* fileName, std::int32_t audioStream, TFilmProbe* probe, TFilmFailure* failure)
{
    return Guarded(failure, [&] { Probe(fileName, audioStream, *probe); });
}

TFilmReader* OpenEntry(const char* fileName, std::int32_t stream, TFilmFailure* failure)
{
    TFilmReader* reader = nullptr;
    Guarded(failure, [&] { reader = new TFilmReader(fileName, stream); });
    return reader;
}

int DecodeEntry(TFilmReader* reader, double fromMs, double toMs, const TFilmSink* sink, TFilmFailure* failure)
{
    return Guarded(failure, [&] { reader->Decode(fromMs, toMs, *sink); });
}

void CloseEntry(TFilmReader* reader)
{
    delete reader;
}

constexpr TFilmApi Api = {FilmApiVersion, sizeof(TFilmApi), ProbeEntry, OpenEntry, DecodeEntry, CloseEntry};

} // namespace

extern "C" __attribute__((visibility("default"))) const TFilmApi* KalveroFilmModule()
{
    return &Api;
}
