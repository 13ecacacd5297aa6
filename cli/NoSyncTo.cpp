// A build without the automatic sync (no FFTW or FFmpeg's libraries where it is made): --sync-to is refused on the
// command line, so nothing here is ever asked to match.
#include "cli/SyncTo.h"

#include "core/Error.h"

std::optional<TSyncDefaults> AutoSyncDefaults()
{
    return std::nullopt;
}

struct TSyncToReference::TState {};

TSyncToReference::TSyncToReference(const TOptions&)
{
    throw TError("--sync-to is not available: this build of kalvero-retime has no automatic sync");
}

TSyncToReference::~TSyncToReference() = default;

TSyncFound TSyncToReference::Match(const TOptions&) const
{
    throw TError("--sync-to is not available: this build of kalvero-retime has no automatic sync");
}
