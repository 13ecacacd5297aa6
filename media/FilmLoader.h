// The film module, loaded the first time a film is read: the programs link none of FFmpeg's libraries themselves.
#pragma once

#include <filesystem>

#include "film/FilmApi.h"

/// Where the programs load the film module from: a path fixed at build time from the running program's own folder
/// (/proc/self/exe), never one the environment or the current folder chooses. /usr/bin/kalvero-retime ->
/// /usr/lib/kalvero/kalvero-film.so, the same under any prefix. Fails with "Cannot read films: the film module cannot
/// be found: REASON" when the program's own path is not known.
std::filesystem::path FilmModulePath();

/// The film module's table, the module loaded on the first call and kept loaded; safe on any thread. Fails with
/// "Cannot read films: the film module PATH is missing", "... PATH does not load: REASON", "... PATH has no entry
/// KalveroFilmModule" or "... PATH is of version N, not the version M of this program", and tries again on the next
/// call.
const TFilmApi& FilmModule();
