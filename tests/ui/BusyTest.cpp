// Long work in the window: the busy cursor, the progress dialog with its stage and share, and no input taken while
// a command works.
#include <QApplication>
#include <QMimeData>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"
#include "ui/QtUserDialogs.h"

namespace {

/// A SubRip file of n subtitles, a few megabytes, so that the panes are filled in several pieces.
std::string LongSrt(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i) {
        const int ms = i * 1000;
        char timing[64];
        std::snprintf(timing, sizeof timing, "%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n", ms / 3600000,
                      ms / 60000 % 60, ms / 1000 % 60, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
        text += std::to_string(i) + "\n" + timing + "Subtitle number " + std::to_string(i) + ", long enough.\n\n";
    }
    return text;
}

/// Whether the list holds the stage with shares from 0 % to 100 %, rising.
bool RisesToTheEnd(const QStringList& progress, const QString& stage)
{
    int last = -1;
    for (const QString& entry : progress) {
        if (!entry.startsWith(stage + " "))
            continue;
        const int share = entry.mid(stage.size() + 1).chopped(1).toInt();
        if (share < last)
            return false;
        last = share;
    }
    return last == 100 && progress.contains(stage + " 0%");
}

} // namespace

class BusyTest : public QObject {
    Q_OBJECT
private slots:
    void longLoadShowsProgressAndTakesNoInput();
    void longConvertShowsProgressAndTakesNoInput();
    void inputIsDroppedWhileACommandWorks_data();
    void inputIsDroppedWhileACommandWorks();
    void quickWorkShowsNoProgressDialog();
    void exitAfterAProgressDialogIsClean();
};

void BusyTest::longLoadShowsProgressAndTakesNoInput()
{
    TTempFolder folder;
    const std::string file = folder.Write("long.srt", LongSrt(40000));
    TWindowRig rig;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    int busy = 0;
    bool closed = false;
    rig.Dialogs.WhileBusy = [&] {
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++busy;
        // The user clicks Load again, presses Ctrl+O and Ctrl+Q, and asks the window to close: all dropped.
        QTest::mouseClick(rig.Probe.btnLoad(), Qt::LeftButton);
        QTest::keyClick(rig.Probe.edtFirst(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(rig.Probe.edtFirst(), Qt::Key_Q, Qt::ControlModifier);
        closed = closed || rig.Form.close();
    };
    rig.Load(file);
    rig.Dialogs.WhileBusy = nullptr;

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // One Load, one open dialog: nothing was queued for later either.
    QCoreApplication::processEvents();
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    QVERIFY(!closed);
    QVERIFY(rig.Form.isVisible());
    QCOMPARE(rig.Dialogs.Progress.first(), QStringLiteral("Reading long.srt ?"));
    QVERIFY2(RisesToTheEnd(rig.Dialogs.Progress, "Showing long.srt"), qPrintable(rig.Dialogs.Progress.join(", ")));
    QCOMPARE(busy, rig.Dialogs.Progress.size());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(rig.Probe.FSubs().Count(), 160000);
    QCOMPARE(rig.Probe.Memo1().View()->document()->blockCount(), 160001);
    // Afterwards the window takes input again.
    QTest::keyClick(rig.Probe.edtFirst(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(rig.Dialogs.Opened.size(), 2);
}

void BusyTest::longConvertShowsProgressAndTakesNoInput()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("long.srt", LongSrt(40000)));
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    rig.Dialogs.Progress.clear();
    int clicks = 0;
    rig.Dialogs.WhileBusy = [&] {
        // A second click on Convert, by mouse and by Enter in a value box, is dropped, not queued.
        QTest::mouseClick(rig.Probe.btnConvert(), Qt::LeftButton);
        QTest::keyClick(rig.Probe.edtFirst(), Qt::Key_Return);
        ++clicks;
    };
    rig.Convert("00:00:02,000", "11:06:40,000");
    rig.Dialogs.WhileBusy = nullptr;
    QCoreApplication::processEvents();

    QVERIFY(clicks > 0);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QVERIFY2(RisesToTheEnd(rig.Dialogs.Progress, "Converting"), qPrintable(rig.Dialogs.Progress.join(", ")));
    QVERIFY2(RisesToTheEnd(rig.Dialogs.Progress, "Showing the result"), qPrintable(rig.Dialogs.Progress.join(", ")));
    QCOMPARE(rig.Dialogs.Progress.count(QStringLiteral("Converting 0%")), 1);
    QVERIFY(rig.Converted().startsWith(QStringLiteral("1\r\n00:00:02,000 --> 00:00:02,500\r\n")));
    QVERIFY(rig.Probe.btnSave()->isEnabled());
}

void BusyTest::inputIsDroppedWhileACommandWorks_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("keysInAValueBox") << "keys";
    QTest::newRow("tabToAnotherControl") << "tab";
    QTest::newRow("pageDownInTheOriginalPane") << "page";
    QTest::newRow("wheelOverTheOriginalPane") << "wheel";
    QTest::newRow("clickOnLoad") << "click";
    QTest::newRow("fileDroppedOnTheWindow") << "drop";
}

// Pins the filter that drops input while a command works: each kind of input, sent meanwhile, leaves no trace.
void BusyTest::inputIsDroppedWhileACommandWorks()
{
    QFETCH(QString, input);

    TTempFolder folder;
    const std::string other = folder.Write("other.sub", "{1}{2}a\n{3}{4}b\n");
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("long.srt", LongSrt(500)));
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    p.edtFirst()->setFocus();
    QScrollBar* scroll = p.Memo1().View()->verticalScrollBar();
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    int sent = 0;
    rig.Dialogs.WhileBusy = [&] {
        ++sent;
        QWidget* original = p.Memo1().View()->viewport();
        if (input == "keys") {
            QTest::keyClicks(p.edtFirst(), QStringLiteral("99"));
        } else if (input == "tab") {
            QTest::keyClick(p.edtFirst(), Qt::Key_Tab);
        } else if (input == "page") {
            QTest::keyClick(p.Memo1().View(), Qt::Key_PageDown);
        } else if (input == "wheel") {
            QWheelEvent wheel(QPointF(10, 10), original->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -240),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(original, &wheel);
        } else if (input == "click") {
            // Through the system's window, as the user's click comes.
            QTest::mouseClick(rig.Form.windowHandle(), Qt::LeftButton, {},
                              p.btnLoad()->mapTo(&rig.Form, p.btnLoad()->rect().center()));
        } else {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &drop, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p.edtFirst(), &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &drop, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p.edtFirst(), &dropped);
        }
    };
    rig.Convert("00:00:02,000", "11:06:40,000");
    rig.Dialogs.WhileBusy = nullptr;
    QCoreApplication::processEvents();

    QVERIFY(sent > 0);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:00:02,000"));
    QCOMPARE(QApplication::focusWidget(), p.edtFirst());
    QCOMPARE(scroll->value(), 0);
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    QCOMPARE(p.Loaded()->FileName, folder / "long.srt");
    QVERIFY(p.btnSave()->isEnabled());
}

void BusyTest::quickWorkShowsNoProgressDialog()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Dialogs.Delay = 60000;
    rig.Load(folder.Write("film.srt", LongSrt(3)));
    rig.Convert("00:00:01,000", "00:00:03,000");
    rig.Save(folder / "out.srt");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Dialogs.Progress, QStringList());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void BusyTest::exitAfterAProgressDialogIsClean()
{
    // The real dialogs, with the progress dialog at once, ended as the program ends them: the window first.
    class TQuickDialogs : public TQtUserDialogs {
    public:
        int ProgressDelay() const override { return 0; }
    };
    TTempFolder folder;
    const std::string file = folder.Write("film.srt", LongSrt(3));
    {
        TQuickDialogs dialogs;
        TfrmMain window(dialogs);
        dialogs.SetOwner(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.LoadFile(file);
        QCOMPARE(window.findChildren<QProgressDialog*>().size(), 1);
        QVERIFY(window.findChild<QProgressDialog*>()->isHidden());
    }
    // Deleted once, by the window that holds it, and then forgotten by the dialogs.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
}

QTEST_MAIN(BusyTest)
#include "BusyTest.moc"
