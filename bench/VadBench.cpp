// The speech detectors side by side on films made from a seed: WebRTC's (its four modes), pocketsphinx's front end
// (sphinxbase's VAD), and ours (speech-band energy that moves at syllable rate). For each: the share of 10 ms frames
// inside cues that it calls speech, the share of frames between lines that it calls speech, and how well the sync
// finds damaged subtitles' true times on its track.
//   kalvero-vad-bench [--minutes M] [--seed N]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sphinxbase/cmd_ln.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>

#include "bench/FilmMaker.h"
#include "media/AudioDecode.h"
#include "media/AutoSync.h"
#include "sync/SyncMatch.h"

// WebRTC's detector is exported by Debian's audio-processing library without a header of its own.
extern "C" {
// Incomplete on purpose: the detector is handled only through pointers. C linkage carries no
// parameter types, so the linker cannot notice when a declaration here differs from the library's
// own.
struct WebRtcVadInst;
WebRtcVadInst* WebRtcVad_Create();
void WebRtcVad_Free(WebRtcVadInst* handle);
int WebRtcVad_Init(WebRtcVadInst* handle);
int WebRtcVad_set_mode(WebRtcVadInst* handle, int mode);
int WebRtcVad_Process(WebRtcVadInst* handle, int fs, const std::int16_t* audio_frame, std::size_t frame_length);
}

namespace {

// Samples in 10 ms. SphinxTrack's settings spell out 16000 samples and 100 frames a second as
// text, so a change of rate has to be made there too.
constexpr std::size_t Frame = SampleRate / 100;

// Scales samples from -1..1 to 16 bits, dropping the fraction: 0.5 gives 16383. The clamp comes
// before the cast because converting a float beyond the integer's range is undefined.
std::vector<std::int16_t> Pcm(const std::vector<float>& samples)
{
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::clamp(samples[i] * 32767.0f, -32767.0f, 32767.0f));
    return pcm;
}

// One weight of 0 or 1 for each 10 ms. The detector adapts to what it has heard, so the frames go
// in film order and every mode starts with a fresh instance.
TTrack WebRtcTrack(const std::vector<std::int16_t>& pcm, int mode)
{
    WebRtcVadInst* vad = WebRtcVad_Create();
    if (!vad || WebRtcVad_Init(vad) != 0 || WebRtcVad_set_mode(vad, mode) != 0)
        throw std::runtime_error("WebRTC's detector did not start");
    TTrack track;
    // Whole frames only: with 160 to a frame, 1650 samples give 10 weights and the last 50 samples
    // are left out.
    for (std::size_t at = 0; at + Frame <= pcm.size(); at += Frame)
        track.Weights.push_back(WebRtcVad_Process(vad, SampleRate, pcm.data() + at, Frame) == 1 ? 1.0f : 0.0f);
    WebRtcVad_Free(vad);
    return track;
}

// Feeds the front end in the same 10 ms steps as WebRtcTrack and reads its speech state after
// each, so weight i means the same stretch of film in both tracks. The cepstra are computed but
// not used.
TTrack SphinxTrack(const std::vector<std::int16_t>& pcm, const char* threshold)
{
    // The settings are name and value pairs, all text, and the closing nullptr ends the variable
    // argument list.
    cmd_ln_t* config = cmd_ln_init(nullptr, fe_get_args(), TRUE, "-samprate", "16000", "-frate", "100",
                                   "-remove_silence", "yes", "-vad_threshold", threshold, nullptr);
    fe_t* fe = config ? fe_init_auto_r(config) : nullptr;
    if (!fe)
        throw std::runtime_error("pocketsphinx's front end did not start");
    fe_start_utt(fe);
    std::vector<mfcc_t> cepstra(std::size_t(64) * fe_get_output_size(fe));
    // Row pointers into the one block above, which must keep its size while they are in use.
    std::vector<mfcc_t*> rows(64);
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = cepstra.data() + r * fe_get_output_size(fe);
    TTrack track;
    for (std::size_t at = 0; at + Frame <= pcm.size(); at += Frame) {
        const std::int16_t* p = pcm.data() + at;
        std::size_t left = Frame;
        // Each call moves p on and lowers left by what it consumed, and overwrites frames with the
        // number of rows written, so the capacity of 64 is set anew every turn.
        while (left > 0) {
            int32 frames = 64, first = 0;
            fe_process_frames(fe, &p, &left, rows.data(), &frames, &first);
        }
        track.Weights.push_back(fe_get_vad_state(fe) ? 1.0f : 0.0f);
    }
    // Ending the utterance may flush one last frame into the first row; it gets no weight, so the
    // track keeps one per step.
    int32 frames = 0;
    fe_end_utt(fe, cepstra.data(), &frames);
    fe_free(fe);
    cmd_ln_free_r(config);
    return track;
}

struct TSplitDamage {
    const char* Name;
    double Rate;
    std::int64_t OffsetMs;
    // On the subtitles' clock, after offset and rate are undone, not in film time.
    std::int64_t SplitAtMs;
    std::int64_t SplitMs; // above 0 a scene the film holds more, below 0 one it lacks
};

/// Film time = rate * (subtitle time with the split undone) + offset; the subtitles of a scene the film lacks and of
/// one it holds more are left out of the errors.
std::vector<std::pair<TCue, double>> Damaged(const std::vector<TCue>& truth, const TSplitDamage& d)
{
    std::vector<std::pair<TCue, double>> subs;
    for (const TCue& cue : truth) {
        // The inverse of the formula above. With the "insert" damage of Measure, a cue at 310000
        // gives 310900, inside the added scene, and is dropped; one at 340000 gives 340900 and
        // then 310900.
        double u = (double(cue.Start) - double(d.OffsetMs)) / d.Rate;
        const double length = double(cue.End - cue.Start) / d.Rate;
        if (d.SplitMs > 0 && u >= double(d.SplitAtMs)) {
            if (u < double(d.SplitAtMs + d.SplitMs))
                continue;
            u -= double(d.SplitMs);
        } else if (d.SplitMs < 0 && u >= double(d.SplitAtMs)) {
            // SplitMs is negative, so this moves the cue later: in the "cut" damage 248200 becomes
            // 308200, which leaves a minute without subtitles.
            u -= double(d.SplitMs);
        }
        if (u >= 0)
            subs.push_back({{std::llround(u), std::llround(u + length)}, double(cue.Start)});
    }
    return subs;
}

// Prints one row of the table. The track needs one weight per TrackBinMs, counted from the film's
// start, and the cues are the true ones in film time.
void Measure(const char* name, const TTrack& track, const std::vector<TCue>& cues)
{
    std::vector<bool> inside(track.Weights.size(), false);
    for (const TCue& cue : cues)
        for (std::int64_t t = cue.Start; t < cue.End; t += TrackBinMs)
            if (static_cast<std::size_t>(t / TrackBinMs) < inside.size())
                inside[static_cast<std::size_t>(t / TrackBinMs)] = true;
    double in = 0, inN = 0, out = 0, outN = 0;
    for (std::size_t i = 0; i < track.Weights.size(); ++i) {
        const double speech = track.Weights[i] >= 0.5f ? 1 : 0;
        (inside[i] ? in : out) += speech;
        (inside[i] ? inN : outN) += 1;
    }
    // The splits lie four and five minutes in, so a film shorter than that tests them as plain
    // offsets.
    const TSplitDamage damages[] = {
        {"offset", 1, 7300, 0, 0},
        {"rate", 25 / (24000.0 / 1001), -2100, 0, 0},
        {"cut", 1, 1800, 240000, -60000},
        {"insert", 1, -900, 300000, 30000},
    };
    // The floor of 1 makes an empty class print 0 instead of dividing by zero.
    std::printf("%-22s %7.1f %8.1f", name, 100 * in / std::max(1.0, inN), 100 * out / std::max(1.0, outN));
    std::vector<double> all;
    for (const TSplitDamage& d : damages) {
        const auto subs = Damaged(cues, d);
        std::vector<TCue> input;
        for (const auto& sub : subs)
            input.push_back(sub.first);
        const TSyncResult result = MatchCues(input, track);
        std::vector<double> errors;
        for (const auto& sub : subs)
            errors.push_back(std::abs(MapByPoints(result.Points, double(sub.first.Start)) - sub.second));
        // Sorted so that the middle element is the median and the last the largest.
        std::sort(errors.begin(), errors.end());
        all.insert(all.end(), errors.begin(), errors.end());
        std::printf("  %s %5.0f/%-6.0f %4.1f", d.Name, errors[errors.size() / 2], errors.back(), result.Confidence);
    }
    std::sort(all.begin(), all.end());
    const auto within = std::count_if(all.begin(), all.end(), [](double e) { return e <= 200; });
    std::printf("  within 200 ms %5.1f %%\n", 100.0 * double(within) / double(all.size()));
}

} // namespace

int main(int argc, char** argv)
{
    TFilmRecipe base;
    base.Minutes = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--minutes")
            base.Minutes = std::stod(argv[i + 1]);
        else if (option == "--seed")
            base.Seed = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
    }
    // Keep sphinxbase's log off the figures.
    err_set_logfp(nullptr);
    struct TKind {
        const char* Name;
        double MusicDb, NoiseDb;
    };
    // A level of -100 dB is a factor of 0.00001 in amplitude, which in practice leaves that sound
    // out.
    const TKind kinds[] = {{"music -15 dB", -15, -100},
                           {"noise -14 dB", -100, -14},
                           {"music and noise -15 dB", -15, -15}};
    for (const TKind& kind : kinds) {
        TFilmRecipe recipe = base;
        recipe.MusicDb = kind.MusicDb;
        recipe.NoiseDb = kind.NoiseDb;
        const TFilm film = MakeFilm(recipe);
        const TAudioInfo info = ProbeAudio(film.Path);
        // Decoded once and shared by the six library runs below; ours works from the film's path.
        const std::vector<std::int16_t> pcm = Pcm(DecodeSpan(film.Path, info.Stream, 0, 0));
        std::printf("\n%s, %.0f minutes, %zu cues, seed %u\n", kind.Name, recipe.Minutes, film.Cues.size(),
                    recipe.Seed);
        std::printf("%-22s %7s %8s  %s\n", "detector", "in_cue%", "between%",
                    "sync error median/largest ms and confidence per damage");
        for (int mode = 0; mode <= 3; ++mode)
            Measure(("webrtc mode " + std::to_string(mode)).c_str(), WebRtcTrack(pcm, mode), film.Cues);
        Measure("pocketsphinx vad 2.0", SphinxTrack(pcm, "2.0"), film.Cues);
        Measure("pocketsphinx vad 3.5", SphinxTrack(pcm, "3.5"), film.Cues);
        Measure("ours", FilmSpeechTrack(film.Path), film.Cues);
    }
    return 0;
}
