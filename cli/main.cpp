// kalvero-retime: the window's Load, Convert and Save in one command, for scripts and whole seasons of episodes.
#include <string_view>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/RetimeTool.h"
#include "files/LastCatch.h"
#include "files/SignalPolicy.h"

int main(int argc, char** argv)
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
    // Anything else, such as a failed allocation outside the job of a file, ends the tool with one line and status
    // 1, FILE untouched.
    return RunCatchingAll("kalvero-retime", [&] {
        return RunRetimeTool(std::vector<std::string_view>(argv + 1, argv + argc));
    });
}
