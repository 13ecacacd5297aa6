// The list of sync points through the window: chosen in the Original pane, typed, converted; and "Shift by..." and
// "Change frame rate...", which fill it.
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "core/Conversion.h"
#include "tests/files/TempFolder.h"
#include "WindowRig.h"

namespace {

// A film cut by 30 s after 00:05:00 in its video: subtitle 4 at 00:05:40 now comes at 00:05:10.
const std::string Film = "1\n00:00:01,000 --> 00:00:03,000\na\n\n"
                         "2\n00:01:00,000 --> 00:01:02,000\nb\n\n"
                         "3\n00:05:00,000 --> 00:05:02,000\nc\n\n"
                         "4\n00:05:40,000 --> 00:05:42,000\nd\n\n"
                         "5\n00:30:00,000 --> 00:30:02,500\ne\n\n"
                         "6\n00:59:00,000 --> 00:59:03,000\nf\n";

const QString Add = QStringLiteral("Add sync point here");
const QString Remove = QStringLiteral("Remove sync point");
const QString Clear = QStringLiteral("Clear points");
const QString UseFirst = QStringLiteral("Use as first subtitle");

/// Types a new value over the one in a row's box, as the user would.
void TypeNew(TWindowRig& rig, int row, const QString& text)
{
    QLineEdit* box = rig.Probe.lstPoints().NewBox(row);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

/// Triggers "Shift by..." or "Change frame rate..." beside Convert, when they are enabled.
void RunMode(TWindowRig& rig, const QString& caption)
{
    QVERIFY(rig.Probe.btnModes()->isEnabled());
    for (QAction* action : rig.Probe.btnModes()->menu()->actions())
        if (action->text() == caption) {
            action->trigger();
            return;
        }
    QFAIL("no such mode");
}

/// The core's whole-list conversion of the loaded list by points, as the pane holds it.
QString CoreConversion(TWindowRig& rig, TFormat format, std::vector<TSyncPoint> points)
{
    TRetimeValues values;
    values.Points = std::move(points);
    std::string text;
    ConvertSubs(rig.Probe.FSubs(), format, values, ".", [&](std::string_view line) { (text += line) += "\r\n"; });
    return Bytes(text);
}

/// The batch tool's output for a file with the arguments given; its standard error when it fails.
QString BatchOutput(const std::string& file, QStringList arguments)
{
    const std::string output = file + ".batch";
    QProcess tool;
    tool.start(QStringLiteral(KALVERO_RETIME),
               arguments << "-o" << QString::fromStdString(output) << QString::fromStdString(file));
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return "batch tool failed: " + QString::fromUtf8(tool.readAllStandardError());
    return Bytes(ReadFileBytes(output));
}

/// What the window saves of the Converted pane.
QString Saved(TWindowRig& rig, const std::string& file)
{
    rig.Save(file);
    return Bytes(ReadFileBytes(file));
}

} // namespace

class SyncPointsTest : public QObject {
    Q_OBJECT
private slots:
    void threePointsFromTheMenuAreConverted();
    void listEditsAddRemoveAndClear();
    void anchorsAreTheListsTwoPointCase();
    void unreadablePointNamesItsRow_data();
    void unreadablePointNamesItsRow();
    void enterMovesOnToTheNextRow();
    void changedPointsMakeTheResultStale();
    void shiftIsOnePoint_data();
    void shiftIsOnePoint();
    void shiftAsksBeforeItReplacesAnything();
    void rateChangeEqualsTheBatchTool_data();
    void rateChangeEqualsTheBatchTool();
};

void SyncPointsTest::threePointsFromTheMenuAreConverted()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("film.srt", Film));
    QVERIFY(p.lstPoints().View()->isHidden());
    // The text line of subtitle 2, the counter line of 4 and the timing line of 6 stand for their subtitles.
    QVERIFY(rig.Choose(6, Add));
    QVERIFY(!p.lstPoints().View()->isHidden());
    QCOMPARE(Rows(rig), QStringList{"#2 6 00:01:00,000 00:01:00,000"});
    // The box of the new row is there to be typed in.
    QCOMPARE(p.lstPoints().NewBox(0)->selectedText(), QStringLiteral("00:01:00,000"));
    TypeNew(rig, 0, "00:01:02,000");
    QVERIFY(rig.Choose(12, Add));
    TypeNew(rig, 1, "00:05:10,000");
    QVERIFY(rig.Choose(21, Add));
    TypeNew(rig, 2, "00:58:30,000");
    QCOMPARE(Rows(rig), QStringList({"#2 6 00:01:00,000 00:01:02,000", "#4 14 00:05:40,000 00:05:10,000",
                                     "#6 22 00:59:00,000 00:58:30,000"}));
    // One truth on screen: the boxes show the list's ends, greyed, and the readout and the marks speak of the points.
    QVERIFY(!p.edtFirst()->isEnabled());
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:01:02,000"));
    QVERIFY(!p.edtLast()->isEnabled());
    QCOMPARE(p.edtLast()->text(), QStringLiteral("00:58:30,000"));
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("Re-timed by the 3 sync points above"));
    QCOMPARE(p.Memo1().MarkedLines(), std::vector<int>({5, 13, 21}));

    p.btnConvert()->click();
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    const QString converted = rig.Converted();
    QCOMPARE(converted, CoreConversion(rig, TFormat::SubRip, {{60000, 62000}, {340000, 310000}, {3540000, 3510000}}));
    // The points themselves land where they were typed; the subtitle before the cut is placed by its pair.
    const QStringList lines = converted.split("\r\n");
    QCOMPARE(lines[5], QStringLiteral("00:01:02,000 --> 00:01:03,771"));
    QCOMPARE(lines[13], QStringLiteral("00:05:10,000 --> 00:05:12,000"));
    QCOMPARE(lines[21], QStringLiteral("00:58:30,000 --> 00:58:33,000"));
    QCOMPARE(p.lblRetime()->text(), QString::fromUtf8("#2–#4: ×0.885714, +8.857 s\n#4–#6: ×1.000000, -30.000 s"));
    // What the window saves is what the batch tool writes with the same points.
    QCOMPARE(Saved(rig, folder / "window.srt"),
             BatchOutput(folder / "film.srt", {"--point", "00:01:00,000=00:01:02,000", "--point",
                                               "00:05:40,000=00:05:10,000", "--point", "00:59:00,000=00:58:30,000"}));
}

void SyncPointsTest::listEditsAddRemoveAndClear()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    // Nothing is loaded: nothing to add.
    QVERIFY(!rig.Choose(1, Add));
    QVERIFY(!rig.Choose(1, Clear));
    rig.Load(folder.Write("film.srt", Film));
    // A blank line is no subtitle; a subtitle in the list is not added again, and only one in it can be removed.
    QVERIFY(!rig.Choose(3, Add));
    QVERIFY(!rig.Choose(1, Remove));
    QVERIFY(rig.Choose(17, Add));
    QVERIFY(rig.Choose(1, Add));
    QVERIFY(!rig.Choose(2, Add));
    QCOMPARE(Rows(rig), QStringList({"#1 2 00:00:01,000 00:00:01,000", "#5 18 00:30:00,000 00:30:00,000"}));
    // While the list holds points, the anchors wait.
    QVERIFY(!rig.Choose(5, UseFirst));
    QVERIFY(!rig.Choose(5, QStringLiteral("Use smallest and largest start")));

    QVERIFY(rig.Choose(0, Remove));
    QCOMPARE(Rows(rig), QStringList{"#5 18 00:30:00,000 00:30:00,000"});
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("Re-timed by the sync point above: a shift"));
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:30:00,000"));
    QCOMPARE(p.edtLast()->text(), QStringLiteral("00:30:00,000"));

    // Cleared, the list hides and the boxes are the smallest and the largest start again, to be typed in.
    QVERIFY(rig.Choose(5, Clear));
    QVERIFY(p.lstPoints().View()->isHidden());
    QVERIFY(p.lblPoints()->isHidden());
    QVERIFY(p.edtFirst()->isEnabled());
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:00:01,000"));
    QCOMPARE(p.edtLast()->text(), QStringLiteral("00:59:00,000"));
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("First: #1 (line 2), 00:00:01,000 (smallest start)\n"
                                                    "Last: #6 (line 22), 00:59:00,000 (largest start)"));
    QVERIFY(!rig.Choose(5, Clear));
    QVERIFY(rig.Choose(5, UseFirst));

    // A new Load starts with an empty list.
    QVERIFY(rig.Choose(9, Add));
    rig.Load(folder / "film.srt");
    QVERIFY(p.lstPoints().View()->isHidden());
    QVERIFY(p.Loaded()->Choice.Points.empty());

    // So does a file dropped on a box of the list, whose name is not typed into the box.
    QVERIFY(rig.Choose(9, Add));
    QMimeData data;
    const std::string other = folder.Write("other.sub", "{1}{2}a\n{3}{4}b\n");
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    data.setText(QString::fromStdString(other));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.lstPoints().NewBox(0), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.lstPoints().NewBox(0), &drop);
    QCOMPARE(Rows(rig), QStringList{"#3 10 00:05:00,000 00:05:00,000"});
    QCoreApplication::processEvents();
    QCOMPARE(p.Loaded()->FileName, other);
    QVERIFY(p.lstPoints().View()->isHidden());
}

void SyncPointsTest::anchorsAreTheListsTwoPointCase()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("film.srt", Film));
    // An anchor chosen and a value typed are what the boxes said: the first point added takes them along.
    QVERIFY(rig.Choose(5, UseFirst));
    p.edtLast()->setText(QStringLiteral("01:00:00,000"));
    QVERIFY(rig.Choose(13, Add));
    QCOMPARE(Rows(rig), QStringList({"#2 6 00:01:00,000 00:01:00,000", "#4 14 00:05:40,000 00:05:40,000",
                                     "#6 22 00:59:00,000 01:00:00,000"}));
    // The point added is the one to type in.
    QCOMPARE(p.lstPoints().ActiveRow(), 1);
    QCOMPARE(p.Loaded()->Choice.Anchors, TAnchorChoice{});
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:01:00,000"));
    QCOMPARE(p.edtLast()->text(), QStringLiteral("01:00:00,000"));

    // Ends left as Load gave them say nothing: a fresh list holds only the point added.
    rig.Load(folder / "film.srt");
    QVERIFY(rig.Choose(13, Add));
    QCOMPARE(Rows(rig), QStringList{"#4 14 00:05:40,000 00:05:40,000"});

    // Two points are the two anchors: the same values give the same bytes.
    rig.Load(folder / "film.srt");
    QVERIFY(rig.Choose(5, UseFirst));
    QVERIFY(rig.Choose(13, QStringLiteral("Use as last subtitle")));
    rig.Convert("00:01:30,000", "00:05:00,000");
    const QString byAnchors = rig.Converted();
    QVERIFY(rig.Choose(13, Add));
    QCOMPARE(Rows(rig), QStringList({"#2 6 00:01:00,000 00:01:30,000", "#4 14 00:05:40,000 00:05:00,000"}));
    p.btnConvert()->click();
    QCOMPARE(rig.Converted(), byAnchors);
}

void SyncPointsTest::unreadablePointNamesItsRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("row");

    const QByteArray sub("{100}{150}a\n{200}{250}b\n{300}{350}c\n");
    QTest::newRow("badFrameNumber") << "film.sub" << sub << QList<int>{0, 2} << QStringList{"1000", "3oo0"}
                                    << "'3oo0' is not a valid integer value" << 1;
    QTest::newRow("emptyValue") << "film.sub" << sub << QList<int>{1} << QStringList{""}
                                << "'' is not a valid integer value" << 0;
    QTest::newRow("badTimeField") << "film.srt" << QByteArray(Film.c_str()) << QList<int>{1, 5}
                                  << QStringList{"00:00:2x,000", "00:01:00,000"} << "'2x' is not a valid integer value"
                                  << 0;
    // Two subtitles that start together cannot go to two places.
    const QByteArray together("1\n00:01:00,000 --> 00:01:02,000\na\n\n2\n00:01:00,000 --> 00:01:03,000\nb\n\n"
                              "3\n00:02:00,000 --> 00:02:01,000\nc\n");
    QTest::newRow("sameOldValue") << "film.srt" << together << QList<int>{1, 5}
                                  << QStringList{"00:01:05,000", "00:01:06,000"}
                                  << "The sync points 00:01:00,000=00:01:05,000 and 00:01:00,000=00:01:06,000 have "
                                     "the same old value"
                                  << 1;
    QTest::newRow("samePointTwice") << "film.srt" << together << QList<int>{1, 5} << QStringList{}
                                    << "The sync point 00:01:00,000=00:01:00,000 is given twice" << 1;
}

void SyncPointsTest::unreadablePointNamesItsRow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(int, row);

    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    rig.Load(folder.Write(name.toStdString(), file.toStdString()));
    for (const int line : lines)
        QVERIFY(rig.Choose(line, Add));
    for (int i = 0; i < typed.size(); ++i)
        TypeNew(rig, i, typed[i]);
    p.btnConvert()->click();
    QCOMPARE(rig.Dialogs.Shown, QStringList{"message: " + message});
    // Nothing was converted, and the row's box has the focus with its text selected.
    QCOMPARE(rig.Converted(), QString());
    QVERIFY(!p.btnSave()->isEnabled());
    QLineEdit* box = p.lstPoints().NewBox(row);
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->selectedText(), box->text());
}

void SyncPointsTest::enterMovesOnToTheNextRow()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    rig.Load(folder.Write("film.sub", "{100}{150}a\n{200}{250}b\n{300}{350}c\n"));
    QVERIFY(rig.Choose(2, Add));
    QVERIFY(rig.Choose(0, Add));
    // The row added last comes first by its start, and its box has the focus.
    QCOMPARE(QApplication::focusWidget(), p.lstPoints().NewBox(0));
    QTest::keyClicks(QApplication::focusWidget(), "1000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), p.lstPoints().NewBox(1));
    QCOMPARE(p.lstPoints().NewBox(1)->selectedText(), QStringLiteral("300"));
    QTest::keyClicks(QApplication::focusWidget(), "2000");
    // After the last row, Enter goes on to Convert, and Enter there converts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), p.btnConvert());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(rig.Converted(), QStringLiteral("{1000}{1250}a\r\n{1500}{1750}b\r\n{2000}{2250}c\r\n"));
    // Tab passes the greyed boxes and visits the list, its boxes in turn, the sync below them, and Convert.
    p.btnRecent()->setFocus();
    QList<QWidget*> visited;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, QList<QWidget*>({p.lstPoints().View(), p.lstPoints().NewBox(0), p.lstPoints().NewBox(1),
                                       p.btnSync(), p.btnConvert()}));
    // Delete in the list removes its current row; in a box it deletes a character, as ever.
    QTest::keyClick(p.lstPoints().NewBox(0), Qt::Key_Home);
    QTest::keyClick(p.lstPoints().NewBox(0), Qt::Key_Delete);
    QCOMPARE(Rows(rig), QStringList({"#1 1 100 000", "#3 3 300 2000"}));
    p.lstPoints().View()->setFocus();
    p.lstPoints().View()->setCurrentCell(1, 0);
    QTest::keyClick(p.lstPoints().View(), Qt::Key_Delete);
    QCOMPARE(Rows(rig), QStringList{"#1 1 100 000"});
}

void SyncPointsTest::changedPointsMakeTheResultStale()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("film.sub", "{100}{150}a\n{200}{250}b\n{300}{350}c\n"));
    QVERIFY(rig.Choose(0, Add));
    TypeNew(rig, 0, "110");
    p.btnConvert()->click();
    const QString readout = p.lblRetime()->text();
    QCOMPARE(readout, QString::fromUtf8("×1.000000, +10.000 frames"));
    // A typed value, a point added or the list cleared each make the result stale until the next Convert.
    TypeNew(rig, 0, "120");
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("The sync points changed: Convert again"));
    rig.Save(folder / "out.sub", {false});
    QCOMPARE(rig.Dialogs.Shown,
             QStringList{"confirm: The result was made with the sync points before. Save it anyway?"});
    TypeNew(rig, 0, "110");
    QCOMPARE(p.lblRetime()->text(), readout);
    QVERIFY(rig.Choose(1, Add));
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("The sync points changed: Convert again"));
    QVERIFY(rig.Choose(1, Clear));
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("The sync points changed: Convert again"));
}

void SyncPointsTest::shiftIsOnePoint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QByteArray>("converted");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("warning");

    QTest::newRow("srtLater") << "film.srt"
                              << QByteArray("1\n00:00:18,000 --> 00:00:20,000\nHello\n\n"
                                            "2\n02:03:04,000 --> 02:03:06,500\nBye\n")
                              << "+00:00:02,500"
                              << "+hh:mm:ss,mmm or -hh:mm:ss,mmm"
                              << "#1 2 00:00:18,000 00:00:20,500"
                              << QByteArray("1\r\n00:00:20,500 --> 00:00:22,500\r\nHello\r\n\r\n"
                                            "2\r\n02:03:06,500 --> 02:03:09,000\r\nBye\r\n")
                              << QString::fromUtf8("×1.000000, +2.500 s") << QString();
    // Earlier than the first subtitle's start: the point's new value is below zero, and so are the first values.
    QTest::newRow("srtBelowZero") << "film.srt"
                                  << QByteArray("1\n00:00:18,000 --> 00:00:20,000\nHello\n\n"
                                                "2\n02:03:04,000 --> 02:03:06,500\nBye\n")
                                  << "-00:00:19,000"
                                  << "+hh:mm:ss,mmm or -hh:mm:ss,mmm"
                                  << "#1 2 00:00:18,000 -00:00:01,000" << QByteArray()
                                  << QString::fromUtf8("×1.000000, -19.000 s")
                                  << "warning: 1 new value is below zero, on line 2.";
    // Frame numbers 25 earlier; the frame-rate header and the blank line are kept as they are.
    QTest::newRow("subEarlier") << "film.sub" << QByteArray("{1}{1}25\n{30}{40}a\n\n{1000}{1010}b\n") << "-25"
                                << "+frames or -frames"
                                << "#1 2 30 5" << QByteArray("{1}{1}25\r\n{5}{15}a\r\n\r\n{975}{985}b\r\n")
                                << QString::fromUtf8("×1.000000, -25.000 frames") << QString();
}

void SyncPointsTest::shiftIsOnePoint()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, shift);
    QFETCH(QString, form);
    QFETCH(QString, row);
    QFETCH(QByteArray, converted);
    QFETCH(QString, readout);
    QFETCH(QString, warning);

    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    const std::string input = folder.Write(name.toStdString(), file.toStdString());
    rig.Load(input);
    rig.Dialogs.Shifts = {shift.toStdString()};
    RunMode(rig, QStringLiteral("Shift by…"));
    QStringList shown{"shift: " + form + " from ''"};
    if (!warning.isEmpty())
        shown << warning;
    QCOMPARE(rig.Dialogs.Shown, shown);
    QCOMPARE(Rows(rig), QStringList{row});
    QCOMPARE(p.lstPoints().View()->item(0, 0)->toolTip(), "Shift by " + shift);
    if (!converted.isEmpty())
        QCOMPARE(rig.Converted(), Bytes(converted.toStdString()));
    QCOMPARE(p.lblRetime()->text(), readout);
    // The one point is the batch tool's --point OLD=NEW.
    const QStringList cells = row.split(' ');
    QCOMPARE(Saved(rig, folder / ("window-" + name.toStdString())),
             BatchOutput(input, {"--point", cells[2] + "=" + cells[3]}));
    // Converted as Convert does, with its busy feedback.
    QVERIFY(rig.Dialogs.Progress.join('\n').contains("Converting"));
    // The dialog starts from the shift given last time.
    rig.Dialogs.Shown.clear();
    RunMode(rig, QStringLiteral("Shift by…"));
    QCOMPARE(rig.Dialogs.Shown, QStringList{"shift: " + form + " from '" + shift + "'"});
}

void SyncPointsTest::shiftAsksBeforeItReplacesAnything()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    // Before any Load there is nothing to shift.
    QVERIFY(!p.btnModes()->isEnabled());
    rig.Load(folder.Write("film.sub", "{100}{150}a\n{200}{250}b\n{300}{350}c\n"));
    // A shift that cannot be read is named, and nothing changes.
    rig.Dialogs.Shifts = {"+-5"};
    RunMode(rig, QStringLiteral("Shift by…"));
    QCOMPARE(rig.Dialogs.Shown.last(), QStringLiteral("message: '-5' is not a valid integer value"));
    QVERIFY(p.lstPoints().View()->isHidden());
    QCOMPARE(rig.Converted(), QString());

    // Typed points are replaced only once the user agrees.
    QVERIFY(rig.Choose(1, Add));
    TypeNew(rig, 0, "250");
    rig.Dialogs.Shown.clear();
    rig.Dialogs.Shifts = {"+10"};
    rig.Dialogs.Answers = {false};
    RunMode(rig, QStringLiteral("Shift by…"));
    QCOMPARE(rig.Dialogs.Shown,
             QStringList({"shift: +frames or -frames from '+-5'", "confirm: Replace the sync point in the list?"}));
    QCOMPARE(Rows(rig), QStringList{"#2 2 200 250"});
    QCOMPARE(rig.Converted(), QString());

    // Typed work in the Converted pane is asked about before the list changes; Cancel leaves both as they were.
    p.btnConvert()->click();
    TypeInto(p.Memo2(), QStringLiteral("typed"));
    rig.Dialogs.Shown.clear();
    rig.Dialogs.Shifts = {"+10"};
    rig.Dialogs.Answers = {true};
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Cancel};
    RunMode(rig, QStringLiteral("Shift by…"));
    QCOMPARE(rig.Dialogs.Shown,
             QStringList({"shift: +frames or -frames from '+10'", "confirm: Replace the sync point in the list?",
                          "ask: The Converted pane holds typed changes that are not saved. Save "
                          "them?"}));
    QCOMPARE(Rows(rig), QStringList{"#2 2 200 250"});
    QVERIFY(rig.Converted().endsWith("typed"));
    // Discard asks once and converts.
    rig.Dialogs.Shown.clear();
    rig.Dialogs.Shifts = {"+10"};
    rig.Dialogs.Answers = {true};
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    RunMode(rig, QStringLiteral("Shift by…"));
    QCOMPARE(rig.Dialogs.Shown.size(), 3);
    QCOMPARE(Rows(rig), QStringList{"#1 1 100 110"});
    QCOMPARE(rig.Converted(), QStringLiteral("{110}{160}a\r\n{210}{260}b\r\n{310}{360}c\r\n"));
    // A cancelled dialog changes nothing.
    rig.Dialogs.Shown.clear();
    RunMode(rig, QStringLiteral("Shift by…"));
    QCOMPARE(rig.Dialogs.Shown, QStringList{"shift: +frames or -frames from '+10'"});
    QCOMPARE(Rows(rig), QStringList{"#1 1 100 110"});
}

void SyncPointsTest::rateChangeEqualsTheBatchTool_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("begins");

    QTest::newRow("srtFilmToPal") << "film.srt"
                                  << QByteArray("1\n00:00:00,960 --> 00:00:02,000\nHello\n\n"
                                                "2\n00:16:41,000 --> 00:16:43,000\nBye\n")
                                  << "23.976"
                                  << "25" << QStringList({"  00:00:00,000 00:00:00,000", "  00:00:01,001 00:00:00,960"})
                                  << QString::fromUtf8("×0.959041, +0.000 s\n23.976 → 25 fps")
                                  << "1\r\n00:00:00,921 --> 00:00:01,918\r\n";
    QTest::newRow("subPalToFilm") << "film.sub" << QByteArray("{0}{50}a\n{1000}{1025}b\n{24000}{24100}c\n") << " 25"
                                  << "24000/1001" << QStringList({"#1 1 0 0", "  1001 960"})
                                  << QString::fromUtf8("×0.959041, +0.000 frames\n25 → 23.976 fps")
                                  << "{0}{48}a\r\n{959}{983}b\r\n";
    // The header names the rate the file was timed for, and then the new one, in its own form.
    QTest::newRow("subWithHeader") << "film.sub" << QByteArray("{1}{1}25.0\n{100}{150}a\n{25025}{25100}b\n") << "25"
                                   << "23.976" << QStringList({"  0 0", "  1001 960"})
                                   << QString::fromUtf8("×0.959041, +0.000 frames\n25 → 23.976 fps")
                                   << "{1}{1}23.976\r\n{96}{144}a\r\n{24000}{24072}b\r\n";
}

void SyncPointsTest::rateChangeEqualsTheBatchTool()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, rows);
    QFETCH(QString, readout);
    QFETCH(QString, begins);

    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    const std::string input = folder.Write(name.toStdString(), file.toStdString());
    rig.Load(input);
    rig.Dialogs.Rates = {TRateTexts{from.toStdString(), to.toStdString()}};
    RunMode(rig, QStringLiteral("Change frame rate…"));
    QCOMPARE(rig.Dialogs.Shown, QStringList{"rates: from 23.976 to 25"});
    QCOMPARE(Rows(rig), rows);
    QCOMPARE(p.lstPoints().View()->item(1, 2)->toolTip(),
             "The file was timed for " + from.trimmed() + " fps; the video runs at " + to + " fps");
    QCOMPARE(p.lblRetime()->text(), readout);
    QCOMPARE(p.lblAnchors()->text(), "Re-timed by the 2 sync points above: a change from " + from.trimmed() + " to " +
                                         (to == "24000/1001" ? QStringLiteral("23.976") : to) + " fps");
    QVERIFY2(rig.Converted().startsWith(begins), qPrintable(rig.Converted()));
    QCOMPARE(Saved(rig, folder / ("window-" + name.toStdString())),
             BatchOutput(input, {"--fps", from.trimmed() + ":" + to}));
    // The dialog starts from the rates given last time.
    rig.Dialogs.Shown.clear();
    RunMode(rig, QStringLiteral("Change frame rate…"));
    QCOMPARE(rig.Dialogs.Shown, QStringList{"rates: from " + from + " to " + to});
    // Typed over, the points are a change of rate no more.
    TypeNew(rig, 1, p.lstPoints().NewBox(1)->text());
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("Re-timed by the 2 sync points above"));
    // A rate that cannot be read is named, and nothing changes.
    rig.Dialogs.Shown.clear();
    rig.Dialogs.Rates = {TRateTexts{"25 fps", "23.976"}};
    RunMode(rig, QStringLiteral("Change frame rate…"));
    QCOMPARE(rig.Dialogs.Shown.last(),
             QStringLiteral("message: '25 fps' is not a frame rate such as 23.976, 25 or 24000/1001"));
    QCOMPARE(Rows(rig), rows);
}

QTEST_MAIN(SyncPointsTest)
#include "SyncPointsTest.moc"
