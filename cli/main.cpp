// kalvero-retime: the window's Load, Convert and Save in one command, for scripts and whole seasons of episodes.
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/BatchRetime.h"
#include "cli/DryRun.h"
#include "cli/FailureLine.h"
#include "cli/Options.h"
#include "core/Error.h"
#include "files/LastCatch.h"
#include "files/SignalPolicy.h"

#ifndef KALVERO_VERSION
#define KALVERO_VERSION "unknown"
#endif

namespace {

int Run(int argc, char** argv)
{
#ifdef __GLIBC__
    // A million records are made on all cores at once: growing the heap in large steps, and never giving it
    // back before the end, spares the threads from queueing for the address space.
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // A piece's output buffer is taken from the heap and given back to it, not mapped afresh each time, so that its
    // pages are not cleared by the system again for every piece.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
    SetSignalPolicy(TProgram::BatchTool);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    TOptions options;
    try {
        options = ParseOptions(args);
    } catch (const TError& e) {
        std::cerr << "kalvero-retime: " << OneLineMessage(e.what()) << '\n'
                  << UsageLine << '\n'
                  << "Try 'kalvero-retime --help' for more information.\n";
        return 2;
    }

    if (options.Action == TAction::Help) {
        std::cout << HelpText() << std::flush;
        return std::cout ? 0 : 1;
    }
    if (options.Action == TAction::Version) {
        std::cout << "kalvero-retime " KALVERO_VERSION "\n" << std::flush;
        return std::cout ? 0 : 1;
    }

    // Each INPUT on its own: a failure is reported and the others are still done. With several, every line names
    // the file it is about.
    const bool several = options.Inputs.size() > 1;
    bool failed = false;
    for (const TInputFile& input : options.Inputs) {
        const TOptions one = ForInput(options, input);
        const std::string about = several ? EscapeControls(one.Input) + ": " : std::string();
        try {
            if (one.DryRun) {
                std::cout << DryRunReport(one) << std::flush;
                continue;
            }
            // The result is written all the same; what the window's box would say goes to standard error.
            for (const std::string& warning : RetimeFile(one).Texts())
                std::cerr << "kalvero-retime: " << about << "warning: " << warning << '\n';
        } catch (const TError& e) {
            // A failure without a line of the file names the file when there are several.
            std::cerr << (several && !e.Line() ? "kalvero-retime: " + about + OneLineMessage(e.what())
                                               : FailureLine(one.Input, e))
                      << '\n';
            failed = true;
        } catch (const std::bad_alloc&) {
            // Memory that one file needs and cannot get is that file's failure; the others may still fit.
            std::cerr << "kalvero-retime: " << about << "Out of memory\n";
            failed = true;
        }
    }
    if (!std::cout)
        return 1;
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Anything else, such as a failed allocation outside the job of a file, ends the tool with one line and status
    // 1, FILE untouched.
    return RunCatchingAll("kalvero-retime", [&] { return Run(argc, argv); });
}
