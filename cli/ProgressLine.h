// A long step's stage and share on one line of standard error, drawn over itself, and only on a terminal.
#pragma once

#include <string>
#include <string_view>

/// The line "kalvero-retime: Reading film.mkv 42%" on standard error while a step runs, redrawn in place as the share
/// grows and wiped when it is done, so that what the tool says afterwards stands on a clean line. Nothing at all when
/// standard error is no terminal (a log, a pipe).
class TProgressLine {
public:
    TProgressLine();
    ~TProgressLine() { Clear(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    /// Shows stage with share (0 to 1) as a whole percent; the line is drawn again only when its text changes.
    void Show(std::string_view stage, double share);
    /// Wipes the line, when one is shown.
    void Clear() noexcept;

private:
    bool FTerminal;
    std::string FShown;
};
