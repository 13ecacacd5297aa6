#include "cli/ProgressLine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "cli/FailureLine.h"

namespace {

/// Writes text to standard error as it is; a terminal that takes no more loses only the progress.
void Put(const std::string& text) noexcept
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

TProgressLine::TProgressLine() : FTerminal(::isatty(STDERR_FILENO) == 1) {}

void TProgressLine::Show(std::string_view stage, double share)
{
    if (!FTerminal)
        return;
    const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100));
    std::string line = "kalvero-retime: " + EscapeControls(stage) + " " + std::to_string(percent) + "%";
    if (line == FShown)
        return;
    // Back to the start of the line, the new text, and blanks over what is left of a longer one.
    const std::size_t blanks = FShown.size() > line.size() ? FShown.size() - line.size() : 0;
    Put("\r" + line + std::string(blanks, ' ') + std::string(blanks, '\b'));
    FShown = std::move(line);
}

void TProgressLine::Clear() noexcept
{
    if (FShown.empty())
        return;
    try {
        Put("\r" + std::string(FShown.size(), ' ') + "\r");
    } catch (...) {
        // Out of memory for the blanks: the line stays, and the next text starts after a line break.
        Put("\n");
    }
    FShown.clear();
}
