// A film made for the sync tests: espeak-ng speaks each line at its true time, a little early or late, over noise and
// a tune between the lines, and the ffmpeg command muxes it with black video at 25 frames a second.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sync/CueTrack.h"

/// Runs a shell command, its output dropped; fails the test's set-up when it fails.
inline void RunCommand(const std::string& command)
{
    if (std::system((command + " > /dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

/// "01:02:03,004" for 3723004 ms.
inline std::string SrtTime(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", (long long)(ms / 3600000),
                  (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    return text;
}

/// A SubRip file of the cues, each block's text "line".
inline std::string Srt(const std::vector<TCue>& cues)
{
    std::string text;
    for (std::size_t i = 0; i < cues.size(); ++i)
        text += std::to_string(i + 1) + "\n" + SrtTime(cues[i].Start) + " --> " + SrtTime(cues[i].End) + "\nline\n\n";
    return text;
}

/// A film of about two and a half minutes: its name, how long it lasts, and the true cue of each spoken line.
struct TTestFilm {
    std::string Path;
    std::int64_t LengthMs = 0;
    std::vector<TCue> Truth;
};

/// The lines the film speaks.
inline constexpr const char* TestFilmLines[] = {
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
    "Your brother called again",
    "Tell him I am out",
    "He says it cannot wait",
    "Look at the time",
    "We have missed the last train",
    "Then we walk",
    "Someone was here before us",
    "Keep your voice down",
};

/// The film's plan, which needs no command: where each line is spoken (its delay, a little off its cue's start).
struct TTestFilmPlan {
    TTestFilm Film;
    std::vector<std::int64_t> DelaysMs;
};

inline TTestFilmPlan PlanTestFilm(const std::filesystem::path& folder)
{
    TTestFilmPlan plan;
    std::mt19937 random(9);
    std::uniform_int_distribution<std::int64_t> lead(-250, 250), gap(900, 4000);
    std::int64_t t = 6000;
    for (const char* const line : TestFilmLines) {
        // The cue lasts as long as the line takes, and a little longer.
        const std::int64_t spoken = std::int64_t(std::strlen(line)) * 65 + 400;
        const std::int64_t start = t;
        plan.DelaysMs.push_back(std::max<std::int64_t>(0, start + lead(random)));
        plan.Film.Truth.push_back({start, start + spoken + 300});
        t = start + spoken + gap(random);
    }
    plan.Film.LengthMs = t + 5000;
    plan.Film.Path = (folder / "film.mkv").string();
    return plan;
}

/// Makes the film of the plan: the sound of each line and of the whole in its folder, the film last, under its name
/// only once it is whole.
inline void MakeFilmOfPlan(const TTestFilmPlan& plan)
{
    const std::filesystem::path folder = std::filesystem::path(plan.Film.Path).parent_path();
    std::string inputs, filters, mix;
    for (std::size_t i = 0; i < std::size(TestFilmLines); ++i) {
        const std::string wav = (folder / ("line" + std::to_string(i) + ".wav")).string();
        RunCommand("espeak-ng -v en -s 165 -w " + wav + " '" + TestFilmLines[i] + "'");
        inputs += " -i " + wav;
        filters += "[" + std::to_string(i) + "]adelay=" + std::to_string(plan.DelaysMs[i]) + ":all=1[l" +
                   std::to_string(i) + "];";
        mix += "[l" + std::to_string(i) + "]";
    }
    const std::string seconds = std::to_string(double(plan.Film.LengthMs) / 1000);
    const std::string sound = (folder / "sound.wav").string();
    // Pink noise 15 dB under the speech, and a slow tune of two tones under it all.
    RunCommand(
        "ffmpeg -y" + inputs + " -filter_complex \"" + filters + mix + "amix=inputs=" +
        std::to_string(std::size(TestFilmLines)) + ":normalize=0[speech];anoisesrc=c=pink:seed=31:a=0.04:d=" + seconds +
        "[noise];sine=f=220:d=" + seconds + ",volume=0.05[tune];sine=f=330:d=" + seconds +
        ",volume=0.04[tune2];[speech][noise][tune][tune2]amix=inputs=4:normalize=0:duration=longest\" -ar 22050 -ac 1 " +
        sound);
    const std::string made = (folder / "film.part.mkv").string();
    RunCommand("ffmpeg -y -f lavfi -i color=c=black:s=160x90:r=25 -i " + sound +
               " -shortest -c:v libx264 -preset ultrafast -c:a aac " + made);
    std::filesystem::rename(made, plan.Film.Path);
}

/// Makes the film as folder/film.mkv, the sound of each line and of the whole beside it.
inline TTestFilm MakeTestFilm(const std::filesystem::path& folder)
{
    const TTestFilmPlan plan = PlanTestFilm(folder);
    MakeFilmOfPlan(plan);
    return plan.Film;
}

/// The film in folder, made there by the first of the test processes that asks for it while the others wait: the
/// processes of one test binary, which the test runner starts one per test, share one film.
inline TTestFilm SharedTestFilm(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const int lock = ::open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock " + (folder / "lock").string());
    const TTestFilmPlan plan = PlanTestFilm(folder);
    try {
        if (!std::filesystem::exists(plan.Film.Path))
            MakeFilmOfPlan(plan);
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return plan.Film;
}
