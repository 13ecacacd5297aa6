/*
 * Builds a film whose speech times are known exactly, so that a sync result can be measured
 * against them. A seeded generator lays out spoken lines and their cues; the sound is then mixed
 * second by second with a synthetic score and pink noise and piped to ffmpeg, which adds the black
 * video. Spoken lines are cached once for all recipes, finished films in a folder for each recipe.
 * The order of the random draws is part of the result: one more draw in the dialogue loop changes
 * what follows it.
 */
#include "bench/FilmMaker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The position counts: it numbers the cached WAV files and is worked out again from an utterance's
// index in MakeFilm. A sentence changed in place would keep its old sound until the cache is
// emptied. The texts go into a shell command between single quotes, so they hold no apostrophe.
const char* const Sentences[] = {
    "Where were you last night",
    "I told you, at the station",
    "Nobody saw you there",
    "Then ask the driver",
    "The driver is gone",
    "Gone where",
    "That is what I am asking you",
    "We should leave before the rain",
    "I am not going anywhere",
    "Put the kettle on, please",
    "They found the car by the river",
    "Whose car was it",
    "Nobody knows yet",
    "You knew all along",
    "I knew nothing of the kind",
    "Then why are you shaking",
    "It is cold in here",
    "Sit down and tell me everything",
    "Where do I begin",
    "At the beginning, as always",
    "The letter came this morning",
    "Did you read it",
    "Of course I read it, it was addressed to me",
    "Your brother called again",
    "Tell him I am out",
    "He says it cannot wait",
    "Everything can wait",
    "Look at the time",
    "We have missed the last train",
    "Then we walk",
    "In these shoes",
    "Take mine",
    "Listen to me, just this once",
    "I have been listening for years",
    "What happened to the money",
    "Ask your friend the lawyer",
    "He is no friend of mine",
    "Open the window, it smells of smoke",
    "Someone was here before us",
    "Keep your voice down",
};
// Three voices at two speeds give six utterances for each sentence, stored side by side.
const char* const Voices[] = {"en+m3", "en+f2", "en-us+m1"};
const int Speeds[] = {150, 178};

// The ffmpeg command in MakeFilm names the same rate as "-ar 48000"; the two have to change
// together.
constexpr int OutRate = 48000;

/// One spoken line: its samples at 48 kHz, with the silence espeak-ng leaves at either end cut off.
struct TUtterance {
    std::vector<float> Samples;
};

// Little-endian, as WAV stores numbers: 80 BB 00 00 gives 48000. Each char goes through uint8_t
// first, since a negative char would spread ones into the higher bytes. The caller makes sure that
// four bytes are there.
std::uint32_t Le32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

/// A 16-bit mono WAV file, resampled to OutRate by linear interpolation and cut to where it is not silent.
TUtterance ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 bytes are the RIFF header (12), a plain "fmt " chunk (24) and the head of "data" (8). A
    // file that cannot be opened reads as empty and fails here too.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
        throw std::runtime_error(path + " is no WAV file");
    std::uint32_t rate = 0;
    std::size_t data = 0, size = 0;
    // Walks the chunks, each a four-letter id, a length and that many bytes, because others may
    // stand before "data".
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        std::uint32_t length = Le32(bytes, at + 4);
        // The rate lies 4 bytes into the chunk's body, after the format tag and the channel count,
        // hence 12 from its start.
        if (id == "fmt ")
            rate = Le32(bytes, at + 12);
        if (id == "data") {
            data = at + 8;
            // espeak-ng writing to a file leaves the length at its largest when it cannot seek back.
            size = std::min<std::size_t>(length, bytes.size() - data);
            break;
        }
        // A chunk of odd length is followed by a padding byte: length 5 moves on by 14.
        at += 8 + length + (length & 1);
    }
    // Chunks start at byte 12 or later, so a data offset of 0 can only mean that none was found.
    if (!rate || !data)
        throw std::runtime_error(path + " holds no sound");
    std::vector<float> in16(size / 2);
    for (std::size_t i = 0; i < in16.size(); ++i)
        in16[i] = float(std::int16_t(std::uint16_t(std::uint8_t(bytes[data + 2 * i])) |
                                     std::uint16_t(std::uint8_t(bytes[data + 2 * i + 1])) << 8)) /
                  32768.0f;
    // Silence is judged against the file's own peak, below 2% of it. With a peak of 0 no sample is
    // below the limit and nothing is cut.
    float peak = 0;
    for (const float s : in16)
        peak = std::max(peak, std::abs(s));
    std::size_t first = 0, last = in16.size();
    while (first < last && std::abs(in16[first]) < 0.02f * peak)
        ++first;
    while (last > first && std::abs(in16[last - 1]) < 0.02f * peak)
        --last;
    TUtterance u;
    // Input samples for each output sample: 22050 Hz gives about 0.459.
    const double step = double(rate) / OutRate;
    // Stopping while x + 1 is below last keeps in16[i + 1] inside the part that was kept.
    for (double x = double(first); x + 1 < double(last); x += step) {
        const auto i = static_cast<std::size_t>(x);
        const double f = x - double(i);
        u.Samples.push_back(float(in16[i] * (1 - f) + in16[i + 1] * f));
    }
    return u;
}

/// Every line in every voice and speed, spoken once into the cache and read back.
std::vector<TUtterance> Utterances(const fs::path& folder)
{
    fs::create_directories(folder);
    std::vector<std::string> commands, files;
    for (std::size_t s = 0; s < std::size(Sentences); ++s)
        for (const char* voice : Voices)
            for (const int speed : Speeds) {
                const std::string file =
                    (folder / (std::to_string(s) + "-" + voice + "-" + std::to_string(speed) + ".wav")).string();
                // Files lists the utterances in the order of the loops, cached or not; commands
                // holds just the missing ones.
                files.push_back(file);
                // The sound is spoken into a .tmp file and moved only on success, so an
                // interrupted run leaves no half file that this test would accept.
                if (!fs::exists(file))
                    commands.push_back("espeak-ng -v " + std::string(voice) + " -s " + std::to_string(speed) + " -w '" +
                                       file + ".tmp' '" + Sentences[s] + "' && mv '" + file + ".tmp' '" + file + "'");
            }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when it does not know, hence at least one thread.
    for (unsigned t = 0; t < std::max(1u, std::min(8u, std::thread::hardware_concurrency())); ++t)
        threads.emplace_back([&] {
            // The atomic increment hands each command to one thread.
            for (std::size_t i; (i = next++) < commands.size();)
                if (std::system(commands[i].c_str()) != 0)
                    failed = true;
        });
    for (std::thread& t : threads)
        t.join();
    // Thrown only after the joins: destroying a thread that is still joinable ends the program.
    if (failed)
        throw std::runtime_error("espeak-ng failed (is it installed?)");
    std::vector<TUtterance> all;
    for (const std::string& file : files)
        all.push_back(ReadWav(file));
    return all;
}

/// A film score: chords that change every few seconds, and a tune whose notes come 3 to 7 a second (as syllables do),
/// each note with overtones up into the speech band, from a table of one sine period.
class TScore {
public:
    // The standard fixes the numbers of mt19937 but not those of the distributions, so another
    // standard library may make another tune from the same seed.
    explicit TScore(std::uint32_t seed) : FRandom(seed)
    {
        for (std::size_t i = 0; i < FTable.size(); ++i)
            FTable[i] = float(std::sin(2 * std::numbers::pi * double(i) / double(FTable.size())));
    }

    // One sample at OutRate. The level is whatever the sums give; MakeFilm measures it and scales.
    float Next()
    {
        // The counters start at 0, so the first call draws a chord and a note. A chord is a major
        // triad, 0, 4 and 7 semitones above a root that lies 0 to 11 semitones over 110 Hz.
        if (FChordLeft-- <= 0) {
            std::uniform_int_distribution<int> root(0, 11), length(2 * OutRate, 4 * OutRate);
            const double base = 110 * std::pow(2.0, root(FRandom) / 12.0);
            const double intervals[] = {0, 4, 7};
            for (std::size_t v = 0; v < 3; ++v)
                FChord[v] = base * std::pow(2.0, intervals[v] / 12.0) / OutRate;
            FChordLeft = length(FRandom);
        }
        if (FNoteLeft-- <= 0) {
            // The 15 steps of the scale match the range 0 to 14 and span two octaves, 330 to 1320
            // Hz.
            std::uniform_int_distribution<int> step(0, 14), length(OutRate / 7, OutRate / 3);
            const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
            FNote = 330 * std::pow(2.0, scale[step(FRandom)] / 12.0) / OutRate;
            FNoteLength = FNoteLeft = length(FRandom);
        }
        // Each overtone keeps its own phase when the pitch changes, so the wave runs on without a
        // jump.
        double chord = 0;
        for (std::size_t v = 0; v < 3; ++v)
            for (int h = 1; h <= 4; ++h)
                chord += Sine(FChordPhase[v][h - 1], FChord[v] * h) / h;
        double note = 0;
        for (int h = 1; h <= 6; ++h)
            note += Sine(FNotePhase[h - 1], FNote * h) / h;
        // A note strikes and fades over its length.
        const double age = 1 - double(FNoteLeft) / double(std::max(1, FNoteLength));
        // Age runs from 0 to 1, so a note starts at zero, is struck within its first twentieth and
        // ends near 0.05, which avoids a click between notes.
        const double envelope = std::min(1.0, age * 20) * std::exp(-3 * age);
        return float(0.25 * chord + 0.6 * note * envelope);
    }

private:
    // Phase counts periods and is kept below 1: 0.25 reads entry 1024, the sine's top. The mask
    // works because the table's size is a power of two.
    float Sine(double& phase, double step)
    {
        phase += step;
        phase -= std::floor(phase);
        return FTable[static_cast<std::size_t>(phase * double(FTable.size())) & (FTable.size() - 1)];
    }

    std::mt19937 FRandom;
    std::array<float, 4096> FTable{};
    // Frequencies are kept as periods per sample: 110 Hz is about 0.0023.
    std::array<double, 3> FChord{};
    std::array<std::array<double, 4>, 3> FChordPhase{};
    std::array<double, 6> FNotePhase{};
    double FNote = 0;
    int FChordLeft = 0, FNoteLeft = 0, FNoteLength = 1;
};

/// Pink noise of RMS 1: Paul Kellet's filter over white noise, scaled by what it gives over its first seconds.
class TPink {
public:
    // Measures ten seconds with FScale still at 1, then sets it. The filter and the generator run
    // on from there, already settled.
    explicit TPink(std::uint32_t seed) : FRandom(seed)
    {
        double energy = 0;
        for (int i = 0; i < OutRate * 10; ++i) {
            const double v = Next();
            energy += v * v;
        }
        FScale = 1 / std::sqrt(energy / (OutRate * 10));
    }

    double Next()
    {
        const double w = FWhite(FRandom);
        FB[0] = 0.99886 * FB[0] + w * 0.0555179;
        FB[1] = 0.99332 * FB[1] + w * 0.0750759;
        FB[2] = 0.96900 * FB[2] + w * 0.1538520;
        FB[3] = 0.86650 * FB[3] + w * 0.3104856;
        FB[4] = 0.55000 * FB[4] + w * 0.5329522;
        FB[5] = -0.7616 * FB[5] - w * 0.0168980;
        // FB[6] still holds the previous sample's white noise here, so it must be renewed after
        // the sum.
        const double v = FB[0] + FB[1] + FB[2] + FB[3] + FB[4] + FB[5] + FB[6] + w * 0.5362;
        FB[6] = w * 0.115926;
        return v * FScale;
    }

private:
    std::mt19937 FRandom;
    std::normal_distribution<double> FWhite{0, 1};
    std::array<double, 7> FB{};
    double FScale = 1;
};

// 3723004 gives "01:02:03,004". Expects no negative time; MakeFilm holds the cue starts at 0 or
// above.
std::string SrtTime(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", (long long)(ms / 3600000),
                  (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    return text;
}

// The defaults give "film-v1-seed2031-120min-music-15-noise-15-lead300-fps25". Nothing here tells
// of the sentences or the mixing, so after a change to those, cached films stay in use unless the
// prefix changes. A new recipe field belongs in the key as well.
std::string Key(const TFilmRecipe& r)
{
    char key[160];
    std::snprintf(key, sizeof key, "film-v1-seed%u-%gmin-music%g-noise%g-lead%lld-fps%d", r.Seed, r.Minutes, r.MusicDb,
                  r.NoiseDb, (long long)r.LeadMs, r.VideoFps);
    return key;
}

} // namespace

std::string FilmCacheFolder()
{
    // A variable that is set but empty counts as not set.
    if (const char* set = std::getenv("KALVERO_FILM_CACHE"); set && *set)
        return set;
    return (fs::temp_directory_path() / "kalvero-sync-films").string();
}

TFilm MakeFilm(const TFilmRecipe& recipe)
{
    const fs::path cache = FilmCacheFolder();
    const fs::path folder = cache / Key(recipe);
    TFilm film{(folder / "film.mkv").string(), (folder / "truth.srt").string(), {}, {}};
    const fs::path timeline = folder / "timeline.txt";
    if (fs::exists(timeline) && fs::exists(film.Path)) {
        std::ifstream in(timeline);
        TCue cue, speech;
        // Reads the four numbers in the order in which the end of this function writes them.
        while (in >> cue.Start >> cue.End >> speech.Start >> speech.End) {
            film.Cues.push_back(cue);
            film.Speech.push_back(speech);
        }
        return film;
    }
    fs::create_directories(folder);
    const std::vector<TUtterance> lines = Utterances(cache / "lines");

    // The dialogue: a line, a gap of 0.3 to 4 s, now and then a pause of up to 20 s; each cue from the line's start
    // give or take LeadMs to a little after its end.
    std::mt19937 random(recipe.Seed);
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    // LeadMs must not be negative, as a distribution needs its lower bound first.
    std::uniform_int_distribution<std::int64_t> lead(-recipe.LeadMs, recipe.LeadMs), linger(200, 700), gap(300, 4000),
        pause(5000, 20000);
    std::uniform_int_distribution<int> pauses(0, 9);
    const auto total = static_cast<std::int64_t>(recipe.Minutes * 60000);
    std::vector<std::size_t> spoken;
    for (std::int64_t t = 20000;;) {
        const std::size_t u = pick(random);
        const auto length = static_cast<std::int64_t>(lines[u].Samples.size() * 1000 / OutRate);
        // Keeps cues apart even when one comes as early as it can: with LeadMs 300 and the last
        // cue ending at 25000, the line starts at 25400 or later and its cue at 25100 or later.
        const std::int64_t start = std::max(t, film.Cues.empty() ? 0 : film.Cues.back().End + 100 + recipe.LeadMs);
        // Five seconds stay free at the end, more than the 700 ms a cue may linger. A film too
        // short for one line gets none.
        if (start + length + 5000 > total)
            break;
        const std::int64_t cueStart = std::max<std::int64_t>(0, start + lead(random));
        film.Speech.push_back({start, start + length});
        film.Cues.push_back({cueStart, start + length + linger(random)});
        // Cues, Speech and spoken grow together: one index means the same line in all three.
        spoken.push_back(u);
        // One line in ten is followed by a long pause.
        t = start + length + (pauses(random) == 0 ? pause(random) : gap(random));
    }

    // Speech at a tenth of full scale (its RMS while it sounds), music and noise at their levels below it.
    double energy = 0, count = 0;
    for (const TUtterance& u : lines)
        for (const float s : u.Samples) {
            energy += double(s) * s;
            ++count;
        }
    const double speechGain = 0.1 / std::sqrt(energy / std::max(1.0, count));
    // Seeds of their own keep the music and noise apart from the dialogue's draws.
    TScore score(recipe.Seed + 1);
    double scoreEnergy = 0;
    // The film's music goes on from where these 20 measured seconds stop.
    for (int i = 0; i < OutRate * 20; ++i) {
        const double s = score.Next();
        scoreEnergy += s * s;
    }
    // Decibels to amplitude: -15 gives 0.178, so music at an RMS of about 0.018 against the
    // speech's 0.1.
    const double musicGain =
        recipe.MusicDb > -90 ? 0.1 * std::pow(10, recipe.MusicDb / 20) / std::sqrt(scoreEnergy / (OutRate * 20)) : 0;
    const double noiseLevel = recipe.NoiseDb > -90 ? 0.1 * std::pow(10, recipe.NoiseDb / 20) : 0;
    TPink pink(recipe.Seed + 2);

    // Ends in .mkv because ffmpeg picks the container by the extension.
    const std::string temporary = film.Path + ".tmp.mkv";
    // The colour source has no end of its own; -shortest stops the video with the sound.
    const std::string command =
        "ffmpeg -v error -y -f s16le -ar 48000 -ac 2 -i - -f lavfi -i color=c=black:s=160x90:r=" +
        std::to_string(recipe.VideoFps) +
        " -map 1:v -map 0:a -shortest -c:v libx264 -preset ultrafast -c:a aac -b:a 128k '" + temporary + "'";
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe)
        throw std::runtime_error("cannot start ffmpeg");
    // Two hours are 345,600,000 samples, and the product before the division needs 64 bits.
    const std::int64_t samples = total * OutRate / 1000;
    std::vector<std::int16_t> block;
    std::size_t nextLine = 0;
    std::vector<std::pair<std::int64_t, std::size_t>> sounding;
    // One second at a time, so that a long film is not held in memory whole.
    for (std::int64_t from = 0; from < samples; from += OutRate) {
        const std::int64_t to = std::min(samples, from + OutRate);
        std::vector<double> mix(static_cast<std::size_t>(to - from), 0.0);
        // Speech is in order of start, so one index going forward finds the lines that begin
        // before this block ends.
        while (nextLine < film.Speech.size() && film.Speech[nextLine].Start * OutRate / 1000 < to) {
            sounding.push_back({film.Speech[nextLine].Start * OutRate / 1000, spoken[nextLine]});
            ++nextLine;
        }
        // A line may cross blocks: one of 20000 samples starting at 40000 gives 8000 to the first
        // block and 12000 to the second.
        for (const auto& [at, u] : sounding) {
            const std::vector<float>& s = lines[u].Samples;
            for (std::int64_t i = std::max(from, at); i < to && i - at < std::int64_t(s.size()); ++i)
                mix[static_cast<std::size_t>(i - from)] += speechGain * s[static_cast<std::size_t>(i - at)];
        }
        std::erase_if(sounding,
                      [&](const auto& p) { return p.first + std::int64_t(lines[p.second].Samples.size()) <= to; });
        block.resize(mix.size() * 2);
        for (std::size_t i = 0; i < mix.size(); ++i) {
            double v = mix[i] + musicGain * score.Next();
            if (noiseLevel > 0)
                v += noiseLevel * pink.Next();
            // Clamped before the cast, since converting a double outside the range of int16_t is
            // undefined.
            const auto q = static_cast<std::int16_t>(std::clamp(v * 32767, -32767.0, 32767.0));
            block[2 * i] = block[2 * i + 1] = q;
        }
        if (std::fwrite(block.data(), sizeof(std::int16_t), block.size(), pipe) != block.size()) {
            pclose(pipe);
            throw std::runtime_error("ffmpeg stopped taking the sound");
        }
    }
    // Waits until ffmpeg has finished the file; only then may it take its final name.
    if (pclose(pipe) != 0)
        throw std::runtime_error("ffmpeg failed: " + command);
    fs::rename(temporary, film.Path);

    std::ofstream srt(film.TruthSrt, std::ios::binary);
    // Dividing an utterance's index by the six variants gives its sentence: 13 / 6 is 2, the third
    // one.
    for (std::size_t i = 0; i < film.Cues.size(); ++i)
        srt << i + 1 << "\r\n"
            << SrtTime(film.Cues[i].Start) << " --> " << SrtTime(film.Cues[i].End) << "\r\n"
            << Sentences[spoken[i] / (std::size(Voices) * std::size(Speeds))] << "\r\n\r\n";
    srt.close();
    // Written last: a film whose timeline is there was made whole.
    std::ofstream out(timeline.string() + ".tmp");
    for (std::size_t i = 0; i < film.Cues.size(); ++i)
        out << film.Cues[i].Start << ' ' << film.Cues[i].End << ' ' << film.Speech[i].Start << ' ' << film.Speech[i].End
            << '\n';
    out.close();
    // Closed and then renamed, so that the timeline appears under its name complete.
    fs::rename(timeline.string() + ".tmp", timeline);
    return film;
}
