/*
 * Locates a shared library relative to the running program's folder, loads it on first use and
 * hands out the table its entry returns. FilmModule gets the path from FilmModulePath and accepts
 * the table only when its version and size match this program's. A step that fails ends in Fail,
 * which throws before the table is stored.
 */
#include "media/FilmLoader.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <system_error>

#include "core/Error.h"

namespace {

[[noreturn]] void Fail(const std::string& reason)
{
    throw TError("Cannot read films: the film module " + reason);
}

} // namespace

std::filesystem::path FilmModulePath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // A relative target would depend on the current folder, so it is refused like a failed read.
    if (error || !self.is_absolute())
        Fail("cannot be found: the program's own path is not known (" +
             (error ? error.message() : "/proc/self/exe is " + self.string()) + ")");
    return (self.parent_path() / KALVERO_FILM_MODULE_FROM_BIN / KALVERO_FILM_MODULE_NAME).lexically_normal();
}

const TFilmApi& FilmModule()
{
    static std::mutex lock;
    static const TFilmApi* loaded = nullptr;
    // Held through the whole load, so threads that arrive together load the module once.
    const std::lock_guard<std::mutex> held(lock);
    if (loaded)
        return *loaded;
    const std::filesystem::path path = FilmModulePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        Fail(path.string() + " is missing");
    // Kept loaded for the rest of the run: the readers of a film may come back to it at any time.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // Reading dlerror clears it, so its answer is kept for both uses.
        const char* reason = ::dlerror();
        Fail(path.string() + " does not load: " + (reason ? reason : "unknown reason"));
    }
    const auto entry = reinterpret_cast<TFilmModuleEntry>(::dlsym(module, FilmModuleEntryName));
    const TFilmApi* api = entry ? entry() : nullptr;
    if (!api) {
        ::dlclose(module);
        Fail(path.string() + " has no entry " + FilmModuleEntryName);
    }
    if (api->Version != FilmApiVersion) {
        // Copied first, since the table may go with the module at dlclose.
        const std::uint32_t version = api->Version;
        ::dlclose(module);
        Fail(path.string() + " is of version " + std::to_string(version) + ", not the version " +
             std::to_string(FilmApiVersion) + " of this program");
    }
    if (api->Size != sizeof(TFilmApi)) {
        const std::uint32_t size = api->Size;
        ::dlclose(module);
        Fail(path.string() + " has a table of " + std::to_string(size) + " bytes, not the " +
             std::to_string(sizeof(TFilmApi)) + " of this program");
    }
    // Stored only after both checks, so a failed call leaves null and the next starts afresh.
    loaded = api;
    return *loaded;
}
