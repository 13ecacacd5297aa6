/*
 * Derives names and staleness from the current fields on each call, caching nothing.
 */
#include "textmodel/LoadedFile.h"

std::string TLoadedFile::FileExt() const
{
    return Format == TFormat::MicroDvd ? ".sub" : ".srt";
}

std::string TLoadedFile::Name() const
{
    const std::size_t slash = FileName.rfind('/');
    return slash == std::string::npos ? FileName : FileName.substr(slash + 1);
}

bool TLoadedFile::ResultIsStale() const
{
    // Without a result nothing is stale; testing that first guards the dereference.
    return ResultChoice && *ResultChoice != Choice;
}
