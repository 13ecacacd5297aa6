#include "ui/Busy.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/UserDialogs.h"

namespace {

/// How often, in milliseconds, the window paints and the progress dialog follows while work goes on.
constexpr int PaintInterval = 50;

/// Drops the user's input to one window and its controls.
class TInputDrop : public QObject {
public:
    explicit TInputDrop(QWidget& window) : FWindow(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed, so that no shortcut of the window fires.
            if (Ours(watched))
                event->accept();
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return Ours(watched);
        default:
            return false;
        }
    }

private:
    /// Whether the object is the window, one of its controls or the system window behind it.
    bool Ours(const QObject* watched) const
    {
        if (const auto* widget = qobject_cast<const QWidget*>(watched))
            return widget->window() == &FWindow;
        // A shortcut of the window.
        if (const auto* owner = qobject_cast<const QWidget*>(watched->parent()))
            return owner->window() == &FWindow;
        return watched == FWindow.windowHandle();
    }

    QWidget& FWindow;
};

// One command at a time: the depth of nested TBusy and the filter of the outermost.
int Depth = 0;
std::unique_ptr<TInputDrop> Drop;

} // namespace

TBusy::TBusy(QWidget& window, TUserDialogs& dialogs) : FWindow(window), FDialogs(dialogs)
{
    FStarted.start();
    FPainted.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Depth++ == 0) {
        Drop = std::make_unique<TInputDrop>(window);
        QCoreApplication::instance()->installEventFilter(Drop.get());
        // What a closed dialog covered is painted again before the work starts.
        QCoreApplication::processEvents();
    }
}

TBusy::~TBusy()
{
    if (--Depth == 0) {
        FDialogs.CloseProgress();
        // Input that came while the window was busy is dropped now, not taken as a new command.
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(Drop.get());
        Drop.reset();
    }
    QApplication::restoreOverrideCursor();
}

bool TBusy::Working() noexcept
{
    return Depth > 0;
}

void TBusy::Report(const std::string& stage, std::int64_t done, std::int64_t total)
{
    if (FStarted.elapsed() < FDialogs.ProgressDelay())
        return;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : -1;
    // The dialog follows each change of the stage or the share.
    if (stage == FStage && percent == FPercent)
        return;
    FStage = stage;
    FPercent = percent;
    FDialogs.ShowProgress(stage, percent);
}

void TBusy::Step(const std::string& stage, std::int64_t done, std::int64_t total)
{
    if (done > 0 && done < total && FPainted.elapsed() < PaintInterval)
        return;
    Report(stage, done, total);
    QCoreApplication::processEvents();
    FPainted.restart();
}

void TBusy::RunAside(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, tick);
    timer.start(PaintInterval);
    loop.exec();
    worker.join();
    FPainted.restart();
    if (failure)
        std::rethrow_exception(failure);
}

void TBusy::Aside(const std::string& stage, std::int64_t total,
                  const std::function<void(std::atomic<std::int64_t>& done)>& work)
{
    std::atomic<std::int64_t> done{0};
    Report(stage, 0, total);
    RunAside([&] { work(done); }, [&] { Report(stage, done.load(), total); });
    Report(stage, total, total);
}

void TBusy::AsideInStages(const std::string& stage, const std::function<void(const TStageReport& report)>& work)
{
    // What work said last, read by the window's thread at each tick.
    std::mutex lock;
    std::string now = stage;
    std::int64_t done = 0;
    constexpr std::int64_t total = 1000;
    const auto tell = [&] {
        std::unique_lock<std::mutex> held(lock);
        const std::string stageNow = now;
        const std::int64_t doneNow = done;
        held.unlock();
        Report(stageNow, doneNow, total);
    };
    Report(stage, 0, total);
    RunAside(
        [&] {
            work([&](std::string_view stageNow, double share) {
                const std::lock_guard<std::mutex> held(lock);
                now.assign(stageNow);
                done = static_cast<std::int64_t>(std::clamp(share, 0.0, 1.0) * total);
            });
        },
        tell);
    // The worker has ended: what it said last needs no lock.
    Report(now, total, total);
}
