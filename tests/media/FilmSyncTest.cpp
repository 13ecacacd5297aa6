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
#include "tests/media/TestFilm.h"
#include "tests/sync/SyntheticFilm.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testing::StrEq;
using testing::ThrowsMessage;

/// One film for the whole suite: made once, about two and a half minutes long.
class FilmSync : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Folder = new TTempFolder;
        TTestFilm made = MakeTestFilm(Folder->Path());
        Truth = std::move(made.Truth);
        LengthMs = made.LengthMs;
        Film = std::move(made.Path);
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
                    errors.push_back(std::abs(MapByPoints(sync.Result.Points, double(sub.Cue.Start)) -
                                              sub.TrueStartMs));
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
        sub += "{" + std::to_string((cue.Start + 2000) * 25 / 1000) + "}{" +
               std::to_string((cue.End + 2000) * 25 / 1000) + "}line\n";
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
    const std::string badRef =
        Folder->Write("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n0:00:1,000x --> 00:00:04,000\n");
    try {
        AutoSync(input, TFormat::SubRip, badRef);
        ADD_FAILURE() << "a reference that does not read";
    } catch (const TError& e) {
        EXPECT_EQ(e.Line(), 6u);
    }
    const std::string noRate = Folder->Write("norate.sub", "{10}{20}x\n");
    EXPECT_THAT(
        [&] { AutoSync(input, TFormat::SubRip, noRate); },
        ThrowsMessage<TError>(StrEq("the frame rate of " + noRate + " is not known: it has no frame-rate header")));
}

} // namespace
