// Film modules that the programs must refuse: one of the next version of the table, and, built with KALVERO_NO_ENTRY,
// one without the entry.
#include "film/FilmApi.h"

#ifdef KALVERO_NO_ENTRY
extern "C" __attribute__((visibility("default"))) int NotTheFilmModule()
{
    return 0;
}
#else
namespace {
constexpr TFilmApi Api = {FilmApiVersion + 1, sizeof(TFilmApi), nullptr, nullptr, nullptr, nullptr};
} // namespace

extern "C" __attribute__((visibility("default"))) const TFilmApi* KalveroFilmModule()
{
    return &Api;
}
#endif
