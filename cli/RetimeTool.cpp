#include "cli/RetimeTool.h"

#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "cli/DryRun.h"
#include "cli/FailureLine.h"
#include "cli/LineOutput.h"
#include "cli/Options.h"
#include "cli/SyncTo.h"
#include "core/Error.h"
#include "files/FileIdentity.h"

#ifndef KALVERO_VERSION
#define KALVERO_VERSION "unknown"
#endif

namespace {

/// Fails when two INPUTs are the same file (one device and inode), whatever their names: "a.srt ./a.srt", a link
/// to it, "out/../a.srt". Done once would be right, done twice in place it would be re-timed twice.
void CheckDistinctInputs(const std::vector<TInputFile>& inputs)
{
    std::vector<std::pair<const TInputFile*, TFileIdentity>> seen;
    for (const TInputFile& input : inputs) {
        const std::optional<TFileIdentity> file = TFileIdentity::OfName(input.Name);
        if (!file)
            continue;
        for (const auto& [earlier, identity] : seen) {
            if (identity.SameFile(*file))
                throw TError("'" + earlier->Name + "' and '" + input.Name + "' are the same file");
        }
        seen.emplace_back(&input, *file);
    }
}

} // namespace

int RunRetimeTool(const std::vector<std::string_view>& args, const TBatchShape& shape)
{
    TOptions options;
    try {
        options = ParseOptions(args);
        if (options.Action == TAction::Retime)
            CheckDistinctInputs(options.Inputs);
    } catch (const TError& e) {
        std::cerr << "kalvero-retime: " << OneLineMessage(e.what()) << '\n'
                  << UsageLine << '\n'
                  << "Try 'kalvero-retime --help' for more information.\n";
        return 2;
    }

    if (options.Action != TAction::Retime) {
        try {
            WriteToStandardOutput(options.Action == TAction::Help ? HelpText()
                                                                  : "kalvero-retime " KALVERO_VERSION "\n");
        } catch (const TError& e) {
            std::cerr << "kalvero-retime: " << e.what() << '\n';
            return 1;
        }
        return 0;
    }

    // The reference of --sync-to is read once, before any INPUT: a film's speech is found once for all of them.
    std::optional<TSyncToReference> reference;
    if (options.SyncTo) {
        try {
            reference.emplace(options);
        } catch (const TError& e) {
            std::cerr << FailureLine(options.SyncTo->Ref, e) << '\n';
            return 1;
        }
    }

    // Each INPUT on its own: a failure is reported and the others are still done. With several, every line names
    // the file it is about; those names are made first, so that a file's failure never needs memory to be told.
    const bool several = options.Inputs.size() > 1;
    std::vector<std::string> abouts;
    for (const TInputFile& input : options.Inputs)
        abouts.push_back(several ? EscapeControls(input.Name) + ": " : std::string());
    bool failed = false;
    for (std::size_t i = 0; i < options.Inputs.size(); ++i) {
        const std::string& about = abouts[i];
        try {
            TOptions one = ForInput(options, options.Inputs[i]);
            try {
                std::string foundBy;
                if (reference) {
                    TSyncFound found = reference->Match(one);
                    one.FoundPoints = std::move(found.Points);
                    foundBy = std::move(found.Report);
                }
                if (one.DryRun) {
                    WriteToStandardOutput(DryRunReport(one, shape, foundBy));
                    continue;
                }
                // Made before the job, for nothing may run out of memory once the result is in place.
                const std::string written =
                    one.Verbose ? "kalvero-retime: " + EscapeControls(one.Input) + ": written to " +
                                      (one.Output.empty() || one.Output == "-" ? "standard output"
                                                                               : EscapeControls(one.Output)) +
                                      "\n"
                                : std::string();
                // The result is written all the same; what the window's box would say goes to standard error.
                for (const std::string& warning : RetimeFile(one, shape))
                    std::cerr << "kalvero-retime: " << about << "warning: " << warning << '\n';
                // Said once the result is in place, so that after an interrupt the lines name the files done.
                std::cerr << written;
            } catch (const TError& e) {
                // A failure without a line of the file names the file when there are several.
                std::cerr << (several && !e.Line() ? "kalvero-retime: " + about + OneLineMessage(e.what())
                                                   : FailureLine(one.Input, e))
                          << '\n';
                failed = true;
            }
        } catch (const std::bad_alloc&) {
            // Memory that one file needs and cannot get is that file's failure; the others may still fit.
            std::cerr << "kalvero-retime: " << about << "Out of memory\n";
            failed = true;
        }
    }
    return failed ? 1 : 0;
}
