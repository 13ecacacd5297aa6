#include "bench/SubGenerator.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::uint64_t Seed = 20240601;

/// SplitMix64: a fixed, portable sequence, so a file of a given size is always the same file.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    /// A number from low to high, both included.
    int Between(int low, int high)
    {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t FState;
};

// Words of several languages in UTF-8, so that lines carry bytes above 0x7F as real files do.
constexpr std::string_view Words[] = {
    "the",    "and",         "you",   "what",   "we",     "have",   "to",     "go",      "now",    "I",
    "know",   "it",          "is",    "not",    "here",   "café",   "déjà",   "vu",      "naïve",  "Grüße",
    "Straße", "über",        "señor", "mañana", "œuvre",  "façade", "Ελλάδα", "привет",  "мир",    "こんにちは",
    "zürich", "smörgåsbord", "crème", "brûlée", "don't",  "come",   "back",   "tonight", "listen", "please",
    "wait",   "where",       "are",   "they",   "Jürgen", "Zoë",    "garçon",
};

std::string TextLine(TRandom& random)
{
    std::string line;
    const int words = random.Between(3, 8);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            line += ' ';
        line += Words[random.Next() % std::size(Words)];
    }
    line += "?!.,"[random.Next() % 4];
    return line;
}

/// "hh:mm:ss,mmm" for a count below 100 hours.
std::string TimeCode(std::int64_t ms)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}

/// A SubRip text line with, now and then, the tags that real files carry.
std::string SrtText(TRandom& random)
{
    const std::string text = TextLine(random);
    switch (random.Between(0, 9)) {
    case 0:
        return "<i>" + text + "</i>";
    case 1:
        return "<b>" + text + "</b>";
    case 2:
        return "<font color=\"#ffff00\">" + text + "</font>";
    default:
        return text;
    }
}

/// A step of a SubRip film, drawn in milliseconds for a film of a few hundred thousand subtitles, made shorter in
/// proportion for a longer one, so that count subtitles at 300 ms a step on average end within 95 hours and their
/// time codes keep two-digit hours: a million subtitles keep their steps, four million get a little over a quarter.
std::int64_t FilmStep(int drawn, int count)
{
    constexpr std::int64_t Budget = 95 * 3600000;
    constexpr std::int64_t MeanStep = 300;
    const std::int64_t length = MeanStep * count;
    return length <= Budget ? drawn : (drawn * Budget + length / 2) / length;
}

void AppendSrt(std::string& text, int count, TRandom& random)
{
    // Shown for 100 to 400 ms, the next one 150 to 450 ms later, or less in a film of more subtitles (FilmStep).
    std::int64_t start = 1000;
    std::string block;
    for (int i = 1; i <= count; ++i) {
        const std::int64_t stop = start + FilmStep(random.Between(100, 400), count);
        block = std::to_string(i) + "\r\n" + TimeCode(start) + " --> " + TimeCode(stop) + "\r\n" + SrtText(random) +
                "\r\n";
        if (random.Between(0, 2) == 0)
            block += SrtText(random) + "\r\n";
        block += "\r\n";
        text += block;
        start += FilmStep(random.Between(150, 450), count);
    }
}

void AppendSub(std::string& text, int count, TRandom& random)
{
    // Frames at 25 per second: a subtitle every two to six seconds, shown for one and a half to five.
    long start = 250;
    std::string line;
    for (int i = 0; i < count; ++i) {
        const long stop = start + random.Between(40, 125);
        line.assign(1, '{');
        line += std::to_string(start);
        line += "}{";
        line += std::to_string(stop);
        line += '}';
        if (random.Between(0, 5) == 0)
            line += "{y:i}";
        line += TextLine(random);
        if (random.Between(0, 2) == 0) {
            line += '|';
            line += TextLine(random);
        }
        line += "\r\n";
        text += line;
        start += random.Between(50, 150);
    }
}

} // namespace

std::string GenerateSrt(int count)
{
    TRandom random(Seed);
    std::string text;
    AppendSrt(text, count, random);
    return text;
}

std::string GenerateSub(int count)
{
    TRandom random(Seed);
    std::string text;
    AppendSub(text, count, random);
    return text;
}
