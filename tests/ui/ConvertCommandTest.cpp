// "2. Convert" through the window: the re-timed lines, rejected values and arithmetic faults.
#include <QApplication>
#include <QTest>
#include <QRegularExpression>
#include <QTextCursor>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"

namespace {

// The rig records this wording where text was typed after a Load and no Convert has finished, so
// Save is disabled. Once a Convert has enabled Save, the same question is recorded with a plain
// "ask:", as convertingAgainStartsFromTheLoadedValues expects.
const QString AskWithoutSave =
    QStringLiteral("ask without Save: The Converted pane holds typed changes that are not saved. Save them?");

} // namespace

// Each test loads a file written to a temporary folder, puts two values through Convert, and
// compares the Converted pane, the boxes shown and the state of Save. Together the tests pin the
// order of the command: the two values are read first, then typed changes are asked about, then
// the pane is emptied, and only then can the arithmetic fail. So a rejected value leaves typed
// text alone, while an arithmetic fault leaves an empty pane.
class ConvertCommandTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds a table by its name: the slot with the suffix _data runs first, and the slot
    // without it then runs once for each row. Renaming one of the pair without the other breaks
    // the link.
    void convertedLines_data();
    void convertedLines();
    void rejectedValueShowsPlainMessageAndChangesNothing_data();
    void rejectedValueShowsPlainMessageAndChangesNothing();
    void rejectedValueBoxTakesTheFocus_data();
    void rejectedValueBoxTakesTheFocus();
    void zeroWidthShowsErrorWithEmptyPaneVisible_data();
    void zeroWidthShowsErrorWithEmptyPaneVisible();
    void warningBoxNamesEachKind_data();
    void warningBoxNamesEachKind();
    void emptyListGivesEmptyPaneAndEnablesSave();
    void keptLinesAloneComeBack();
    void otherExtensionLeavesTheLoadedFile();
    void convertingAgainStartsFromTheLoadedValues();
};

// The smallest start goes to the first value, the largest start to the last value, and everything
// else, ends included, follows on the straight line through these two points: new = first + (old -
// smallest) * (last - first) / (largest - smallest).
void ConvertCommandTest::convertedLines_data()
{
    QTest::addColumn<QString>("name");
    // The file and the expected result are bytes, so that marks and line ends are given exactly. A
    // bare literal is stored in a row as QString, so the cells of these columns must be wrapped in
    // QByteArray to match the column type.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QByteArray>("converted");

    const QByteArray threeSubs("{100}{150}a\n{200}{250}b\n{300}{350}c\n");
    // Starts 100 to 300 are spread over 1000 to 2000, a factor of 5, so the end 150 becomes 1000 +
    // 50 * 5 = 1250. The input has bare line feeds, while the pane's text is expected with CR LF.
    QTest::newRow("subQuarterSteps") << "film.sub" << threeSubs << "1000"
                                     << "2000" << QByteArray("{1000}{1250}a\r\n{1500}{1750}b\r\n{2000}{2250}c\r\n");
    // With the file's own smallest and largest start as values the factor is 1, so the numbers
    // must come back unchanged.
    QTest::newRow("subOwnRangeGivesFileBack") << "film.sub" << threeSubs << "100"
                                              << "300" << QByteArray("{100}{150}a\r\n{200}{250}b\r\n{300}{350}c\r\n");
    // A frame value may have a blank in front and may be hexadecimal with a dollar sign: $12C is
    // 300. A blank behind it is refused, see the row subTrailingBlank.
    QTest::newRow("subBlankAndHexAccepted") << "film.sub" << threeSubs << " 100"
                                            << "$12C" << QByteArray("{100}{150}a\r\n{200}{250}b\r\n{300}{350}c\r\n");
    const QByteArray ties("{0}{0}a\n{1}{1}b\n{3}{3}c\n{4}{4}d\n");
    // Starts 0 to 4 go to 10 to 12, a factor of 0.5. Frame 1 gives 10.5 and frame 3 gives 11.5,
    // and both halves round to the even neighbour: 10 and 12. Rounding halves up would give 11 for
    // frame 1.
    QTest::newRow("subTiesGoToEven") << "film.sub" << ties << "10"
                                     << "12" << QByteArray("{10}{10}a\r\n{10}{10}b\r\n{12}{12}c\r\n{12}{12}d\r\n");
    // A first value above the last gives a negative factor, here -0.5, and is converted, not
    // rejected. Frame 1 gives 11.5 and rounds to 12, frame 3 gives 10.5 and rounds to 10.
    QTest::newRow("subFirstAboveLast") << "film.sub" << ties << "12"
                                       << "10" << QByteArray("{12}{12}a\r\n{12}{12}b\r\n{10}{10}c\r\n{10}{10}d\r\n");
    // The starts are only one frame apart, so the factor is 2000000000 and the end 1000000 lands
    // on 2E15. A number of that size is written in exponent form, while 2000000000 itself is still
    // written in plain digits.
    QTest::newRow("subExponentForm") << "film.sub" << QByteArray("{0}{1000000}x\n{1}{1}y\n") << "0"
                                     << "2000000000" << QByteArray("{0}{2E15}x\r\n{2000000000}{2000000000}y\r\n");
    // 1234567 * 1000000000 needs digits after the leading one, which pins the point as separator:
    // 1.234567E15.
    QTest::newRow("subExponentWithDecimalSeparator")
        << "film.sub" << QByteArray("{0}{1234567}x\n{1}{1}y\n") << "0"
        << "1000000000" << QByteArray("{0}{1.234567E15}x\r\n{1000000000}{1000000000}y\r\n");

    // Starts of 18 s and 7384 s go to 20 s and 7680 s, a factor of 7660 / 7366, about 1.0399. The
    // first subtitle's 2 s become 2.080 s and the second's 2.5 s become 2.600 s, so durations are
    // stretched along with the starts.
    QTest::newRow("srtTwoSubtitles")
        << "film.srt"
        << QByteArray("1\n00:00:18,000 --> 00:00:20,000\nHello\n\n2\n02:03:04,000 --> 02:03:06,500\nBye\n")
        << "00:00:20,000"
        << "02:08:00,000"
        << QByteArray(
               "1\r\n00:00:20,000 --> 00:00:22,080\r\nHello\r\n\r\n2\r\n02:08:00,000 --> 02:08:02,600\r\nBye\r\n");
    // A timing line that starts at 0 is neither moved nor counted as the smallest start. The scale
    // therefore runs from 10 s to 20 s and goes to 10 s to 30 s, a factor of 2: the end 12 s
    // becomes 14 s and 22 s becomes 34 s.
    QTest::newRow("srtZeroStartKeepsItsLine")
        << "film.srt"
        << QByteArray("00:00:00,000 --> 00:00:05,000\nx\n00:00:10,000 --> 00:00:12,000\ny\n"
                      "00:00:20,000 --> 00:00:22,000\nz\n")
        << "00:00:10,000"
        << "00:00:30,000"
        << QByteArray("00:00:00,000 --> 00:00:05,000\r\nx\r\n00:00:10,000 --> 00:00:14,000\r\ny\r\n"
                      "00:00:30,000 --> 00:00:34,000\r\nz\r\n");
    // The factor is 359999.999, so the end at 13 s, 12 s past the smallest start, lands on
    // 4319999.988 s. The hours are then written with as many digits as they need, 1199, and are
    // not cut to two or wrapped.
    QTest::newRow("srtBeyond32BitsWrittenWhole")
        << "film.srt" << QByteArray("00:00:01,000 --> 00:00:13,000\na\n00:00:02,000 --> 00:00:03,000\nb\n")
        << "00:00:00,000"
        << "99:59:59,999"
        << QByteArray("00:00:00,000 --> 1199:59:59,988\r\na\r\n99:59:59,999 --> 199:59:59,998\r\nb\r\n");
    // Only the two time codes are replaced, and the text behind the end must survive as it stands.
    // The factor is 2, from starts of 1 s and 3 s to 2 s and 6 s.
    QTest::newRow("srtTailAfterEndKept")
        << "film.srt" << QByteArray("00:00:01,000 --> 00:00:02,000 X1:100 X2:200\n00:00:03,000 --> 00:00:04,000\n")
        << "00:00:02,000"
        << "00:00:06,000"
        << QByteArray("00:00:02,000 --> 00:00:04,000 X1:100 X2:200\r\n00:00:06,000 --> 00:00:08,000\r\n");
    // With no timing line there is no scale to work out, so this is no arithmetic fault: the lines
    // pass through and only their line ends change.
    QTest::newRow("srtWithoutTimingLinePassesThrough") << "film.srt" << QByteArray("just\n\ntext\n") << "00:00:01,000"
                                                       << "00:00:02,000" << QByteArray("just\r\n\r\ntext\r\n");
    // The mark stays set aside (Save puts it back in front); kept lines come back where they stood.
    QTest::newRow("subMarkHeaderAndBlankLinesKept")
        << "film.sub" << QByteArray("\xEF\xBB\xBF{1}{1}23.976\n{100}{150}a\n\n{300}{350}c\n \n") << "1000"
        << "2000" << QByteArray("{1}{1}23.976\r\n{1000}{1250}a\r\n\r\n{2000}{2250}c\r\n \r\n");
    // The mark sits directly before the first time code, so that line must still be recognised as
    // a timing line. The literal is split after the mark because a hexadecimal escape would
    // otherwise take the zeros that follow as further digits.
    QTest::newRow("srtMarkOnTimingLine")
        << "film.srt"
        << QByteArray("\xEF\xBB\xBF"
                      "00:00:01,000 --> 00:00:02,000\na\n00:00:03,000 --> 00:00:04,000\n")
        << "00:00:02,000"
        << "00:00:06,000" << QByteArray("00:00:02,000 --> 00:00:04,000\r\na\r\n00:00:06,000 --> 00:00:08,000\r\n");
    // Regression: with no blank before the arrow the start kept only 1.23 of its 1.234 s.
    QTest::newRow("srtNoBlankBeforeArrowKeepsEveryDigit")
        << "film.srt" << QByteArray("00:00:01,234--> 00:00:02,000\na\n00:00:03,000 --> 00:00:04,000\nb\n")
        << "00:00:01,234"
        << "00:00:03,000" << QByteArray("00:00:01,234 --> 00:00:02,000\r\na\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n");
    // Time codes read by their structure, in the file and in the box, are written in full.
    QTest::newRow("srtSloppyTimeCodesWrittenInFull")
        << "film.srt" << QByteArray("0:00:01 --> 0:00:02,5 X\na\n00:00:03,000 --> 00:00:04,000\nb\n") << "0:00:01"
        << "00:00:03,000"
        << QByteArray("00:00:01,000 --> 00:00:02,005 X\r\na\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n");
}

// Runs one row through Load and Convert, then checks the result and what must have stayed as it
// was.
void ConvertCommandTest::convertedLines()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QByteArray, converted);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write(name.toStdString(), file.toStdString()));
    rig.Convert(first, last);

    // No box but the warning box, which warningBoxNamesEachKind looks at.
    QCOMPARE(rig.Dialogs.Shown.filter(QRegularExpression("^(?!warning: )")), QStringList());
    // The comparison covers the whole text, so a changed line end or a lost blank line fails the
    // row too.
    QCOMPARE(rig.Converted(), Bytes(converted.toStdString()));
    QVERIFY(rig.Probe.Memo2().Shown());
    // The text ends with a line end, after which the document holds one more, empty block. The
    // view therefore has one block more than the pane has lines.
    QCOMPARE(rig.Probe.Memo2().View()->document()->blockCount(), rig.Probe.Memo2().LineCount() + 1);
    QVERIFY(rig.Probe.btnSave()->isEnabled());
    // Convert changes neither the list nor the boxes nor the Original pane.
    QCOMPARE(rig.Probe.edtFirst()->text(), first);
    // The list holds one entry for each line of the file, not one for each subtitle, so it must
    // match the Original pane line for line.
    QCOMPARE(rig.Probe.FSubs().Count(), rig.Probe.Memo1().LineCount());
}

// The expected message quotes the text that could not be read. Frame values must be whole
// integers, so a time code, a trailing blank and "1.0" are all refused.
void ConvertCommandTest::rejectedValueShowsPlainMessageAndChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("message");

    QTest::newRow("subTimeCode") << "film.sub"
                                 << "00:00:18,000"
                                 << "10"
                                 << "message: '00:00:18,000' is not a valid integer value";
    QTest::newRow("subTrailingBlank") << "film.sub"
                                      << "100 "
                                      << "10"
                                      << "message: '100 ' is not a valid integer value";
    QTest::newRow("subEmpty") << "film.sub"
                              << ""
                              << "10"
                              << "message: '' is not a valid integer value";
    // Both values are bad, but one box appears and it names the first value: reading stops at the
    // first failure.
    QTest::newRow("subFirstNamedWhenBothBad") << "film.sub"
                                              << "a"
                                              << "b"
                                              << "message: 'a' is not a valid integer value";
    QTest::newRow("subLastBad") << "film.sub"
                                << "1"
                                << "1.0"
                                << "message: '1.0' is not a valid integer value";
    // Here the message quotes only "0:", the first two characters of the value, and not the whole
    // text or the letter at its end.
    QTest::newRow("srtOneDigitHoursThenLetter") << "film.srt"
                                                << "0:00:20,000x"
                                                << "00:00:30,000"
                                                << "message: '0:' is not a valid integer value";
    QTest::newRow("srtLastEmpty") << "film.srt"
                                  << "00:00:20,000"
                                  << ""
                                  << "message: '' is not a valid integer value";
    // A huge pasted value cannot freeze the box: its quoted text is cut short.
    QTest::newRow("subHugeValue") << "film.sub" << QString(200000, '7') + "x"
                                  << "10"
                                  << "message: '" + QString(100, '7') + "...' is not a valid integer value";
}

// Checks that a refused value stops the command before it touches anything.
void ConvertCommandTest::rejectedValueShowsPlainMessageAndChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, message);

    TTempFolder folder;
    TWindowRig rig;
    // Both files hold two different starts, so valid values would convert without a fault. Only
    // the rejected value can stop the command here.
    rig.Load(folder.Write(name.toStdString(), name.endsWith(".sub") ? "{1}{2}a\n{3}{4}b\n"
                                                                    : "00:00:01,000 --> 00:00:02,000\na\n"
                                                                      "00:00:03,000 --> 00:00:04,000\nb\n"));
    // Typed text is put in the pane first, so that emptying it or asking about it would show. The
    // message must be the only box, which means that the values are read before the question about
    // unsaved changes.
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    rig.Convert(first, last);

    QCOMPARE(rig.Dialogs.Shown, QStringList{message});
    QCOMPARE(rig.Converted(), QStringLiteral("typed"));
    QVERIFY(rig.Probe.Memo2().Shown());
    // Save is disabled after the Load, and a rejected value must not enable it.
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
}

// The last column names the box that should end up with the focus. When both values are bad it is
// the first one, the same value that the message quotes.
void ConvertCommandTest::rejectedValueBoxTakesTheFocus_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("box");
    QTest::newRow("firstLetters") << "abc"
                                  << "00:00:04,000"
                                  << "first";
    QTest::newRow("lastEmpty") << "00:00:01,000"
                               << ""
                               << "last";
    QTest::newRow("lastWithTrailingLetter") << "00:00:01,000"
                                            << "00:00:05x"
                                            << "last";
    QTest::newRow("bothBadFirstNamed") << ""
                                       << "x"
                                       << "first";
}

void ConvertCommandTest::rejectedValueBoxTakesTheFocus()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, box);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.srt", "00:00:01,000 --> 00:00:02,000\na\n00:00:03,000 --> 00:00:04,000\nb\n"));
    rig.Form.show();
    // QApplication::focusWidget() gives a widget only while a window of the program is active, so
    // the test waits for that before it looks at the focus.
    QVERIFY(QTest::qWaitForWindowActive(&rig.Form));
    // The focus starts on the button and not in a value box, so that a later focus in the rejected
    // box proves that the command moved it.
    rig.Probe.btnConvert()->setFocus();
    QLineEdit* rejected = box == "first" ? rig.Probe.edtFirst() : rig.Probe.edtLast();
    rig.Convert(first, last);
    // The focus moves after the box: while it shows, the focus is where the user left it.
    QCOMPARE(rig.Dialogs.FocusAtBox, rig.Probe.btnConvert());
    QCOMPARE(rig.Dialogs.Shown.size(), 1);
    QVERIFY(rig.Dialogs.Shown[0].startsWith("message: '"));
    QCOMPARE(QApplication::focusWidget(), rejected);
    // The whole value is selected, so the next key typed replaces it. For an empty box both texts
    // are empty.
    QCOMPARE(rejected->selectedText(), rejected->text());
    QCOMPARE(rig.Converted(), QString());
}

// The files have a single distinct start, so the largest minus the smallest is 0 and the scale
// cannot be worked out. In floating-point arithmetic 0 / 0 is an invalid operation, and any other
// number divided by 0 is a division by zero.
void ConvertCommandTest::zeroWidthShowsErrorWithEmptyPaneVisible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("subSingleLine") << "film.sub" << QByteArray("{5}{9}a\n")
                                   << "error: Invalid floating point operation.";
    QTest::newRow("subSharedStart") << "film.sub" << QByteArray("{5}{9}a\n{5}{7}b\n")
                                    << "error: Invalid floating point operation.";
    // The same cue as in the next row, but with a counter line in front of it, gives the other of
    // the two errors. Both texts are pinned, so the order in which lines are worked through
    // matters.
    QTest::newRow("srtCounterLineFirst") << "film.srt" << QByteArray("1\n00:00:05,000 --> 00:00:09,000\na\n")
                                         << "error: Floating point division by zero.";
    QTest::newRow("srtTimingLineFirst") << "film.srt" << QByteArray("00:00:05,000 --> 00:00:09,000\na\n")
                                        << "error: Invalid floating point operation.";
    // The header is no subtitle, so one subtitle is left; the kept lines before it do not reach the pane.
    QTest::newRow("subHeaderAndOneSubtitle")
        << "film.sub" << QByteArray("{1}{1}25\n\n{5}{9}a\n") << "error: Invalid floating point operation.";
}

// Checks the state after a fault in the middle of the command, when the pane has already been
// emptied.
void ConvertCommandTest::zeroWidthShowsErrorWithEmptyPaneVisible()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, error);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write(name.toStdString(), file.toStdString()));
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    // The answer must be set before Convert, because the question comes up during the call.
    // Discard lets the command go on to the arithmetic.
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    // The values suit the kind of file and differ from each other, so neither the reading of the
    // boxes nor an empty target range is behind the error.
    rig.Convert(name.endsWith(".sub") ? "1" : "00:00:01,000", name.endsWith(".sub") ? "9" : "00:00:09,000");

    // The order counts: the user is asked about the typed text before the command empties the pane
    // and fails.
    QCOMPARE(rig.Dialogs.Shown, QStringList({AskWithoutSave, error}));
    QCOMPARE(rig.Converted(), QString());
    QVERIFY(rig.Probe.Memo2().Shown());
    QCOMPARE(rig.Probe.Memo2().View()->toPlainText(), QString());
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
}

// Each row gives the full text of the warning box, or an empty list if none may appear. Line
// numbers in it count the lines of the file from 1, counters and blank lines included.
void ConvertCommandTest::warningBoxNamesEachKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("shown");

    const QByteArray twoSrt("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n");
    QTest::newRow("noWarningNoBox") << "film.srt" << twoSrt << "00:00:05,000"
                                    << "00:00:09,000" << QStringList();
    // The value -5 s is accepted. Starts of 1 s and 3 s go to -5 s and 1 s, a factor of 3, so the
    // first cue runs from -5 s to -2 s. Start and end are counted separately, which makes 2 values
    // on one line.
    QTest::newRow("srtBelowZero") << "film.srt" << twoSrt << "00:00:-5,000"
                                  << "00:00:01,000"
                                  << QStringList{"warning: 2 new values are below zero, the first on line 2."};
    QTest::newRow("srtHundredHours") << "film.srt" << twoSrt << "00:00:01,000"
                                     << "99:59:59,999"
                                     << QStringList{"warning: 1 time code has 100 hours or more and cannot be "
                                                    "loaded again, on line 6."};
    QTest::newRow("srtKeptTimingLine") << "film.srt"
                                       << QByteArray("00:00:00,000 --> 00:00:05,000\nx\n00:00:10,000 --> "
                                                     "00:00:12,000\ny\n00:00:20,000 --> 00:00:22,000\nz\n")
                                       << "00:00:10,000"
                                       << "00:00:30,000"
                                       << QStringList{"warning: 1 timing line with a start of 0 or less was kept "
                                                      "unchanged, on line 1."};
    QTest::newRow("subBeyond32Bits") << "film.sub" << QByteArray("{0}{1000000}x\n{1}{1}y\n") << "0"
                                     << "2000000000"
                                     << QStringList{"warning: 1 frame number lies outside 32 bits and cannot be "
                                                    "loaded again, on line 1."};
    // Frame 0 goes to -5 and the end 1000000 to about 2E15, so one line causes two kinds of
    // warning. They share one box, separated by a line feed.
    QTest::newRow("subTwoKindsInOneBox") << "film.sub" << QByteArray("{0}{1000000}x\n{1}{1}y\n") << "-5"
                                         << "2000000000"
                                         << QStringList{"warning: 1 new value is below zero, on line 1.\n"
                                                        "1 frame number lies outside 32 bits and cannot be "
                                                        "loaded again, on line 1."};
    // The arrow is "->" and not "-->", so the line does not count as a timing line and no start is
    // found.
    QTest::newRow("srtNothingRetimed") << "film.srt" << QByteArray("1\n00:00:01,000 -> 00:00:02,000\na\n")
                                       << "00:00:01,000"
                                       << "00:00:02,000"
                                       << QStringList{"warning: Nothing was re-timed: the file holds no timing line "
                                                      "with a start above zero."};
    // The only cue starts at 0 and is kept, so both warnings apply: nothing was re-timed, and one
    // timing line was left alone.
    QTest::newRow("srtOnlyCueAtZero") << "film.srt" << QByteArray("1\n00:00:00,000 --> 00:00:05,000\na\n")
                                      << "00:00:01,000"
                                      << "00:00:02,000"
                                      << QStringList{"warning: Nothing was re-timed: the file holds no timing line "
                                                     "with a start above zero.\n1 timing line with a start of 0 or "
                                                     "less was kept unchanged, on line 2."};
    // The last cue starts at 0.5 s and is the smallest start, so the first value goes to it and
    // not to the cue at 18 s. Both of its time codes lack digits, which adds the second warning.
    QTest::newRow("srtSloppyAdCueAtEnd")
        << "film.srt"
        << QByteArray("1\n00:00:18,000 --> 00:00:20,000\nHello\n\n2\n00:01:00,000 --> 00:01:02,000\nThere\n\n"
                      "3\n00:01:30,000 --> 00:01:32,000\nBye\n\n4\n00:00:0,500 --> 00:00:2,00\nAd\n")
        << "00:00:20,000"
        << "00:01:32,000"
        << QStringList{"warning: The smallest start, on line 14, lies in the second half of the file: the first value "
                       "went to it, which may be a stray cue such as an advertisement.\n2 time codes were read by "
                       "their structure (written as hh:mm:ss,mmm on output), the first on line 14."};
    // The cue at 600 s takes the last value, 5 s, so the cues that start at 1 s, 2 s and 3 s are
    // squeezed together: 2 s becomes about 1.007 s.
    QTest::newRow("srtLargestStartFirst")
        << "film.srt"
        << QByteArray("00:10:00,000 --> 00:10:01,000\na\n00:00:01,000 --> 00:00:02,000\nb\n"
                      "00:00:02,000 --> 00:00:03,000\nc\n00:00:03,000 --> 00:00:04,000\nd\n")
        << "00:00:01,000"
        << "00:00:05,000"
        << QStringList{"warning: The largest start, on line 1, lies in the first half of the file: the last value "
                       "went to it, which may be a stray cue such as an advertisement."};
    // The factor is -10, so the first subtitle starts at 2000 and ends at 1500, and the second
    // starts at 1000 and ends at 500. Each ends before it starts, hence the count of 2.
    QTest::newRow("subFirstAfterLast") << "film.sub" << QByteArray("{100}{150}a\n{200}{250}b\n") << "2000"
                                       << "1000"
                                       << QStringList{"warning: The first value lies after the last value, so the "
                                                      "subtitles come out in reverse order.\n2 re-timed subtitles now "
                                                      "end before they start, the first on line 1."};
    // Equal values give a factor of 0, which is allowed: only equal starts in the file are an
    // arithmetic fault. No end comes before its start, so that warning must stay away.
    QTest::newRow("subFirstEqualsLast") << "film.sub" << QByteArray("{100}{150}a\n{200}{250}b\n") << "1000"
                                        << "1000"
                                        << QStringList{"warning: The first value equals the last value, so every "
                                                       "subtitle starts and ends at that value."};
}

// Compares the complete list of boxes, so an extra box fails a row as much as a wrong text does.
void ConvertCommandTest::warningBoxNamesEachKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, shown);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write(name.toStdString(), file.toStdString()));
    rig.Convert(first, last);
    QCOMPARE(rig.Dialogs.Shown, shown);
    // The result stays in the pane, ready to be saved.
    QCOMPARE(rig.Probe.Memo2().LineCount(), rig.Probe.FSubs().Count());
    QVERIFY(rig.Probe.btnSave()->isEnabled());
}

// Follows one window through a Load that fails on an empty .sub file and one that succeeds on an
// empty .srt file. The list is empty both times, but only the second may be converted.
void ConvertCommandTest::emptyListGivesEmptyPaneAndEnablesSave()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.sub", "{1}{2}a\n{3}{4}b\n"));
    // A Load that fails leaves Convert disabled, so its empty list cannot be converted.
    rig.Load(folder.Write("empty.sub", ""));
    QCOMPARE(rig.Probe.FSubs().Count(), 0);
    QVERIFY(!rig.Probe.btnConvert()->isEnabled());
    // Convert is disabled, so this must do nothing. The list of boxes below still holds just the
    // error from the Load.
    rig.Convert("1", "2");
    const QString noLine = "error: List index out of bounds (0)\n" + Bytes(folder / "empty.sub");
    QCOMPARE(rig.Dialogs.Shown, QStringList({noLine}));

    // An empty SubRip file loads, and its empty list converts; the boxes are still read first.
    rig.Load(folder.Write("empty.srt", ""));
    QCOMPARE(rig.Probe.FSubs().Count(), 0);
    // There is nothing to convert, yet the bad value is reported, and Save stays disabled.
    rig.Convert("x", "00:00:02,000");
    QCOMPARE(rig.Dialogs.Shown, QStringList({noLine, "message: 'x' is not a valid integer value"}));
    QVERIFY(!rig.Probe.btnSave()->isEnabled());

    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    rig.Convert("00:00:01,000", "00:00:02,000");
    // The third box is the question about the typed text. No error follows it, because an empty
    // list has no line to work out and so never reaches the division.
    QCOMPARE(rig.Dialogs.Shown.size(), 3);
    QCOMPARE(rig.Converted(), QString());
    QVERIFY(rig.Probe.Memo2().Shown());
    QVERIFY(rig.Probe.btnSave()->isEnabled());
}

// A file without a subtitle is loaded like an empty one: the pane shows its kept lines, and Convert waits for a
// Load that succeeds.
void ConvertCommandTest::keptLinesAloneComeBack()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.sub", "{1}{2}a\n{3}{4}b\n"));
    rig.Load(folder.Write("blank.sub", "\xEF\xBB\xBF{1}{1}25\n\n \t\n"));
    QCOMPARE(rig.Dialogs.Shown, QStringList{"error: List index out of bounds (0)\n" + Bytes(folder / "blank.sub")});
    // The header and the two blank lines stay in the list although the Load reported an error, so
    // a filled list does not mean that Convert is allowed.
    QCOMPARE(rig.Probe.FSubs().Count(), 3);
    // The mark is not part of the pane's text, while the blank and the tab on the last line are
    // kept.
    QCOMPARE(rig.Original(), Bytes("{1}{1}25\r\n\r\n \t\r\n"));
    QVERIFY(!rig.Probe.btnConvert()->isEnabled());
    rig.Convert("1", "1");
    QCOMPARE(rig.Dialogs.Shown.size(), 1);
    QCOMPARE(rig.Converted(), QString());
}

// A refused extension must leave the loaded list and the way its values are read untouched.
void ConvertCommandTest::otherExtensionLeavesTheLoadedFile()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.srt", "00:00:01,000 --> 00:00:02,000\na\n00:00:03,000 --> 00:00:04,000\nb\n"));
    // A file that is not loaded leaves the dialog's choice as it was, so Convert still converts the loaded file.
    rig.Load(folder.Write("film.txt", "00:00:01,000 --> 00:00:02,000\na\n"));
    QCOMPARE(rig.Dialogs.Shown, QStringList({"error: 'film.txt' is neither a .sub nor a .srt file."}));
    // Starts of 1 s and 3 s go to 2 s and 4 s, a shift of one second, so the expected text can
    // only come from film.srt.
    rig.Convert("00:00:02,000", "00:00:04,000");
    QCOMPARE(rig.Converted(),
             QStringLiteral("00:00:02,000 --> 00:00:03,000\r\na\r\n00:00:04,000 --> 00:00:05,000\r\nb\r\n"));
    QVERIFY(rig.Probe.btnSave()->isEnabled());
}

// Convert works from the list that Load filled and not from the text in the Converted pane.
void ConvertCommandTest::convertingAgainStartsFromTheLoadedValues()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.sub", "{100}{150}a\n{200}{250}b\n{300}{350}c\n"));
    rig.Convert("1000", "2000");
    const QString once = rig.Converted();
    // If the pane were the source, this text would turn up in the next result. It also makes the
    // pane count as edited, which brings up the one question expected below.
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    rig.Convert("1000", "2000");
    QCOMPARE(rig.Converted(), once);

    // A result that was never edited is made again without a question.
    rig.Convert("100", "300");
    QCOMPARE(rig.Converted(), QStringLiteral("{100}{150}a\r\n{200}{250}b\r\n{300}{350}c\r\n"));
    // Three conversions, one question: only the second replaced typed text. After the first
    // Convert Save was enabled, so the question comes in its plain form.
    QCOMPARE(rig.Dialogs.Shown,
             QStringList({"ask: The Converted pane holds typed changes that are not saved. Save them?"}));
}

// QTEST_MAIN supplies a main function that creates the QApplication the window needs and runs the
// slots. The moc output is included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(ConvertCommandTest)
#include "ConvertCommandTest.moc"
