// The window at start: its controls, geometry, keyboard order, panes and closing.
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextBlock>
#include <QMenu>
#include <QTextCursor>
#include <memory>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"

// Drives a real window with Qt Test and checks what the user meets: captions, geometry, Tab order,
// shortcuts, the two text panes and closing. Each test builds its own TWindowRig, so no window,
// pane text or dialog log passes from one test to the next. Input arrives as key presses, as edits
// through a text cursor or as direct TPane calls; results are read back from the widgets, from the
// panes' bytes and from the logs of the scripted dialogs. Tests that depend on keyboard focus
// first wait until the window is active, because there is no focus widget to read before that.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithDesignCaptionsTextsAndStates();
    void placesEveryControlAtDesignScale();
    void tabVisitsControlsInDesignOrder();
    void enterPressesOnlyTheFocusedButton();
    void enterInConvertedPaneBreaksTheLine();
    void keyboardShortcutsRunTheCommands();
    void closingWithoutTypedWorkAsksNothing();
    // Qt Test pairs the two by name: the _data slot runs first and fills the table, then the slot
    // without the suffix runs once for each row.
    void paneOperations_data();
    void paneOperations();
    void hiddenPaneViewFollowsOnlyWhenShown();
    void typedTextIsTakenBackInDisplayEncoding_data();
    void typedTextIsTakenBackInDisplayEncoding();
    void undoAndRedoTyping_data();
    void undoAndRedoTyping();
};

void WindowTest::startsWithDesignCaptionsTextsAndStates()
{
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    QCOMPARE(rig.Form.windowTitle(), QStringLiteral("Kalvero"));
    QCOMPARE(p.GroupBox1()->title(), QStringLiteral("Menu"));
    QCOMPARE(p.GroupBox2()->title(), QString());
    QCOMPARE(p.btnLoad()->text(), QStringLiteral("1. Load (sub or srt)"));
    QCOMPARE(p.btnConvert()->text(), QStringLiteral("2. Convert"));
    QCOMPARE(p.btnSave()->text(), QStringLiteral("3. Save"));
    QCOMPARE(p.Label1()->text(), QStringLiteral("First subtitle frame/time"));
    QCOMPARE(p.Label2()->text(), QStringLiteral("Last subtitle frame/time"));
    QCOMPARE(p.Label3()->text(), QStringLiteral("Original"));
    QCOMPARE(p.Label4()->text(), QStringLiteral("Converted"));
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:00:18,000"));
    QCOMPARE(p.edtLast()->text(), QStringLiteral("02:03:04,000"));
    // Only Load can be pressed at the start. Convert has no records to work on yet, and Save waits
    // until Convert has run.
    QVERIFY(p.btnLoad()->isEnabled());
    QVERIFY(!p.btnConvert()->isEnabled());
    QVERIFY(!p.btnSave()->isEnabled());
    // An auto-default button in a dialog would take an Enter typed in an edit box, so both
    // properties must be off for Enter to reach only the focused control.
    for (TButton* button : {p.btnLoad(), p.btnConvert(), p.btnSave()}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    // Memo1 holds the original and only displays it; Memo2 holds the result, which the user may
    // edit before saving.
    QVERIFY(p.Memo1().View()->isReadOnly());
    QVERIFY(!p.Memo2().View()->isReadOnly());
    for (TPane* pane : {&p.Memo1(), &p.Memo2()}) {
        QCOMPARE(pane->View()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(pane->View()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(pane->View()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(Bytes(pane->Text()), QString());
    }
    QVERIFY(p.lblHelp()->wordWrap());
    QVERIFY(p.lblHelp()->alignment() & Qt::AlignHCenter);
    QVERIFY(p.lblHelp()->text().contains(QStringLiteral("Kalvero")));
    QVERIFY(!p.lblHelp()->text().contains('@'));
    QVERIFY(p.Image1()->pixmap().isNull());
    // No file has been loaded, so there is neither a remembered extension nor any record in the
    // list.
    QCOMPARE(p.FFileExt(), std::string());
    QCOMPARE(p.FSubs().Count(), 0);
    QCOMPARE(p.OpenDialog1().FilterIndex(), 1);
    QCOMPARE(p.OpenDialog1().FileName(), std::string());
    QCOMPARE(QtNameFilters(TFileDialog::Filter), QStringList({"Sub files (*.sub)", "Srt files (*.srt)"}));

    // Focus and position are checked last because they mean something only once the window is on
    // screen and active.
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    QCOMPARE(QApplication::focusWidget(), p.btnLoad());
    // Unlike the sizes in the next test, the start position is compared as plain pixels, without
    // the font scale.
    QCOMPARE(rig.Form.pos(), QPoint(192, 114));
}

void WindowTest::placesEveryControlAtDesignScale()
{
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    QCOMPARE(rig.Form.font().pixelSize(), 11);
    // The scale is the ratio of the actual line height of the form's font to a design height of
    // 13. A font 13 pixels high gives 1.0, one 16 pixels high gives about 1.23.
    QCOMPARE(p.Scale(), QFontMetrics(rig.Form.font()).height() / 13.0);
    // Turns design units into pixels, rounding each of the four numbers by itself. At a scale of
    // 16/13, a left of 24 becomes 30 (29.54) and a width of 145 becomes 178 (178.46). The window
    // must round the same way, since scaling the right edge instead of the width could differ by a
    // pixel.
    const auto design = [&](int left, int top, int width, int height) {
        return QRect(qRound(left * p.Scale()), qRound(top * p.Scale()), qRound(width * p.Scale()),
                     qRound(height * p.Scale()));
    };
    QCOMPARE(rig.Form.size(), design(0, 0, 657, 446).size());
    // Equal minimum and maximum sizes mean that the user cannot resize the window, so the fixed
    // layout needs no rearranging.
    QCOMPARE(rig.Form.minimumSize(), rig.Form.maximumSize());
    // The two boxes fill the form side by side: GroupBox2 takes 0 to 467 and GroupBox1 the
    // remaining 190, which makes 657.
    QCOMPARE(p.GroupBox1()->geometry(), design(467, 0, 190, 446));
    QCOMPARE(p.GroupBox2()->geometry(), design(0, 0, 467, 446));
    QCOMPARE(p.btnLoad()->geometry(), design(24, 24, 145, 25));
    QCOMPARE(p.edtFirst()->geometry(), design(24, 72, 145, 21));
    QCOMPARE(p.edtLast()->geometry(), design(24, 112, 145, 21));
    QCOMPARE(p.btnConvert()->geometry(), design(24, 144, 145, 25));
    QCOMPARE(p.btnSave()->geometry(), design(24, 176, 145, 25));
    QCOMPARE(p.Image1()->geometry(), design(16, 264, 161, 169));
    // The panes touch as well: Memo1 starts at 2 and is 232 wide, so Memo2 starts at 234.
    QCOMPARE(p.Memo1().View()->geometry(), design(2, 24, 232, 420));
    QCOMPARE(p.Memo2().View()->geometry(), design(234, 24, 232, 420));
    // Only the corner of a label is compared, because its size depends on the text and the font;
    // the zeros stand for the unused width and height.
    QCOMPARE(p.Label1()->pos(), design(24, 56, 0, 0).topLeft());
    QCOMPARE(p.Label2()->pos(), design(24, 96, 0, 0).topLeft());
    QCOMPARE(p.Label3()->pos(), design(2, 8, 0, 0).topLeft());
    QCOMPARE(p.Label4()->pos(), design(234, 8, 0, 0).topLeft());
    QCOMPARE(p.lblHelp()->pos(), design(16, 216, 0, 0).topLeft());
    // The help text wraps, so its width is fixed by the design while its height is left to the
    // text.
    QCOMPARE(p.lblHelp()->width(), design(0, 0, 156, 0).width());
    // The "Text encoding" drop-down and its label lie in the room that the empty picture area leaves.
    QCOMPARE(p.lblEncoding()->text(), QStringLiteral("Text encoding"));
    // In design units the drop-down ends at 169 across and 309 down, within the picture area,
    // which ends at 177 and 433.
    QCOMPARE(p.cmbEncoding()->geometry(), design(24, 288, 145, 21));
    QVERIFY(p.Image1()->geometry().contains(p.lblEncoding()->geometry()));
    QVERIFY(p.Image1()->geometry().contains(p.cmbEncoding()->geometry()));
    QVERIFY(p.lblEncoding()->geometry().top() >= p.lblHelp()->geometry().bottom());
    // The picture area, which draws nothing, lies below the drop-down and takes none of its clicks.
    QCOMPARE(p.GroupBox1()->childAt(p.cmbEncoding()->geometry().center()), p.cmbEncoding());
    // Nothing is loaded, so the drop-down has nothing to tell and takes no input.
    QCOMPARE(p.cmbEncoding()->count(), 0);
    QVERIFY(!p.cmbEncoding()->isEnabled());
    const Qt::WindowFlags flags = rig.Form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
}

void WindowTest::tabVisitsControlsInDesignOrder()
{
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    // Presses Tab the given number of times and returns the control that had the focus after each
    // press. The focus widget is asked for again before every press, since the key must go to the
    // control that the previous press reached.
    const auto visit = [&](int presses) {
        QList<QWidget*> visited;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        return visited;
    };
    // Disabled controls are passed over; the drop-down comes after the panes.
    QCOMPARE(visit(5), QList<QWidget*>({p.edtFirst(), p.edtLast(), p.Memo2().View(), p.Memo1().View(), p.btnLoad()}));

    // The controls are enabled directly, without loading a file, as only their place in the order
    // matters here. Eight presses make one full round and end on Load again, where the next visit
    // starts.
    p.btnConvert()->setEnabled(true);
    p.btnSave()->setEnabled(true);
    p.cmbEncoding()->setEnabled(true);
    const QList<QWidget*> all = visit(8);
    QCOMPARE(all, QList<QWidget*>({p.edtFirst(), p.edtLast(), p.btnConvert(), p.btnSave(), p.Memo2().View(),
                                   p.Memo1().View(), p.cmbEncoding(), p.btnLoad()}));

    // Entered by keyboard, an edit box selects its whole text.
    visit(1);
    QCOMPARE(p.edtFirst()->selectedText(), QStringLiteral("00:00:18,000"));
    visit(1);
    QCOMPARE(p.edtLast()->selectedText(), QStringLiteral("02:03:04,000"));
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
    // Every file dialog is logged in Opened even when it is cancelled, so an empty log shows that
    // Load was not pressed.
    QCOMPARE(rig.Dialogs.Opened.size(), 0);

    // A nullopt entry cancels the dialog, so the press can be counted without loading anything.
    // One entry is queued for each expected press; a surplus press would log "unscripted file
    // dialog" in Shown, which the last check would catch.
    rig.Dialogs.Files.push_back(std::nullopt);
    p.btnLoad()->setFocus();
    QTest::keyClick(p.btnLoad(), Qt::Key_Return);
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    rig.Dialogs.Files.push_back(std::nullopt);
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
    QTest::keyClicks(memo2, QStringLiteral("ab"));
    QTest::keyClick(memo2, Qt::Key_Return);
    QTest::keyClicks(memo2, QStringLiteral("c"));
    // The view keeps a typed break as a new block, and the pane's text gives it back as CR LF. The
    // last line needs no break to be counted.
    QCOMPARE(rig.Converted(), QStringLiteral("ab\r\nc"));
    QCOMPARE(rig.Probe.Memo2().LineCount(), 2);
}

void WindowTest::keyboardShortcutsRunTheCommands()
{
    TTempFolder folder;
    // The file has bare LF breaks, while the pane is expected to show the same lines with CR LF.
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
    // The film name was used up by this one dialog; a second one would have found the queue empty.
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    QCOMPARE(rig.Original(), QStringLiteral("{10}{20}a\r\n{30}{40}b\r\n"));

    // Enter in either value box runs Convert.
    p.edtLast()->setFocus();
    p.edtLast()->setText(QStringLiteral("50"));
    QTest::keyClick(p.edtLast(), Qt::Key_Return);
    // The first value is not typed here, and the expected rows fit a first value of 10, the start
    // of the first record. Starts 10 and 30 go to 10 and 50, so distances from 10 double: the
    // stops 20 and 40 become 30 and 70.
    QCOMPARE(rig.Converted(), QStringLiteral("{10}{30}a\r\n{50}{70}b\r\n"));
    p.edtFirst()->setText(QStringLiteral("20"));
    // Key_Enter is the key on the number pad, Key_Return the main one, and both must run Convert.
    // Starts 10 and 30 now go to 20 and 50, a factor of 1.5, so the stops 20 and 40 become 35 and
    // 65.
    QTest::keyClick(p.edtFirst(), Qt::Key_Enter);
    QCOMPARE(rig.Converted(), QStringLiteral("{20}{35}a\r\n{50}{65}b\r\n"));

    // Ctrl+S runs Save once Convert has enabled it.
    rig.Dialogs.Files.push_back(folder / "out");
    QTest::keyClick(p.Memo2().View(), Qt::Key_S, Qt::ControlModifier);
    // The dialog was confirmed with "out", without an extension; the file is expected under
    // "out.sub".
    QCOMPARE(Bytes(ReadFileBytes(folder / "out.sub")), QStringLiteral("{20}{35}a\r\n{50}{65}b\r\n"));

    // Ctrl+Q closes, through the question about typed work.
    p.Memo2().View()->setFocus();
    QTest::keyClicks(p.Memo2().View(), QStringLiteral("x"));
    QTest::keyClick(p.Memo2().View(), Qt::Key_Q, Qt::ControlModifier);
    // No answer was scripted, so the question about typed work returned Cancel and the window must
    // stay open.
    QVERIFY(rig.Form.isVisible());
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    QTest::keyClick(p.btnLoad(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(rig.Form.isHidden());
    // Both attempts asked, one cancelled and one discarded. The prefix is "ask: " and not "ask
    // without Save: ", so saving was offered each time.
    QCOMPARE(rig.Dialogs.Shown, QStringList(2, "ask: The Converted pane holds typed changes that are not saved. Save them?"));
    QCOMPARE(p.btnLoad()->text(), QStringLiteral("1. Load (sub or srt)"));
}

void WindowTest::closingWithoutTypedWorkAsksNothing()
{
    TWindowRig rig;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    // Text that a command put into the pane is no typed work.
    rig.Probe.Memo2().AddLine("unsaved");
    // close() returns true only when the window accepts the close event, so a refusal would show
    // here even before the visibility check.
    QVERIFY(rig.Form.close());
    QVERIFY(rig.Form.isHidden());
    QCOMPARE(rig.Dialogs.Shown, QStringList());
}

// Each row gives the text to set, the lines to add after it, and then the expected bytes, lines
// and displayed characters. Bytes and display are separate columns because the pane keeps its
// bytes exactly while the view shows them decoded, with every kind of break as "\n".
void WindowTest::paneOperations_data()
{
    QTest::addColumn<QByteArray>("setText");
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("shown");

    QTest::newRow("addedLinesEachEndInCrLf")
        << QByteArray() << QByteArrayList{"a", "", "c"} << QByteArray("a\r\n\r\nc\r\n")
        << QByteArrayList{"a", "", "c"} << QStringLiteral("a\n\nc\n");
    // The explicit length 3 keeps the NUL in the array. The line is cut to "b" and gets no break,
    // so the next line puts a break before itself and none after it: "b" and "d" give "b\r\nd".
    QTest::newRow("nulLineLosesItsRestAndBreak")
        << QByteArray() << QByteArrayList{"a", QByteArray("b\0c", 3), "d"} << QByteArray("a\r\nb\r\nd")
        << QByteArrayList{"a", "b", "d"} << QStringLiteral("a\nb\nd");
    QTest::newRow("setTextCutAtNul")
        << QByteArray("x\r\ny\0z", 6) << QByteArrayList{} << QByteArray("x\r\ny") << QByteArrayList{"x", "y"}
        << QStringLiteral("x\ny");
    // LF, CR and CR LF each end a line and stay in the text unchanged. The final break ends the
    // empty fourth line and does not begin a fifth.
    QTest::newRow("setTextBreaksCountAsTheyStand")
        << QByteArray("a\nb\rc\r\n\r\n") << QByteArrayList{} << QByteArray("a\nb\rc\r\n\r\n")
        << QByteArrayList{"a", "b", "c", ""} << QStringLiteral("a\nb\nc\n\n");
    // 0xE9 cannot stand alone in UTF-8, so the whole pane is shown in the code page, where 0x80 is
    // the euro sign. The stored bytes stay the same.
    QTest::newRow("invalidUtf8ShownInTheCodePage")
        << QByteArray() << QByteArrayList{"caf\xE9", "\x80\xFF"} << QByteArray("caf\xE9\r\n\x80\xFF\r\n")
        << QByteArrayList{"caf\xE9", "\x80\xFF"} << QString::fromUtf8("caf\xC3\xA9\n\xE2\x82\xAC\xC3\xBF\n");
    QTest::newRow("validUtf8ShownAsUtf8")
        << QByteArray() << QByteArrayList{"caf\xC3\xA9"} << QByteArray("caf\xC3\xA9\r\n")
        << QByteArrayList{"caf\xC3\xA9"} << QString::fromUtf8("caf\xC3\xA9\n");
    // 0xC3 begins a two-byte UTF-8 sequence that is missing its second byte, so this text too is
    // shown in the code page, where 0xC3 is a letter by itself.
    QTest::newRow("cutUtf8SequenceShownInTheCodePage")
        << QByteArray("ab\xC3") << QByteArrayList{} << QByteArray("ab\xC3") << QByteArrayList{"ab\xC3"}
        << QString::fromUtf8("ab\xC3\x83");
    // The literal is split because a hex escape takes in every hex digit that follows, and the "1"
    // would become part of the last one.
    QTest::newRow("byteOrderMarkStays")
        << QByteArray("\xEF\xBB\xBF" "1") << QByteArrayList{} << QByteArray("\xEF\xBB\xBF" "1")
        << QByteArrayList{"\xEF\xBB\xBF" "1"} << QString(QChar(0xFEFF)) + '1';
    QTest::newRow("emptyPaneHasNoLine")
        << QByteArray("") << QByteArrayList{} << QByteArray("") << QByteArrayList{} << QString();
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
    // Text is put in and cleared first, so that each row also shows that Clear leaves nothing
    // behind.
    pane.AddLine("left over");
    pane.Clear();
    // A null array means that the row does not call SetText at all; an empty array that is not
    // null still does.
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
    pane.Hide();
    pane.AddLine("first");
    pane.AddLine(longLine);
    // While the pane is hidden, lines go into its text but not into the view, so the two are
    // checked separately.
    QCOMPARE(pane.View()->toPlainText(), QString());
    QCOMPARE(pane.LineCount(), 2);
    QCOMPARE(pane.Line(1).size(), std::size_t(5000));

    pane.Show();
    QVERIFY(pane.Shown());
    // A line wider than the pane stays one line of the view.
    QCOMPARE(pane.View()->document()->blockCount(), 3);
    // Blocks are numbered from 0, so this is the long second line. The count of 3 above includes
    // the empty block after the last break, which LineCount leaves out.
    QCOMPARE(pane.View()->document()->findBlockByNumber(1).text().size(), 5000);
    // A shown pane follows each change at once.
    pane.AddLine("third");
    QCOMPARE(pane.View()->document()->blockCount(), 4);
}

void WindowTest::typedTextIsTakenBackInDisplayEncoding_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("saved");

    // The same typed characters must come back in the encoding that the loaded text is displayed
    // in: the typed "\xC3\xA8" stays two bytes in a UTF-8 pane and becomes the single byte 0xE8 in
    // the other. The inserted block comes back as CR LF in both.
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
    QTextCursor cursor(pane.View()->document());
    // The loaded text ends in a break, so the end of the document is an empty block and the typed
    // text starts a line of its own.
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
    memo2->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo2, QStringLiteral("typed"));
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\ntyped"));

    // Undoes or redoes once, by key sequence or through the context menu. The lambda must return
    // nothing, because QVERIFY and QFAIL leave the enclosing function with a plain return.
    const auto press = [&](const QString& keys, const char* action) {
        if (keys != "menu") {
            QTest::keySequence(memo2, QKeySequence(keys));
            return;
        }
        // The pane's own context menu offers the same.
        std::unique_ptr<QMenu> menu(memo2->createStandardContextMenu());
        // Menu texts carry an "&" for the access key and may have the shortcut after the name,
        // hence the removal and the comparison of only the beginning.
        for (QAction* item : menu->actions())
            if (item->text().remove('&').startsWith(action)) {
                QVERIFY(item->isEnabled());
                item->trigger();
                return;
            }
        QFAIL(action);
    };
    press(undo, "Undo");
    // A single undo takes back all five typed letters, since typing without a pause in place forms
    // one step.
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\n"));
    press(redo, "Redo");
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\ntyped"));
    // Undone as far as it goes, the command's text is back, not lost.
    for (int i = 0; i < 10; ++i)
        memo2->undo();
    QCOMPARE(rig.Converted(), QStringLiteral("converted\r\n"));
}

// Supplies main() with a QApplication, which widgets need. The moc file has to be included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
