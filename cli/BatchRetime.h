// The whole job of kalvero-retime: load as the window's Load does, convert as its Convert does, save as its Save does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "core/ResultWarnings.h"
#include "files/PieceConversion.h"
#include "process/Workers.h"

/// How the job is cut up: the size of its pieces, the threads beside the calling one, and how much output is
/// gathered before it is written.
struct TBatchShape {
    std::size_t PieceBytes = std::size_t(1) << 20;
    unsigned Threads = WorkerLimit(UsableCpuCount());
    std::size_t OutputBytes = std::size_t(1) << 20;
};

/// What the options ask of the conversion: the format, "." as the decimal separator (the tool reads no regional
/// settings), and the change of frame rate of --fps.
TConversionSetup ConversionSetupOf(const TOptions& options);

/// Re-times options.Input into options.Output and gives what the window would warn about, a sentence each; fails with
/// the message the window would show, and then leaves no output file behind. A MicroDVD file without lines gives empty
/// output.
std::vector<std::string> RetimeFile(const TOptions& options, const TBatchShape& shape = {});
