// While a command works: the busy cursor, the progress dialog, and a window that paints but takes no input.
#pragma once

#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QWidget;
class TUserDialogs;

/// One command at work in the window, from construction to destruction. Meanwhile the busy cursor shows, and the
/// window's controls take no input: clicks and keys are dropped, not queued for later. Work that runs longer than
/// the dialogs' ProgressDelay shows the progress dialog with its stage and share done; the window paints while work
/// runs aside (Aside) or between the steps it tells (Step).
class TBusy {
public:
    TBusy(QWidget& window, TUserDialogs& dialogs);
    ~TBusy();
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

    /// Runs work, which must not touch Qt, on a thread of its own while the window paints; a failure of work is
    /// thrown here. work counts what it has done in done, out of total (0: the share is not known).
    void Aside(const std::string& stage, std::int64_t total,
               const std::function<void(std::atomic<std::int64_t>& done)>& work);
    /// Told by work aside of its stage and the share of it done, from 0 to 1, on work's own thread.
    using TStageReport = std::function<void(std::string_view stage, double share)>;
    /// Runs work aside as Aside does, starting at stage; work tells each stage it moves on to and its share.
    void AsideInStages(const std::string& stage, const std::function<void(const TStageReport& report)>& work);
    /// Tells how far work on this thread has got; now and then lets the window paint.
    void Step(const std::string& stage, std::int64_t done, std::int64_t total);

    /// Whether a command is at work.
    static bool Working() noexcept;

private:
    /// Runs work on a thread of its own while the window paints, tick called now and then on the window's thread; a
    /// failure of work is thrown here.
    void RunAside(const std::function<void()>& work, const std::function<void()>& tick);
    /// Shows or updates the progress dialog once the delay is over.
    void Report(const std::string& stage, std::int64_t done, std::int64_t total);

    QWidget& FWindow;
    TUserDialogs& FDialogs;
    QElapsedTimer FStarted;
    QElapsedTimer FPainted;
    // What the progress dialog shows, once it is shown.
    std::string FStage;
    int FPercent = -2;
};
