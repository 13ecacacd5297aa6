// The narrow boundary between the programs and the film module, the one part of them that calls FFmpeg's libraries:
// a table of plain functions, returned by one exported entry. Nothing but these plain types crosses it, and no
// exception: a failure comes back as its kind and FFmpeg's reason, and the program makes its message of them.
#pragma once

#include <cstddef>
#include <cstdint>

/// The version of the table: raised whenever a function or a type below changes, so that a module of another build
/// is refused on load rather than called wrongly.
inline constexpr std::uint32_t FilmApiVersion = 1;

/// The name of the module's one exported entry, of the type TFilmModuleEntry.
inline constexpr const char* FilmModuleEntryName = "KalveroFilmModule";

/// The samples a second of the decoded sound holds.
inline constexpr int FilmSampleRate = 16000;

/// What went wrong, as the program words it: "Cannot open FILE: REASON", "Cannot read FILE: REASON", "FILE has no
/// audio stream" or "FILE has no audio stream N".
enum TFilmFailureKind : std::int32_t {
    ffNone = 0,
    ffCannotOpen = 1,
    ffCannotRead = 2,
    ffNoAudioStream = 3,
};

/// A failure: its kind, and for ffCannotOpen and ffCannotRead FFmpeg's reason ("Invalid data found when processing
/// input"), always ended by a NUL.
struct TFilmFailure {
    TFilmFailureKind Kind = ffNone;
    char Reason[128] = {};
};

/// What a file holds of sound and picture.
struct TFilmProbe {
    /// The index of the audio stream in the file.
    std::int32_t Stream = -1;
    /// How long the sound lasts, in milliseconds; 0 when the file does not say.
    double DurationMs = 0;
    /// The rate of the first video stream, when HasVideoFrameRate.
    std::int32_t HasVideoFrameRate = 0;
    double VideoFrameRate = 0;
};

/// Where a span's samples go: Resize makes the caller's buffer hold size samples (those added are 0) and gives its
/// first, or null when it cannot.
struct TFilmSink {
    void* Context = nullptr;
    float* (*Resize)(void* context, std::size_t size) = nullptr;
};

/// A file opened for its audio stream, owned by the module.
struct TFilmReader;

/// The module's functions. Each returns, or fills, its failure; none throws.
struct TFilmApi {
    /// FilmApiVersion of the module's build, and the size of the table it returns.
    std::uint32_t Version;
    std::uint32_t Size;
    /// Opens fileName and finds its first audio stream, or with audioStream >= 0 its audio stream of that number,
    /// counted from 0 among the audio streams; nonzero when it fails.
    int (*Probe)(const char* fileName, std::int32_t audioStream, TFilmProbe* probe, TFilmFailure* failure);
    /// Opens fileName once for its stream of index stream; null when it fails.
    TFilmReader* (*Open)(const char* fileName, std::int32_t stream, TFilmFailure* failure);
    /// Decodes the stream from fromMs up to toMs (or, with toMs <= 0, its end) as 16 kHz mono into the sink: sample i
    /// stands at fromMs + i / 16 ms, and what the file lacks inside the span stays 0. Nonzero when it fails.
    int (*Decode)(TFilmReader* reader, double fromMs, double toMs, const TFilmSink* sink, TFilmFailure* failure);
    /// Closes what Open opened; null is nothing.
    void (*Close)(TFilmReader* reader);
};

/// The type of the module's entry: its table, whose Version and Size the program checks before it calls anything.
using TFilmModuleEntry = const TFilmApi* (*)();
