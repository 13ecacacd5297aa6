// The batch tool's whole run from its arguments to its exit status, for its main and for tests that run it in-process.
#pragma once

#include <string_view>
#include <vector>

#include "cli/BatchRetime.h"

/// Runs kalvero-retime with its arguments (argv without the program's name) and gives its exit status: 0 done, 1 a
/// file or the writing failed, 2 the command line is malformed. Each INPUT is done on its own, cut up as shape says.
/// A failed allocation outside the job of one file propagates, for the last catch.
int RunRetimeTool(const std::vector<std::string_view>& args, const TBatchShape& shape = {});
