// Makes (or finds in the cache) a film for the sync benchmarks and prints where it is and where its truth is.
//   kalvero-gen-film [--seed N] [--minutes M] [--music DB] [--noise DB] [--fps N]    DB -100 for none
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bench/FilmMaker.h"

int main(int argc, char** argv)
{
    TFilmRecipe recipe;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--seed")
            recipe.Seed = static_cast<std::uint32_t>(std::stoul(value));
        else if (option == "--minutes")
            recipe.Minutes = std::stod(value);
        else if (option == "--music")
            recipe.MusicDb = std::stod(value);
        else if (option == "--noise")
            recipe.NoiseDb = std::stod(value);
        else if (option == "--fps")
            recipe.VideoFps = std::stoi(value);
        else {
            std::fprintf(stderr, "kalvero-gen-film: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    try {
        const TFilm film = MakeFilm(recipe);
        std::printf("%s\n%s\n", film.Path.c_str(), film.TruthSrt.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvero-gen-film: %s\n", e.what());
        return 1;
    }
    return 0;
}
