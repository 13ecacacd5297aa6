// The media side and the whole search on films made here: espeak-ng speaks each line at its true time, a little
// early or late, over noise and a tune between the lines, and the ffmpeg command muxes it with black video.
#include "media/AutoSync.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "media/AudioDecode.h"
#include "tests/files/TempFolder.h"
#include "tests/sync/SyntheticFilm.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testing::StrEq;
using testing::ThrowsMessage;

const char* const Lines[] = {
    "Where were you last night", "I told you, at the station", "Nobody saw you there", "Then ask the driver",
    "The driver is gone", "Gone where", "That is what I am asking you", "We should leave before the rain",
    "I am not going anywhere", "Put the kettle on, please", "They found the car by the river", "Whose car was it",
    "Nobody knows yet", "You knew all along", "I knew nothing of the kind", "Then why are you shaking",
    "It is cold in here", "Sit down and tell me everything", "Where do I begin", "At the beginning, as always",
    "The letter came this morning", "Did you read it", "Your brother called again", "Tell him I am out",
    "He says it cannot wait", "Look at the time", "We have missed the last train", "Then we walk",
    "Someone was here before us", "Keep your voice down",
};

void RunCommand(const std::string& command)
{
    ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
}

std::string SrtTime(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", (long long)(ms / 3600000), (long long)(ms / 60000 % 60),
                  (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    return text;
}

std::string Srt(const std::vector<TCue>& cues)
{
    std::string text;
    for (std::size_t i = 0; i < cues.size(); ++i)
        text += std::to_string(i + 1) + "\n" + SrtTime(cues[i].Start) + " --> " + SrtTime(cues[i].End) + "\nline\n\n";
    return text;
}

/// One film for the whole suite: made once, about two and a half minutes long.
class FilmSync : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Folder = new TTempFolder;
        std::mt19937 random(9);
        std::uniform_int_distribution<std::int64_t> lead(-250, 250), gap(900, 4000);
        std::string inputs, filters, mix;
        std::int64_t t = 6000;
        for (std::size_t i = 0; i < std::size(Lines); ++i) {
            const std::string wav = *Folder / ("line" + std::to_string(i) + ".wav");
            RunCommand("espeak-ng -v en -s 165 -w " + wav + " '" + Lines[i] + "'");
            // The cue lasts as long as the line takes, and a little longer.
            const std::int64_t spoken = std::int64_t(std::strlen(Lines[i])) * 65 + 400;
            const std::int64_t start = t, delay = std::max<std::int64_t>(0, start + lead(random));
            Truth.push_back({start, start + spoken + 300});
            inputs += " -i " + wav;
            filters += "[" + std::to_string(i) + "]adelay=" + std::to_string(delay) + ":all=1[l" + std::to_string(i) + "];";
            mix += "[l" + std::to_string(i) + "]";
            t = start + spoken + gap(random);
        }
        LengthMs = t + 5000;
        const std::string seconds = std::to_string(double(LengthMs) / 1000);
        const std::string sound = *Folder / "sound.wav";
        // Pink noise 15 dB under the speech, and a slow tune of two tones under it all.
        RunCommand("ffmpeg -y" + inputs + " -filter_complex \"" + filters + mix + "amix=inputs=" + std::to_string(std::size(Lines)) +
            ":normalize=0[speech];anoisesrc=c=pink:seed=31:a=0.04:d=" + seconds + "[noise];sine=f=220:d=" + seconds +
            ",volume=0.05[tune];sine=f=330:d=" + seconds + ",volume=0.04[tune2];[speech][noise][tune][tune2]amix=inputs=4:normalize=0:duration=longest\" -ar 22050 -ac 1 " + sound);
        Film = *Folder / "film.mkv";
        RunCommand("ffmpeg -y -f lavfi -i color=c=black:s=160x90:r=25 -i " + sound +
            " -shortest -c:v libx264 -preset ultrafast -c:a aac " + Film);
    }
    static void TearDownTestSuite() { delete Folder; }

    static TTempFolder* Folder;
    static std::vector<TCue> Truth;
    static std::int64_t LengthMs;
    static std::string Film;
};

TTempFolder* FilmSync::Folder = nullptr;
std::vector<TCue> FilmSync::Truth;
std::int64_t FilmSync::LengthMs = 0;
std::string FilmSync::Film;

TEST_F(FilmSync, SoundComesBackAtItsLengthInSpans)
{
    const TAudioInfo info = ProbeAudio(Film);
    EXPECT_NEAR(info.DurationMs, double(LengthMs), 200);
    ASSERT_TRUE(info.VideoFrameRate);
    EXPECT_DOUBLE_EQ(*info.VideoFrameRate, 25);
    // A span from the middle holds what the whole file holds there, in the same place to 2 ms (a decoder that starts
    // after a seek settles within a frame, and the resampler's delay is a few samples).
    const std::vector<float> whole = DecodeSpan(Film, info.Stream, 0, 0);
    const std::vector<float> span = DecodeSpan(Film, info.Stream, 30000, 40000);
    ASSERT_EQ(span.size(), 10u * SampleRate);
    ASSERT_GT(whole.size(), 40u * SampleRate);
    double best = -1;
    int bestLag = 0;
    for (int lag = -320; lag <= 320; ++lag) {
        double sum = 0;
        for (std::size_t i = 0; i < span.size(); i += 2)
            sum += double(span[i]) * whole[static_cast<std::size_t>(std::int64_t(30 * SampleRate + i) + lag)];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_LE(std::abs(bestLag), 32);
    // One thread reading span after span from one opened file finds the speech that threads of their own find.
    const TTrack alone = FilmSpeechTrack(Film, -1, 1);
    const TTrack together = FilmSpeechTrack(Film, -1, 4);
    ASSERT_GT(double(alone.LengthMs()), 2 * FilmSpanMs);
    EXPECT_EQ(alone.Weights, together.Weights);
}

struct TFilmRow {
    const char* Name;
    TDamage Damage;
    bool AdCue;
};

// Both modes, every damage: against the film's own sound, and against a correctly timed subtitle whose cues start up to
// 100 ms from the truth, some merged or split. The speech of a run of 15 lines starts on average up to 100 ms from
// its cues (each line up to 250 ms early or late), so a part of the film is placed within 150 ms of its cues.
TEST_F(FilmSync, DamagedSubtitlesComeBackToTheirTimes)
{
    const TFilmRow rows[] = {
        {"Offset", {-2300, 1, {}}, false},
        {"Rate", {800, 25 / (24000.0 / 1001), {}}, false},
        {"CutAndAdCue", {1000, 1, {{60000, 20000, true}}}, true},
        {"InsertedScene", {-1500, 1, {{60000, 30000, false}}}, false},
    };
    const std::string reference = Folder->Write("reference.srt", Srt(OtherLanguage(Truth, 5)));
    for (const bool film : {true, false})
        for (const TFilmRow& row : rows) {
            SCOPED_TRACE(std::string(row.Name) + (film ? " against the film" : " against a reference subtitle"));
            std::vector<TDamagedCue> subs = Damage(Truth, row.Damage);
            std::vector<TCue> cues;
            for (const TDamagedCue& sub : subs)
                cues.push_back(sub.Cue);
            if (row.AdCue)
                cues.insert(cues.begin(), TCue{500, 2500});
            const std::string input = Folder->Write(std::string(row.Name) + ".srt", Srt(cues));
            const TAutoSync sync = AutoSync(input, TFormat::SubRip, film ? Film : reference);
            EXPECT_EQ(sync.RefIsFilm, film);
            EXPECT_GT(sync.Result.Confidence, MinReliableConfidence);
            EXPECT_EQ(sync.Result.Segments.size(), row.Damage.Splits.size() + 1);
            std::vector<double> errors;
            for (const TDamagedCue& sub : subs)
                if (sub.InFilm)
                    errors.push_back(std::abs(MapByPoints(sync.Result.Points, double(sub.Cue.Start)) - sub.TrueStartMs));
            std::sort(errors.begin(), errors.end());
            EXPECT_LT(errors[errors.size() / 2], film ? 150 : 50);
            EXPECT_LT(errors.back(), film ? 250 : 100);
            if (row.AdCue) {
                ASSERT_FALSE(sync.Result.Strays.empty());
                EXPECT_EQ(sync.Input.Cues[sync.Result.Strays[0]].Start, 500);
            }
        }
}

TEST_F(FilmSync, ReferenceSubtitleAndMicroDvdInput)
{
    // A .sub at 25 frames a second, two seconds late, against a correctly timed .srt.
    const std::string ref = Folder->Write("ref.srt", Srt(Truth));
    std::string sub = "{1}{1}25\n";
    for (const TCue& cue : Truth)
        sub += "{" + std::to_string((cue.Start + 2000) * 25 / 1000) + "}{" + std::to_string((cue.End + 2000) * 25 / 1000) + "}line\n";
    const std::string input = Folder->Write("late.sub", sub);
    const TAutoSync sync = AutoSync(input, TFormat::MicroDvd, ref);
    EXPECT_FALSE(sync.RefIsFilm);
    EXPECT_EQ(sync.InputFps, 25);
    ASSERT_EQ(sync.Points.size(), 2u);
    // 2 s is 50 frames.
    EXPECT_NEAR(double(sync.Points[0].Old - sync.Points[0].New), 50, 1);
    EXPECT_NEAR(double(sync.Points[1].Old - sync.Points[1].New), 50, 1);
}

TEST(AutoSync, AnUncertainCueIsNamedByItsLineInTheFile)
{
    TAutoSync sync;
    sync.Input.Cues = {{100, 200, 3}, {300, 400, 8}};
    EXPECT_EQ(UncertainNote(sync, {1, 1, 0.55}), "uncertain: line 8 could belong to either side");
}

TEST_F(FilmSync, BadReferencesSayWhatIsWrong)
{
    const std::string input = Folder->Write("input.srt", Srt(Truth));
    const std::string missing = *Folder / "missing.mkv";
    EXPECT_THAT([&] { AutoSync(input, TFormat::SubRip, missing); },
                ThrowsMessage<TError>(StrEq("Cannot open " + missing + ": No such file or directory")));
    const std::string corrupt = Folder->Write("corrupt.mkv", std::string(4096, '\x5a'));
    EXPECT_THAT([&] { AutoSync(input, TFormat::SubRip, corrupt); },
                ThrowsMessage<TError>(StartsWith("Cannot open " + corrupt + ": ")));
    const std::string picture = *Folder / "picture.mkv";
    RunCommand("ffmpeg -y -f lavfi -i color=c=black:s=64x36:r=25:d=3 -c:v libx264 -preset ultrafast " + picture);
    EXPECT_THAT([&] { AutoSync(input, TFormat::SubRip, picture); },
                ThrowsMessage<TError>(StrEq(picture + " has no audio stream")));
    const std::string silent = *Folder / "silent.wav";
    RunCommand("ffmpeg -y -f lavfi -i anullsrc=r=16000:cl=mono -t " + std::to_string(LengthMs / 1000) + " " + silent);
    EXPECT_THAT([&] { AutoSync(input, TFormat::SubRip, silent); }, ThrowsMessage<TError>(StrEq(silent + " is silent")));
    const std::string brief = *Folder / "brief.wav";
    RunCommand("ffmpeg -y -f lavfi -i sine=f=440:d=20 " + brief);
    EXPECT_THAT([&] { AutoSync(input, TFormat::SubRip, brief); },
                ThrowsMessage<TError>(HasSubstr("far shorter than the subtitles of " + input)));
    const std::string badRef = Folder->Write("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n0:00:1,000x --> 00:00:04,000\n");
    try {
        AutoSync(input, TFormat::SubRip, badRef);
        ADD_FAILURE() << "a reference that does not read";
    } catch (const TError& e) {
        EXPECT_EQ(e.Line(), 6u);
    }
    const std::string noRate = Folder->Write("norate.sub", "{10}{20}x\n");
    EXPECT_THAT([&] { AutoSync(input, TFormat::SubRip, noRate); },
                ThrowsMessage<TError>(StrEq("the frame rate of " + noRate + " is not known: it has no frame-rate header")));
}

} // namespace
