// The window at start: its controls, geometry, keyboard order, panes and closing.
#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <QTextBlock>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <QTextCursor>
#include <functional>
#include <memory>
#include <string>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"
#include "ui/QtUserDialogs.h"

namespace {

/// The controls of the right-hand column that must show whole: their text is never cut off.
QList<QWidget*> ColumnControls(TfrmMainProbe& p)
{
    // The bar of a stray cue and the list of sync points are left out because only one of them
    // shows at a time; nothingIsCutOff adds the one that does, along with the panes and their
    // captions.
    return {p.btnLoad(), p.btnRecent(),   p.Label1(),      p.edtFirst(),   p.Label2(),
            p.edtLast(), p.btnConvert(),  p.btnModes(),    p.btnSave(),    p.btnSaveAs(),
            p.lblHelp(), p.lblEncoding(), p.cmbEncoding(), p.lblAnchors(), p.lblRetime()};
}

/// Why a control is cut off in its window, or empty when it shows whole: narrower than its text needs, shorter than
/// its wrapped text, or reaching beyond the window. In a column that scrolls (only on a screen too small for it) it
/// must lie within what the scroll bar reaches.
QString CutOff(QWidget* control)
{
    // A label that wraps has no single minimum size, as its height depends on its width. It is
    // asked how high its text gets at its present width: if that is 39 pixels and the label has
    // 26, the last lines are lost. Other controls are held to their minimum size hint in both
    // directions.
    const auto* label = qobject_cast<QLabel*>(control);
    if (label && label->wordWrap()) {
        if (!label->text().isEmpty() && label->heightForWidth(label->width()) > label->height())
            return control->objectName() + " is taller than its room";
    } else if (control->width() < control->minimumSizeHint().width() ||
               control->height() < control->minimumSizeHint().height()) {
        return control->objectName() + QStringLiteral(" %1x%2 is smaller than its %3x%4")
                                           .arg(control->width())
                                           .arg(control->height())
                                           .arg(control->minimumSizeHint().width())
                                           .arg(control->minimumSizeHint().height());
    }
    // The limit is the window unless the control sits in a scroll area. That is found by climbing
    // the parents: a QScrollArea holds a viewport and the viewport holds the content, so the area
    // is the grandparent of its content widget. The comparison with scroll->widget() makes sure
    // that the widget reached is that content.
    QWidget* within = control->window();
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll =
                qobject_cast<QScrollArea*>(up->parentWidget() ? up->parentWidget()->parentWidget() : nullptr);
            scroll && scroll->widget() == up) {
            // Content higher than the viewport can be reached only through the scroll bar, so a
            // hidden bar means that part of the column cannot be seen.
            if (up->height() > scroll->viewport()->height() && !scroll->verticalScrollBar()->isVisible())
                return control->objectName() + " lies in a column that does not scroll";
            // Here the place within the content counts, not the place in the window, so a control
            // that is merely scrolled out of view still passes.
            if (CutOff(scroll).isEmpty() &&
                up->rect().contains(QRect(control->mapTo(up, QPoint(0, 0)), control->size())))
                return {};
            within = up;
            break;
        }
    // mapTo turns the control's corner into the coordinates of the limiting widget, and contains
    // wants the whole rectangle inside. A control 30 wide at x 640 does not fit a window 657 wide,
    // since it would end at 670.
    if (!within->rect().contains(QRect(control->mapTo(within, QPoint(0, 0)), control->size())))
        return control->objectName() + " reaches beyond the window";
    return {};
}

} // namespace

// Each private slot is one test with a window of its own, and a slot ending in _data supplies the
// rows for its namesake. Most tests drive a TWindowRig, whose dialogs answer from a script and log
// what they were asked; everyBoxIsCaptionedKalvero opens the real boxes instead. Tests that depend
// on focus or keys first wait for the window to be active, as there is no reliable focus widget
// before that.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithNothingToConvert();
    void opensAtDesignSizeWithinTheScreen();
    void panesTakeTheExtraRoom();
    void nothingIsCutOff_data();
    void nothingIsCutOff();
    void remembersSizeFolderAndRecentFiles();
    void everyBoxIsCaptionedKalvero();
    void tabVisitsControlsInDesignOrder();
    void enterPressesOnlyTheFocusedButton();
    void enterInConvertedPaneBreaksTheLine();
    void keyboardShortcutsRunTheCommands();
    void closingWithoutTypedWorkAsksNothing();
    void paneOperations_data();
    void paneOperations();
    void hiddenPaneViewFollowsOnlyWhenShown();
    void typedTextIsTakenBackInDisplayEncoding_data();
    void typedTextIsTakenBackInDisplayEncoding();
    void undoAndRedoTyping_data();
    void undoAndRedoTyping();
};

void WindowTest::startsWithNothingToConvert()
{
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    // Before any Load the boxes hold no made-up values, only the form of one in grey.
    for (QLineEdit* edit : {p.edtFirst(), p.edtLast()}) {
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->placeholderText(), QStringLiteral("hh:mm:ss,mmm or frame"));
    }
    for (TButton* button : {p.btnConvert(), p.btnSave(), p.btnSaveAs()})
        QVERIFY(!button->isEnabled());
    QVERIFY(!p.cmbEncoding()->isEnabled());
    QVERIFY(!p.Loaded());
    QVERIFY(p.barStray()->isHidden());
    QCOMPARE(p.lblAnchors()->text(), QString());
    QCOMPARE(p.Memo1().MarkedLines(), std::vector<int>());
    // With no file remembered the menu still holds one entry, a disabled one, so it never opens
    // empty.
    QCOMPARE(p.mnuRecent()->actions().size(), 1);
    QVERIFY(!p.mnuRecent()->actions().first()->isEnabled());
    // The Open dialog lists both formats together first, and every file last.
    QCOMPARE(QtNameFilters(TFileDialog::Filter),
             QStringList({"Subtitles (*.sub *.srt)", "Sub files (*.sub)", "Srt files (*.srt)", "All files (*)"}));
    QCOMPARE(p.OpenDialog1().FilterIndex(), 1);

    rig.Form.show();
    // The focus and the native window can be asked about only after showing: focusWidget needs an
    // active window, and windowHandle is null until the native window exists.
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    QCOMPARE(QApplication::focusWidget(), p.btnLoad());
    QCOMPARE(rig.Form.windowHandle()->title(), QStringLiteral("Kalvero"));
}

void WindowTest::opensAtDesignSizeWithinTheScreen()
{
    TWindowRig rig;
    // The design's size is meant for a font 13 pixels high and grows with the font. At 13 pixels
    // the scale is 1 and the window 657 by 446; at 26 pixels it is 2 and the window 1314 by 892.
    const double scale = QFontMetrics(rig.Form.font()).height() / 13.0;
    const QSize design(qRound(657 * scale), qRound(446 * scale));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    // The design's size where the screen holds it, else as much as it holds: frame and all within the screen.
    if (screen.width() >= design.width() + 100 && screen.height() >= design.height() + 100) {
        QCOMPARE(rig.Form.size(), design);
    } else {
        QVERIFY(rig.Form.width() <= design.width() && rig.Form.height() <= design.height());
        QVERIFY2(rig.Form.frameGeometry().height() <= screen.height(), qPrintable(QString::number(screen.height())));
        QVERIFY(rig.Form.frameGeometry().width() <= screen.width());
    }
    // It can be made smaller and larger.
    QVERIFY(rig.Form.minimumWidth() < rig.Form.width());
    QVERIFY(rig.Form.maximumWidth() > screen.width());
    QVERIFY(rig.Form.maximumHeight() > screen.height());
}

void WindowTest::panesTakeTheExtraRoom()
{
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    // Taken before the window grows, as everything below is measured against these sizes.
    const int column = p.GroupBox1()->width();
    const QSize original = p.Memo1().View()->size();
    const QSize converted = p.Memo2().View()->size();
    rig.Form.resize(rig.Form.size() + QSize(400, 200));
    // The layout may follow the resize with a delay, so this comparison is retried until it holds.
    // Once it has, the others can be made directly.
    QTRY_COMPARE(p.Memo1().View()->height(), original.height() + 200);
    // The right-hand column keeps its width; the panes share the rest half and half.
    QCOMPARE(p.GroupBox1()->width(), column);
    // Of the 400 extra pixels each pane gets 200. Two pixels either way are allowed for the
    // rounding when the width is shared out.
    QVERIFY(qAbs(p.Memo1().View()->width() - (original.width() + 200)) <= 2);
    QVERIFY(qAbs(p.Memo2().View()->width() - (converted.width() + 200)) <= 2);
    QCOMPARE(p.Memo2().View()->height(), converted.height() + 200);
    // QRect gives the right edge as left plus width minus one, so a column flush with the edge of
    // a window 1057 wide ends at 1056.
    QCOMPARE(p.GroupBox1()->geometry().right(), rig.Form.width() - 1);
}

void WindowTest::nothingIsCutOff_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("points");
    // Three sizes, each with and without sync points, make six rows. newRow keeps its own copy of
    // the name, so the string put together for the second row may be a temporary.
    for (const char* size : {"design", "smallest", "maximized"}) {
        QTest::newRow(size) << size << false;
        // The list of sync points widens the column.
        QTest::newRow((std::string(size) + "WithSyncPoints").c_str()) << size << true;
    }
}

void WindowTest::nothingIsCutOff()
{
    QFETCH(QString, size);
    QFETCH(bool, points);

    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    // A file with a stray cue, converted, so that every readout and the bar above the panes hold text; or converted
    // by three sync points, which the list shows instead of the bar.
    rig.Load(folder.Write("film.srt", "1\n00:00:18,000 --> 00:00:20,000\na\n\n2\n00:50:00,000 --> 00:50:02,000\nb\n\n"
                                      "3\n00:00:00,500 --> 00:00:02,000\nad\n"));
    if (points) {
        for (const int line : {1, 5, 9})
            QVERIFY(rig.Choose(line, QStringLiteral("Add sync point here")));
        p.btnConvert()->click();
    } else {
        rig.Convert("00:00:01,000", "00:50:00,000");
    }
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    // The window is resized only after it is shown, so that the layout has settled and its
    // smallest size takes in the texts and the bar or list filled above.
    if (size == "smallest")
        rig.Form.resize(rig.Form.minimumSizeHint());
    else if (size == "maximized")
        rig.Form.showMaximized();
    // Maximizing is carried out by the window system after the call has returned. Without this
    // pause the controls could be measured in their old places.
    QTest::qWait(50);
    QCoreApplication::processEvents();

    QList<QWidget*> controls = ColumnControls(p);
    controls << p.Label3() << p.Label4() << p.Memo1().View() << p.Memo2().View();
    // The bar and the list exclude each other. isVisible is true only when the parents are shown
    // too, so this check has to come after show().
    QCOMPARE(p.barStray()->isVisible(), !points);
    if (points) {
        controls << p.lblPoints() << p.lstPoints().View();
        // Each column of the list, the stretched one too, shows its texts whole.
        QTableWidget* list = p.lstPoints().View();
        for (int row = 0; row < list->rowCount(); ++row) {
            for (int column = 0; column < 3; ++column) {
                // Six pixels of the column do not count as room for text, so a column 100 wide may
                // hold a text of at most 94.
                const int room = list->columnWidth(column) - 6;
                QVERIFY2(list->fontMetrics().horizontalAdvance(list->item(row, column)->text()) <= room,
                         qPrintable(size + ": " + list->item(row, column)->text()));
            }
            // The last column holds an edit box instead of an item, so its text is measured with
            // the box's own font and width.
            QLineEdit* box = p.lstPoints().NewBox(row);
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) <= box->width() - 4, qPrintable(size));
        }
    } else {
        controls << p.lblStray() << p.btnStrayFirst();
    }
    for (QWidget* control : controls)
        QVERIFY2(CutOff(control).isEmpty(), qPrintable(size + ": " + CutOff(control)));
    // Only a screen too small for the column makes it scroll.
    if (QGuiApplication::primaryScreen()->availableGeometry().height() >= 560) {
        auto* column = p.GroupBox1()->findChild<QScrollArea*>();
        QVERIFY(!column->verticalScrollBar()->isVisible());
    }
}

void WindowTest::remembersSizeFolderAndRecentFiles()
{
    TTempFolder folder;
    // An ini file in the temporary folder stands in for the settings, so the user's own are
    // neither read nor changed. Both windows below get this same object, and what the second one
    // knows of the first comes through it.
    QSettings settings(QString::fromStdString(folder / "kalvero.conf"), QSettings::IniFormat);
    std::filesystem::create_directory(folder / "films");
    std::vector<std::string> files;
    // The loop includes RecentCount itself, so it writes one file more than the list can hold:
    // nine, part0 to part8. With older.sub ten files load, and the first two loaded, older.sub and
    // part0, must drop out.
    for (int i = 0; i <= TfrmMain::RecentCount; ++i)
        files.push_back(folder.Write("films/part" + std::to_string(i) + ".sub", "{1}{2}a\n{3}{4}b\n"));
    // A name that is no UTF-8 comes back as the bytes it is.
    files[5] = folder.Write("films/\xE9t\xE9.sub", "{1}{2}a\n{3}{4}b\n");
    // It lies outside the films folder and is loaded first, so the check of the Open dialog's
    // folder can tell the last file's folder from the first one's.
    const std::string older = folder.Write("older.sub", "{1}{2}a\n{3}{4}b\n");
    const std::string newer = files.back();
    QSize remembered;
    {
        // The inner block destroys the first window before the second is made, as happens between
        // two runs of the program.
        TWindowRig rig(&settings);
        rig.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
        rig.Form.resize(rig.Form.size() + QSize(120, 80));
        remembered = rig.Form.size();
        // The splitter shares out its real width in the proportion of these numbers. That is why
        // the second window is checked only for a left pane narrower than the right one, not for
        // 100 and 300.
        rig.Probe.splPanes()->setSizes({100, 300});
        rig.Load(older);
        // A file that fails to load is no recent file.
        rig.Load(folder / "missing.srt");
        for (const std::string& file : files)
            rig.Load(file);
        QVERIFY(rig.Form.close());
    }
    TWindowRig rig(&settings);
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    QCOMPARE(rig.Form.size(), remembered);
    const QList<int> panes = p.splPanes()->sizes();
    QVERIFY2(panes[0] < panes[1], qPrintable(QString::number(panes[0]) + " " + QString::number(panes[1])));
    // The Open dialog starts in the folder of the last file loaded.
    rig.Dialogs.Files.push_back(std::nullopt);
    // The scripted dialog logs its starting folder before it looks at its answer, so a cancelled
    // dialog is enough to learn it and no file is loaded.
    p.btnLoad()->click();
    QCOMPARE(rig.Dialogs.Started, QStringList{Bytes(folder / "films") + "|1"});
    // The last eight files loaded, newest first: the oldest two went.
    QStringList recent;
    // The files come first in the menu and a separator ends them. The tooltip is read because it
    // holds the whole path.
    for (QAction* entry : p.mnuRecent()->actions()) {
        if (entry->isSeparator())
            break;
        recent << entry->toolTip();
    }
    QCOMPARE(recent.size(), TfrmMain::RecentCount);
    QCOMPARE(recent.first(), QString::fromStdString(newer));
    QCOMPARE(recent.last(), QString::fromStdString(files[1]));
    QCOMPARE(p.mnuRecent()->actions().last()->text(), QStringLiteral("Clear recent files"));
    // A recent file is loaded in one click, and comes first; this one's name is no UTF-8.
    QCOMPARE(files[files.size() - 4], files[5]);
    // Newest first, entry 0 is files[8], so entry 3 is files[5], the one with bytes that are not
    // UTF-8. The loaded name is then compared as raw bytes, where a detour through QString would
    // show.
    p.mnuRecent()->actions()[3]->trigger();
    QCOMPARE(p.Loaded()->FileName, files[files.size() - 4]);
    QCOMPARE(p.mnuRecent()->actions()[0]->toolTip(), QString::fromStdString(files[files.size() - 4]));
    QCOMPARE(p.mnuRecent()->actions()[1]->toolTip(), QString::fromStdString(newer));
    // The failed load of missing.srt was logged by the first window's dialogs, so this log must be
    // empty.
    QCOMPARE(rig.Dialogs.Shown, QStringList());
}

void WindowTest::everyBoxIsCaptionedKalvero()
{
    // The window takes the dialogs in its constructor while the dialogs need the window as owner,
    // so the owner is set afterwards. Being declared first, the dialogs outlive the window that
    // refers to them.
    TQtUserDialogs dialogs;
    TfrmMain window(dialogs);
    dialogs.SetOwner(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList captions;
    // Each box, once open, tells its caption and is closed as Esc would close it.
    const auto closeNextBox = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            captions << (box ? box->windowTitle() : QStringLiteral("no box"));
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
        });
    };
    for (const auto& show : std::initializer_list<std::function<void()>>{[&] { dialogs.ShowMessage("message"); },
                                                                         [&] { dialogs.Confirm("question?"); },
                                                                         [&] { dialogs.ShowError("error."); },
                                                                         [&] { dialogs.ShowWarning("Warning."); },
                                                                         [&] { dialogs.AskToSave("typed?", true); }}) {
        closeNextBox();
        show();
    }
    // The progress dialog does not block, so it needs no timer. It is found as a child of the
    // window, which SetOwner made its owner, and adds the sixth caption to the five boxes above.
    dialogs.ShowProgress("Reading film.srt", 10);
    captions << window.findChild<QProgressDialog*>()->windowTitle();
    dialogs.CloseProgress();
    QCOMPARE(captions, QStringList(6, QStringLiteral("Kalvero")));
}

void WindowTest::tabVisitsControlsInDesignOrder()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    // Presses Tab on whatever has the focus and notes where it lands each time. The starting
    // control is not in the result, so a full circle ends with the control it began from.
    const auto visit = [&](int presses) {
        QList<QWidget*> visited;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        return visited;
    };
    // Disabled controls are passed over; the drop-down comes after the panes.
    QCOMPARE(visit(6), QList<QWidget*>({p.btnRecent(), p.edtFirst(), p.edtLast(), p.Memo2().View(), p.Memo1().View(),
                                        p.btnLoad()}));

    // A file in a code page, converted, enables everything but the bar of a stray cue, which is hidden.
    rig.Load(folder.Write("film.sub", "{10}{20}caf\xE9\n{30}{40}b\n"));
    rig.Convert("10", "30");
    // Starts the second circle from a known control, whatever loading and converting did to the
    // focus.
    p.btnLoad()->setFocus();
    QCOMPARE(visit(12), QList<QWidget*>({p.btnRecent(), p.edtFirst(), p.edtLast(), p.btnSync(), p.btnConvert(),
                                         p.btnModes(), p.btnSave(), p.btnSaveAs(), p.Memo2().View(), p.Memo1().View(),
                                         p.cmbEncoding(), p.btnLoad()}));

    // Entered by keyboard, an edit box selects its whole text.
    visit(2);
    QCOMPARE(p.edtFirst()->selectedText(), QStringLiteral("10"));
    visit(1);
    QCOMPARE(p.edtLast()->selectedText(), QStringLiteral("30"));
}

void WindowTest::enterPressesOnlyTheFocusedButton()
{
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    // No default button: Enter and Esc in an edit box press nothing else than Convert, which is disabled here.
    p.edtFirst()->setFocus();
    QTest::keyClick(p.edtFirst(), Qt::Key_Return);
    QTest::keyClick(p.edtFirst(), Qt::Key_Escape);
    // Load and Save would each log a file dialog here, so an empty log shows that neither was
    // pressed.
    QCOMPARE(rig.Dialogs.Opened.size(), 0);

    rig.Dialogs.Files.push_back(std::nullopt);
    p.btnLoad()->setFocus();
    QTest::keyClick(p.btnLoad(), Qt::Key_Return);
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    rig.Dialogs.Files.push_back(std::nullopt);
    // Each press needs its own scripted answer. A dialog without one would be logged as
    // unscripted, and the empty log at the end would fail.
    QTest::keyClick(p.btnLoad(), Qt::Key_Space);
    QCOMPARE(rig.Dialogs.Opened.size(), 2);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
}

void WindowTest::enterInConvertedPaneBreaksTheLine()
{
    TWindowRig rig;
    QPlainTextEdit* memo2 = rig.Probe.Memo2().View();
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    memo2->setFocus();
    // The view keeps a break as the boundary between two blocks, while the pane's text has it as
    // CRLF. The two lines typed here therefore read back as "ab", CRLF, "c".
    QTest::keyClicks(memo2, QStringLiteral("ab"));
    QTest::keyClick(memo2, Qt::Key_Return);
    QTest::keyClicks(memo2, QStringLiteral("c"));
    QCOMPARE(rig.Converted(), QStringLiteral("ab\r\nc"));
    QCOMPARE(rig.Probe.Memo2().LineCount(), 2);
}

void WindowTest::keyboardShortcutsRunTheCommands()
{
    TTempFolder folder;
    const std::string film = folder.Write("film.sub", "{10}{20}a\n{30}{40}b\n");
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    // Ctrl+S and Enter wait for what they run to be enabled.
    QTest::keyClick(p.edtFirst(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(p.edtFirst(), Qt::Key_Return);
    QCOMPARE(rig.Dialogs.Opened, QStringList());

    // Ctrl+O runs Load, from any control.
    rig.Dialogs.Files.push_back(film);
    QTest::keyClick(p.Memo1().View(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    QCOMPARE(rig.Original(), QStringLiteral("{10}{20}a\r\n{30}{40}b\r\n"));

    // Enter in either value box runs Convert.
    p.edtLast()->setFocus();
    // Only the last value is set; the first already holds 10 from the load. The span from 10 to 30
    // becomes 10 to 50, a factor of 2, so frame 20 goes to 10 + 10 * 2 = 30 and frame 40 to 70.
    p.edtLast()->setText(QStringLiteral("50"));
    QTest::keyClick(p.edtLast(), Qt::Key_Return);
    QCOMPARE(rig.Converted(), QStringLiteral("{10}{30}a\r\n{50}{70}b\r\n"));
    // Now 10 to 30 becomes 20 to 50, a factor of 1.5: frame 20 goes to 20 + 10 * 1.5 = 35 and
    // frame 40 to 65. Key_Enter is the key of the number pad, Key_Return the main one.
    p.edtFirst()->setText(QStringLiteral("20"));
    QTest::keyClick(p.edtFirst(), Qt::Key_Enter);
    QCOMPARE(rig.Converted(), QStringLiteral("{20}{35}a\r\n{50}{65}b\r\n"));

    // Ctrl+S runs Save once Convert has enabled it.
    rig.Dialogs.Files.push_back(folder / "out");
    // The name was given as "out" without an extension, and the file is looked for as out.sub, so
    // Save has to add the extension of the loaded format.
    QTest::keyClick(p.Memo2().View(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Bytes(ReadFileBytes(folder / "out.sub")), QStringLiteral("{20}{35}a\r\n{50}{65}b\r\n"));

    // Ctrl+Q closes, through the question about typed work.
    p.Memo2().View()->setFocus();
    QTest::keyClicks(p.Memo2().View(), QStringLiteral("x"));
    // No answer is scripted for this first Ctrl+Q, which counts as Cancel, so the window stays.
    // The second one finds Discard and closes it, which makes two questions in the log.
    QTest::keyClick(p.Memo2().View(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(rig.Form.isVisible());
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    QTest::keyClick(p.btnLoad(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(rig.Form.isHidden());
    QCOMPARE(rig.Dialogs.Shown,
             QStringList(2, "ask: The Converted pane holds typed changes that are not saved. Save them?"));
    QCOMPARE(p.btnLoad()->text(), QStringLiteral("1. Load (sub or srt)"));
}

void WindowTest::closingWithoutTypedWorkAsksNothing()
{
    TWindowRig rig;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    // Text that a command put into the pane is no typed work.
    rig.Probe.Memo2().AddLine("unsaved");
    QVERIFY(rig.Form.close());
    QVERIFY(rig.Form.isHidden());
    QCOMPARE(rig.Dialogs.Shown, QStringList());
}

void WindowTest::paneOperations_data()
{
    // A null setText means that SetText is not called at all, while an empty one calls it with
    // nothing. The text column holds the pane's bytes with their own breaks, the shown column what
    // the view displays, where every break is a single LF.
    QTest::addColumn<QByteArray>("setText");
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("shown");

    QTest::newRow("addedLinesEachEndInCrLf")
        << QByteArray() << QByteArrayList{"a", "", "c"} << QByteArray("a\r\n\r\nc\r\n") << QByteArrayList{"a", "", "c"}
        << QStringLiteral("a\n\nc\n");
    // The length 3 is given because a literal would otherwise end at the NUL. The line is cut to
    // "b" and loses its break, so adding "d" first puts the missing break in front of it, and "d"
    // itself ends without one.
    QTest::newRow("nulLineLosesItsRestAndBreak")
        << QByteArray() << QByteArrayList{"a", QByteArray("b\0c", 3), "d"} << QByteArray("a\r\nb\r\nd")
        << QByteArrayList{"a", "b", "d"} << QStringLiteral("a\nb\nd");
    QTest::newRow("setTextCutAtNul") << QByteArray("x\r\ny\0z", 6) << QByteArrayList{} << QByteArray("x\r\ny")
                                     << QByteArrayList{"x", "y"} << QStringLiteral("x\ny");
    // LF, CR and CRLF each end one line. The four breaks give four lines, the last of them empty,
    // and the bytes of the text are not made uniform.
    QTest::newRow("setTextBreaksCountAsTheyStand")
        << QByteArray("a\nb\rc\r\n\r\n") << QByteArrayList{} << QByteArray("a\nb\rc\r\n\r\n")
        << QByteArrayList{"a", "b", "c", ""} << QStringLiteral("a\nb\nc\n\n");
    // One invalid sequence is enough to show the whole pane in the code page, where E9 is é, 80 is
    // the euro sign and FF is ÿ. Only the display is decoded: the pane's text and lines keep the
    // raw bytes.
    QTest::newRow("invalidUtf8ShownInTheCodePage")
        << QByteArray() << QByteArrayList{"caf\xE9", "\x80\xFF"} << QByteArray("caf\xE9\r\n\x80\xFF\r\n")
        << QByteArrayList{"caf\xE9", "\x80\xFF"} << QString::fromUtf8("caf\xC3\xA9\n\xE2\x82\xAC\xC3\xBF\n");
    QTest::newRow("validUtf8ShownAsUtf8")
        << QByteArray() << QByteArrayList{"caf\xC3\xA9"} << QByteArray("caf\xC3\xA9\r\n")
        << QByteArrayList{"caf\xC3\xA9"} << QString::fromUtf8("caf\xC3\xA9\n");
    // C3 opens a sequence of two bytes but nothing follows, so the text is not valid UTF-8 and the
    // byte shows as the character it is in the code page.
    QTest::newRow("cutUtf8SequenceShownInTheCodePage")
        << QByteArray("ab\xC3") << QByteArrayList{} << QByteArray("ab\xC3") << QByteArrayList{"ab\xC3"}
        << QString::fromUtf8("ab\xC3\x83");
    // The literal is split before the 1 because a hex escape takes in every hex digit that
    // follows, and "\xBF1" would be read as one number.
    QTest::newRow("byteOrderMarkStays") << QByteArray("\xEF\xBB\xBF"
                                                      "1")
                                        << QByteArrayList{}
                                        << QByteArray("\xEF\xBB\xBF"
                                                      "1")
                                        << QByteArrayList{"\xEF\xBB\xBF"
                                                          "1"}
                                        << QString(QChar(0xFEFF)) + '1';
    QTest::newRow("emptyPaneHasNoLine") << QByteArray("") << QByteArrayList{} << QByteArray("") << QByteArrayList{}
                                        << QString();
}

void WindowTest::paneOperations()
{
    QFETCH(QByteArray, setText);
    QFETCH(QByteArrayList, added);
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, shown);

    TWindowRig rig;
    TPane& pane = rig.Probe.Memo2();
    // The line added and cleared first shows that Clear leaves nothing behind, neither in the text
    // nor in the line count.
    pane.AddLine("left over");
    pane.Clear();
    if (!setText.isNull())
        pane.SetText(setText.toStdString());
    for (const QByteArray& line : added)
        pane.AddLine(line.toStdString());

    QCOMPARE(QByteArray::fromStdString(pane.Text()), text);
    QCOMPARE(pane.LineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(QByteArray::fromStdString(pane.Line(i)), lines[i]);
    QCOMPARE(pane.View()->toPlainText(), shown);
}

void WindowTest::hiddenPaneViewFollowsOnlyWhenShown()
{
    TWindowRig rig;
    TPane& pane = rig.Probe.Memo1();
    const std::string longLine(5000, 'x');
    // While hidden, the pane stores its lines without passing them to the view: the view stays
    // empty although the pane already counts two lines.
    pane.Hide();
    pane.AddLine("first");
    pane.AddLine(longLine);
    QCOMPARE(pane.View()->toPlainText(), QString());
    QCOMPARE(pane.LineCount(), 2);
    QCOMPARE(pane.Line(1).size(), std::size_t(5000));

    pane.Show();
    // Each stored line ends in a break, and the view has an empty block after the last one. Two
    // lines therefore make three blocks, and the third line added below makes it four.
    QVERIFY(pane.Shown());
    // A line wider than the pane stays one line of the view.
    QCOMPARE(pane.View()->document()->blockCount(), 3);
    QCOMPARE(pane.View()->document()->findBlockByNumber(1).text().size(), 5000);
    // A shown pane follows each change at once.
    pane.AddLine("third");
    QCOMPARE(pane.View()->document()->blockCount(), 4);
}

void WindowTest::typedTextIsTakenBackInDisplayEncoding_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("saved");

    // The same è is typed into both panes. It must be stored as C3 A8 where the text is UTF-8 and
    // as the single byte E8 where it is in the code page, or the file would mix two encodings.
    QTest::newRow("utf8Pane") << QByteArray("caf\xC3\xA9\r\n") << QByteArray("caf\xC3\xA9\r\n\xC3\xA8!\r\nz");
    QTest::newRow("latin1Pane") << QByteArray("caf\xE9\r\n") << QByteArray("caf\xE9\r\n\xE8!\r\nz");
}

void WindowTest::typedTextIsTakenBackInDisplayEncoding()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QByteArray, saved);

    TWindowRig rig;
    TPane& pane = rig.Probe.Memo2();
    pane.SetText(loaded.toStdString());
    // The edit goes through the document of the view, as typing does, and not through the pane's
    // own methods. That makes the pane take its text back from the view.
    QTextCursor cursor(pane.View()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8("\xC3\xA8!"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("z"));
    QCOMPARE(QByteArray::fromStdString(pane.Text()), saved);
    QCOMPARE(pane.LineCount(), 3);
}

void WindowTest::undoAndRedoTyping_data()
{
    QTest::addColumn<QString>("undo");
    QTest::addColumn<QString>("redo");
    QTest::newRow("ctrlZThenCtrlY") << "Ctrl+Z"
                                    << "Ctrl+Y";
    QTest::newRow("ctrlZThenCtrlShiftZ") << "Ctrl+Z"
                                         << "Ctrl+Shift+Z";
    // The word menu is no key sequence: the test takes it as the sign to use the context menu.
    QTest::newRow("contextMenu") << "menu"
                                 << "menu";
}

void WindowTest::undoAndRedoTyping()
{
    QFETCH(QString, undo);
    QFETCH(QString, redo);

    TWindowRig rig;
    TPane& pane = rig.Probe.Memo2();
    QPlainTextEdit* memo2 = pane.View();
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    // Text set by a command starts a fresh history: it cannot be undone.
    pane.AddLine("converted");
    QVERIFY(!memo2->document()->isUndoAvailable());
    memo2->setFocus();
    // The converted text ends in a break, so the end of the pane is a new empty line and the typed
    // word lands there by itself.
    memo2->moveCursor(QTextCursor::End);
    // Letters typed one after another are joined into one step of the history, so a single undo
    // removes the whole word.
    QTest::keyClicks(memo2, QStringLiteral("typed"));
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\ntyped"));

    const auto press = [&](const QString& keys, const char* action) {
        if (keys != "menu") {
            QTest::keySequence(memo2, QKeySequence(keys));
            return;
        }
        // The pane's own context menu offers the same.
        std::unique_ptr<QMenu> menu(memo2->createStandardContextMenu());
        // The text of an entry can hold an & before its access key and the shortcut after a tab.
        // The & is removed and only the beginning compared, so "&Undo" followed by a shortcut
        // still matches "Undo".
        for (QAction* item : menu->actions())
            if (item->text().remove('&').startsWith(action)) {
                QVERIFY(item->isEnabled());
                item->trigger();
                return;
            }
        QFAIL(action);
    };
    press(undo, "Undo");
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\n"));
    press(redo, "Redo");
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\ntyped"));
    // Undone as far as it goes, the command's text is back, not lost.
    for (int i = 0; i < 10; ++i)
        memo2->undo();
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\n"));
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
