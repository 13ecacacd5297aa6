// kalvero-retime: the window's Load, Convert and Save in one command, for scripts and whole seasons of episodes.
#include <string_view>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/RetimeTool.h"
#include "process/LastCatch.h"
#include "process/SignalPolicy.h"

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Memory given back to the heap stays there until the end, so that the next piece finds its pages ready. The
    // heap grows in the system's usual small steps: large ones made one processor need up to 3.5 times the address
    // space of all of them under `ulimit -v`, for no speed on any number of processors.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // A piece's output buffer is taken from the heap and given back to it, not mapped afresh each time, so that its
    // pages are not cleared by the system again for every piece.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
    SetSignalPolicy(TProgram::BatchTool);
    // Anything else, such as a failed allocation outside the job of a file, ends the tool with one line and status
    // 1, FILE untouched.
    return RunCatchingAll("kalvero-retime",
                          [&] { return RunRetimeTool(std::vector<std::string_view>(argv + 1, argv + argc)); });
}
