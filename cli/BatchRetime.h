// The whole job of kalvero-retime: load as the window's Load does, convert as its Convert does, save as its Save does.
#pragma once

#include <cstddef>

#include "cli/Options.h"
#include "core/ResultWarnings.h"
#include "files/Workers.h"

/// How the job is cut up: the size of its pieces, the threads beside the calling one, and how much output is
/// gathered before it is written.
struct TBatchShape {
    std::size_t PieceBytes = std::size_t(1) << 20;
    unsigned Threads = WorkerLimit(UsableCpuCount());
    std::size_t OutputBytes = std::size_t(1) << 20;
};

/// Re-times options.Input into options.Output and gives what the window would warn about; fails with the message the
/// window would show, and then leaves no output file behind. A MicroDVD file without lines gives empty output.
TResultWarnings RetimeFile(const TOptions& options, const TBatchShape& shape = {});
