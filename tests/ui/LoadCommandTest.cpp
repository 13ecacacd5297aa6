// "1. Load (sub or srt)" through the window, with real files in a temporary folder.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <unistd.h>

#include <filesystem>

#include "tests/files/TempFolder.h"
#include "tests/files/Unprivileged.h"
#include "WindowRig.h"

namespace {

// The caption the window starts with. It differs from both the frame and the time captions below,
// so a failure test can tell whether the load stopped before or after the captions were changed.
const QString InitialFirstCaption = QStringLiteral("First subtitle frame/time");
const QString FrameFirstCaption = QStringLiteral("First subtitle frame nr.");
const QString FrameLastCaption = QStringLiteral("Last subtitle frame nr.");
const QString TimeFirstCaption = QStringLiteral("First subtitle time hh:mm:ss,msec");
const QString TimeLastCaption = QStringLiteral("Last subtitle time hh:mm:ss,msec");

// Copies by length, not up to the first zero byte, so rows with embedded zero bytes reach the file
// and the comparison whole. A null array gives an empty string, which is why callers test isNull()
// on the array before they convert it.
std::string ToStd(const QByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

// Loads real files through a TWindowRig and compares what the window then shows and allows: the
// Original pane, the parsed records, captions, range boxes, buttons, messages and title. Most
// cases are table-driven, with a _data slot filling rows that the slot of the same name fetches by
// column name. Each test run builds its own folder and window, so no state passes from one row to
// the next. A load normally goes through rig.Load, which answers the open-file dialog; the drop
// and argument cases reach the window without it.
class LoadCommandTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data runs first and is no test itself,
    // then its partner runs once for each row. Renaming one without the other leaves the partner
    // with no columns to fetch.
    void subFileFillsPaneListAndBoxes_data();
    void subFileFillsPaneListAndBoxes();
    void subFailuresKeepCaptionsAndBoxes_data();
    void subFailuresKeepCaptionsAndBoxes();
    void srtFileIsReadLineByLine_data();
    void srtFileIsReadLineByLine();
    void srtBoxesOfferTheRangeConvertMaps();
    void srtWithoutTimingLineKeepsTheBoxes();
    void srtFailuresReportTheSystemCondition_data();
    void srtFailuresReportTheSystemCondition();
    void otherExtensionsChangeNothing_data();
    void otherExtensionsChangeNothing();
    void anyCaseExtensionsLoad_data();
    void anyCaseExtensionsLoad();
    void rejectedLineIsSelected_data();
    void rejectedLineIsSelected();
    void hugeBadLineGivesAShortBox();
    void cancelChangesNothing();
    void windowStaysUsableAfterAFailure();
    void buttonStatesAfterALoad_data();
    void buttonStatesAfterALoad();
    void fileLoadsWithoutTheDialog_data();
    void fileLoadsWithoutTheDialog();
    void otherDropsAreIgnored_data();
    void otherDropsAreIgnored();
    void titleNamesTheFileAndTypedWork();
};

void LoadCommandTest::subFileFillsPaneListAndBoxes_data()
{
    QTest::addColumn<QByteArray>("file");
    // The text expected in the Original pane, where line breaks come out as CR LF whatever the
    // file used.
    QTest::addColumn<QByteArray>("original");
    // One entry per line of the file, written as start, stop and text with single spaces between.
    // A line that is kept but is no subtitle has 0 for both numbers.
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    const QByteArray threeLines("{10}{20}a\r\n{30}{40}b\r\n{50}{60}c\r\n");
    const QStringList threeRecords{"10 20 a", "30 40 b", "50 60 c"};
    QTest::newRow("lfBreaks") << QByteArray("{10}{20}a\n{30}{40}b\n{50}{60}c\n") << threeLines << threeRecords << "10"
                              << "50";
    QTest::newRow("crLfBreaks") << threeLines << threeLines << threeRecords << "10"
                                << "50";
    QTest::newRow("loneCrBreaks") << QByteArray("{10}{20}a\r{30}{40}b\r{50}{60}c\r") << threeLines << threeRecords
                                  << "10"
                                  << "50";
    // No break is added to the last line of a .sub file. The .srt loader differs: its
    // longLineReadWhole row gains a CR LF that the file lacks.
    QTest::newRow("noFinalBreak") << QByteArray("{10}{20}a\n{30}{40}b\n{50}{60}c")
                                  << QByteArray("{10}{20}a\r\n{30}{40}b\r\n{50}{60}c") << threeRecords << "10"
                                  << "50";
    // The length is passed because the constructor would otherwise stop at the zero byte. In a
    // .sub file that byte ends the whole text: neither the "d" after it nor the following line
    // appears in the pane or the records.
    QTest::newRow("nulInThirdLineEndsTheText")
        << QByteArray("{1}{2}a\n{3}{4}b\n{5}{6}c\0d\n{7}{8}e\n", 31) << QByteArray("{1}{2}a\r\n{3}{4}b\r\n{5}{6}c")
        << QStringList{"1 2 a", "3 4 b", "5 6 c"} << "1"
        << "5";
    // The last box goes by position, not by size: the last record starts at 3, so 3 is expected
    // although 700 is larger.
    QTest::newRow("lastBoxIsStartOfLastRecord")
        << QByteArray("{-5}{0}x\n{700}{900}y\n{3}{4}z\n") << QByteArray("{-5}{0}x\r\n{700}{900}y\r\n{3}{4}z\r\n")
        << QStringList{"-5 0 x", "700 900 y", "3 4 z"} << "-5"
        << "3";
    // A byte-order mark is set aside; blank lines and a first-line frame-rate header are kept lines, in no box.
    QTest::newRow("byteOrderMarkSetAside")
        << QByteArray("\xEF\xBB\xBF{1}{2}a\n{3}{4}b\n") << QByteArray("{1}{2}a\r\n{3}{4}b\r\n")
        << QStringList{"1 2 a", "3 4 b"} << "1"
        << "3";
    // LF followed by CR is not one break: LF ends the first line and CR ends an empty second one.
    // That gives the middle record "0 0 " with no text.
    QTest::newRow("lfCrGivesAKeptEmptyLine")
        << QByteArray("{1}{2}a\n\r{3}{4}b\n") << QByteArray("{1}{2}a\r\n\r\n{3}{4}b\r\n")
        << QStringList{"1 2 a", "0 0 ", "3 4 b"} << "1"
        << "3";
    // A line of blanks and an empty line both stay as records, but the last box passes over them
    // and takes 3 from the last real subtitle.
    QTest::newRow("twoFinalBreaksGiveAKeptLastLine")
        << QByteArray("{1}{2}a\n{3}{4}b\n \t\n\n") << QByteArray("{1}{2}a\r\n{3}{4}b\r\n \t\r\n\r\n")
        << QStringList{"1 2 a", "3 4 b", "0 0  \t", "0 0 "} << "1"
        << "3";
    // Read as a subtitle, the header would put 1 in the first box. It is kept as plain text with
    // zero times instead, so the box shows 100.
    QTest::newRow("headerIsNoSubtitle") << QByteArray("{1}{1}23.976\r\n{100}{200}a\r\n{300}{400}b\r\n")
                                        << QByteArray("{1}{1}23.976\r\n{100}{200}a\r\n{300}{400}b\r\n")
                                        << QStringList{"0 0 {1}{1}23.976", "100 200 a", "300 400 b"} << "100"
                                        << "300";
    // Here the smallest start, -5, stands in the second subtitle, after 700. This tells a search
    // for the minimum apart from simply taking the first subtitle, which the other rows cannot do.
    QTest::newRow("firstBoxIsTheSmallestStart") << QByteArray("{1}{1}25\n{700}{900}y\n{-5}{0}x\n{3}{4}z\n")
                                                << QByteArray("{1}{1}25\r\n{700}{900}y\r\n{-5}{0}x\r\n{3}{4}z\r\n")
                                                << QStringList{"0 0 {1}{1}25", "700 900 y", "-5 0 x", "3 4 z"} << "-5"
                                                << "3";
    const QByteArray longText(4990, 'x');
    QTest::newRow("longLineGoesWhole") << "{1}{2}" + longText + "\n{3}{4}b\n"
                                       << "{1}{2}" + longText + "\r\n{3}{4}b\r\n"
                                       << QStringList{"1 2 " + QString::fromLatin1(longText), "3 4 b"} << "1"
                                       << "3";
}

void LoadCommandTest::subFileFillsPaneListAndBoxes()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, original);
    QFETCH(QStringList, records);
    QFETCH(QString, first);
    QFETCH(QString, last);

    // Declared before the rig and therefore destroyed after it, so the window is gone before the
    // folder object is. The other tests keep the same order.
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.sub", ToStd(file)));

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Original(), Bytes(ToStd(original)));
    QCOMPARE(rig.Records(), records);
    QCOMPARE(rig.Probe.Label1()->text(), FrameFirstCaption);
    QCOMPARE(rig.Probe.Label2()->text(), FrameLastCaption);
    QCOMPARE(rig.Probe.edtFirst()->text(), first);
    QCOMPARE(rig.Probe.edtLast()->text(), last);
    QCOMPARE(rig.Probe.Loaded()->Format, TFormat::MicroDvd);
    QVERIFY(rig.Probe.btnConvert()->isEnabled());
    // Save stays disabled after a good load because there is no converted text yet; Convert has to
    // run first.
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
    QVERIFY(rig.Probe.Memo1().Shown());
    // Qt's text document has one more, empty block after a final line break, which LineCount()
    // does not count. Three lines ending in a break give 4 blocks and a LineCount() of 3; without
    // the final break both are 3.
    QCOMPARE(rig.Probe.Memo1().View()->document()->blockCount(),
             rig.Probe.Memo1().LineCount() + (original.endsWith('\n') ? 1 : 0));
}

void LoadCommandTest::subFailuresKeepCaptionsAndBoxes_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no such file
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("records");
    // True where the failure comes only when the boxes are to be filled, after the captions were
    // changed. False where opening, decoding or parsing fails, which happens before that.
    QTest::addColumn<bool>("captionsSet");

    // The specified text, then on a line of its own the file's full name (%1) or the line of the file that failed.
    QTest::newRow("missingFile") << QByteArray() << "error: Cannot open file %1." << QByteArray() << 0 << false;
    // An empty array is not a null one, so this row writes a file of zero bytes, whereas
    // missingFile writes none. The file opens and parses, and the load fails only for want of a
    // first subtitle.
    QTest::newRow("emptyFile") << QByteArray("") << "error: List index out of bounds (0)\n%1" << QByteArray() << 0
                               << true;
    QTest::newRow("nulFirstByte") << QByteArray("\0{1}{2}a\n", 9) << "error: List index out of bounds (0)\n%1"
                                  << QByteArray() << 0 << true;
    // The pane holds the whole file, including the line after the bad one, but the list stops at
    // the single record read before it. The .srt loader shows text only up to the line that
    // failed.
    QTest::newRow("malformedMiddleLine") << QByteArray("{1}{2}a\n{3}{x}b\n{5}{6}c\n")
                                         << "error: 'x' is not a valid integer value.\nLine 2 of film.sub."
                                         << QByteArray("{1}{2}a\r\n{3}{x}b\r\n{5}{6}c\r\n") << 1 << false;
    // A file without a subtitle fails as an empty one does, after its kept lines are read.
    QTest::newRow("onlyBlankLines") << QByteArray("\n \n") << "error: List index out of bounds (0)\n%1"
                                    << QByteArray("\r\n \r\n") << 2 << true;
    // The byte-order mark is dropped before the first line is examined; otherwise the header would
    // not be recognized and would fail as a malformed line.
    QTest::newRow("headerAlone") << QByteArray("\xEF\xBB\xBF{1}{1}25\n") << "error: List index out of bounds (0)\n%1"
                                 << QByteArray("{1}{1}25\r\n") << 1 << true;
    // Space and tab make a blank line that is kept, as other rows show, but a form feed does not.
    // It is rejected as a malformed line, and the message quotes the character itself.
    QTest::newRow("formFeedIsNoBlank") << QByteArray("{1}{2}a\n\f\n")
                                       << "error: '\f' is not a valid MicroDVD line.\nLine 2 of film.sub."
                                       << QByteArray("{1}{2}a\r\n\f\r\n") << 1 << false;
    // The UTF-32 little-endian mark begins with the two bytes of the UTF-16 one, FF FE. The longer
    // mark has to be recognized first, or this file would be decoded as UTF-16 text full of zero
    // characters.
    QTest::newRow("utf32IsRefused") << QByteArray("\xFF\xFE\0\0{\0\0\0", 8)
                                    << "error: UTF-32 text is not supported.\n%1" << QByteArray() << 0 << false;
    // Three bytes follow the two-byte mark, so the last character is only half there. The literal
    // is split because "\01" would be read as one octal escape instead of a zero byte and the
    // digit 1.
    QTest::newRow("oddUtf16IsRefused") << QByteArray("\xFF\xFE{\0"
                                                     "1",
                                                     5)
                                       << "error: Invalid UTF-16 text: odd number of bytes.\n%1" << QByteArray() << 0
                                       << false;
}

void LoadCommandTest::subFailuresKeepCaptionsAndBoxes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QFETCH(QByteArray, original);
    QFETCH(int, records);
    QFETCH(bool, captionsSet);

    TTempFolder folder;
    // A null array leaves the folder empty and only builds a name in it, so that opening the file
    // fails.
    const std::string fileName = file.isNull() ? folder / "missing.sub" : folder.Write("film.sub", ToStd(file));
    TWindowRig rig;
    rig.Load(fileName);

    // Only some messages carry a %1 for the full file name. The test for it comes first because
    // arg() on a string without a place marker prints a warning and gives no defined result.
    QCOMPARE(rig.Dialogs.Shown, QStringList{error.contains("%1") ? error.arg(Bytes(fileName)) : error});
    QCOMPARE(rig.Original(), Bytes(ToStd(original)));
    QCOMPARE(rig.Probe.FSubs().Count(), records);
    QCOMPARE(rig.Probe.Label1()->text(), captionsSet ? FrameFirstCaption : InitialFirstCaption);
    QCOMPARE(rig.Probe.edtFirst()->text(), QString());
    QCOMPARE(rig.Probe.edtLast()->text(), QString());
    QVERIFY(!rig.Probe.Loaded());
    // windowTitle() returns the text as it was set, with Qt's [*] placeholder for the modified
    // mark still in it. No file name stands before it, since a failed load leaves nothing loaded.
    QCOMPARE(rig.Form.windowTitle(), QStringLiteral("Kalvero[*]"));
    QVERIFY(!rig.Probe.btnConvert()->isEnabled());
    QVERIFY(rig.Probe.Memo1().Shown());
}

void LoadCommandTest::srtFileIsReadLineByLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QStringList>("records");

    const QByteArray block("1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n\r\n");
    const QStringList blockRecords{"0 0 1", "1000 2000 ", "0 0 Hi", "0 0 "};
    QTest::newRow("lfBreaks") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n") << block << blockRecords;
    QTest::newRow("crLfBreaks") << block << block << blockRecords;
    // A CR without LF is dropped from an .srt line and the text on both sides is joined. In a .sub
    // file the same byte breaks the line, so the two loaders cannot share their line splitting.
    QTest::newRow("loneCrInsideLineVanishes") << QByteArray("A\rB\n") << QByteArray("AB\r\n") << QStringList{"0 0 AB"};
    QTest::newRow("loneCrBreaksMakeOneLine")
        << QByteArray("a\rb\rc") << QByteArray("abc\r\n") << QStringList{"0 0 abc"};
    // Ctrl-Z as the first character of a line ends the input, and the "2" and "lost" after it
    // vanish. The literal is split after \x1A because a hex escape takes in further hex digits,
    // and "2" is one.
    QTest::newRow("ctrlZStartingFifthLineEndsInput") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n\x1A"
                                                                   "2\nlost\n")
                                                     << block << blockRecords;
    // Anywhere but at the start of a line Ctrl-Z is ordinary text and is kept in both the pane and
    // the record. The "b" stands in its own literal because it is a hex digit too.
    QTest::newRow("ctrlZInsideLineIsText") << QByteArray("a\x1A"
                                                         "b\n")
                                           << QByteArray("a\x1A"
                                                         "b\r\n")
                                           << QStringList{"0 0 a\x1A"
                                                          "b"};
    // The record keeps the zero byte and the "c" behind it, while the pane shows that line only up
    // to the zero byte. Unlike in a .sub file, the next line is still read. Both literals need
    // their lengths, or they would end at the zero byte.
    QTest::newRow("nulReachesParserWhole") << QByteArray("ab\0c\nd\n", 7) << QByteArray("ab\r\nd")
                                           << QStringList{QString::fromLatin1("0 0 ab\0c", 8), "0 0 d"};
    QTest::newRow("byteOrderMarkSetAside") << QByteArray("\xEF\xBB\xBF"
                                                         "1\n")
                                           << QByteArray("1\r\n") << QStringList{"0 0 1"};
    // Two bytes of mark and five characters of two bytes each make 12. After decoding, the breaks
    // are mixed, CR LF and then a lone LF, and the E9 character reaches the pane as the UTF-8 pair
    // C3 A9.
    QTest::newRow("utf16Decoded") << QByteArray("\xFF\xFE"
                                                "1\0\r\0\n\0\xE9\0\n\0",
                                                12)
                                  << QByteArray("1\r\n\xC3\xA9\r\n") << QStringList{"0 0 1", Bytes("0 0 \xC3\xA9")};
    const QByteArray longLine(10000, 'y');
    QTest::newRow("longLineReadWhole") << longLine << longLine + "\r\n" << QStringList{"0 0 " + QString(longLine)};
    // An empty .srt file is a good load with no records and no message, whereas an empty .sub file
    // reports a list index error.
    QTest::newRow("emptyFile") << QByteArray("") << QByteArray("") << QStringList{};
}

void LoadCommandTest::srtFileIsReadLineByLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, original);
    QFETCH(QStringList, records);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.srt", ToStd(file)));

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Original(), Bytes(ToStd(original)));
    QCOMPARE(rig.Records(), records);
    QCOMPARE(rig.Probe.Label1()->text(), TimeFirstCaption);
    QCOMPARE(rig.Probe.Label2()->text(), TimeLastCaption);
    QCOMPARE(rig.Probe.Loaded()->Format, TFormat::SubRip);
    QVERIFY(rig.Probe.btnConvert()->isEnabled());
    QVERIFY(rig.Probe.Memo1().Shown());
}

void LoadCommandTest::srtBoxesOfferTheRangeConvertMaps()
{
    TTempFolder folder;
    TWindowRig rig;
    // The smallest and the largest start above zero, wherever they stand; a zero start takes no part.
    rig.Load(folder.Write("film.srt", "1\n00:00:00,000 --> 00:00:05,000\nx\n\n"
                                      "2\n00:01:00,000 --> 00:01:02,000\ny\n\n"
                                      "3\n01:00:00,500 --> 01:00:02,000\nz\n\n"
                                      "4\n00:00:30,000 --> 00:00:31,000\nw\n"));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // The four starts are 0, 60, 3600.5 and 30 seconds. Without the zero, the smallest is 30, from
    // the last block, and the largest is 3600.5, from the third, so neither first nor last
    // position would give these values.
    QCOMPARE(rig.Probe.edtFirst()->text(), QStringLiteral("00:00:30,000"));
    QCOMPARE(rig.Probe.edtLast()->text(), QStringLiteral("01:00:00,500"));
}

void LoadCommandTest::srtWithoutTimingLineKeepsTheBoxes()
{
    TTempFolder folder;
    TWindowRig rig;
    // Loaded first so that the boxes hold 1 and 3, values the second load could not have produced
    // itself.
    rig.Load(folder.Write("film.sub", "{1}{2}a\n{3}{4}b\n"));
    QCOMPARE(rig.Probe.edtFirst()->placeholderText(), QStringLiteral("frame number"));
    rig.Load(folder.Write("notes.srt", "no timing\nat all\n"));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Probe.Label1()->text(), TimeFirstCaption);
    // The .srt file has no start to offer, so the boxes keep the frame numbers of the previous
    // file even though the captions above them now speak of times.
    QCOMPARE(rig.Probe.edtFirst()->text(), QStringLiteral("1"));
    QCOMPARE(rig.Probe.edtLast()->text(), QStringLiteral("3"));
    // Emptied, a box shows the form of the loaded format's values in grey.
    QCOMPARE(rig.Probe.edtFirst()->placeholderText(), QStringLiteral("hh:mm:ss,mmm"));
    QCOMPARE(rig.Probe.edtLast()->placeholderText(), QStringLiteral("hh:mm:ss,mmm"));
    // The list is replaced although the boxes are not: these are the two lines of notes.srt, and
    // nothing of film.sub was added to them.
    QCOMPARE(rig.Probe.FSubs().Count(), 2);
}

void LoadCommandTest::srtFailuresReportTheSystemCondition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("records");

    // The system's condition, then the full name of the file (%1) or the line that failed.
    QTest::newRow("missingFile") << "missing.srt"
                                 << "error: File not found.\n%1" << QByteArray() << 0;
    // A missing folder gives another message than a missing file in a folder that exists, so the
    // two system errors must be kept apart.
    QTest::newRow("missingFolder") << "nowhere/film.srt"
                                   << "error: Invalid filename.\n%1" << QByteArray() << 0;
    QTest::newRow("folderOfThatName") << "folder.srt"
                                      << "error: File access denied.\n%1" << QByteArray() << 0;
    QTest::newRow("unreadableFile") << "locked.srt"
                                    << "error: File access denied.\n%1" << QByteArray() << 0;
    // Reading and parsing go line by line: six records precede the bad line, and the pane ends
    // with that line. The "c" after it in the file is not shown. The message quotes "0x", the
    // seconds field.
    QTest::newRow("malformedSeventhLine")
        << "bad.srt"
        << "error: '0x' is not a valid integer value.\nLine 7 of bad.srt."
        << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n"
                      "00:00:0x,000 --> 00:00:06,000\r\n")
        << 6;
}

void LoadCommandTest::srtFailuresReportTheSystemCondition()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(QByteArray, original);
    QFETCH(int, records);

    // A lambda, because the locked.srt row has to run the same steps under another user. A failing
    // QCOMPARE returns only from the lambda, so the caller has to ask Qt Test afterwards whether
    // it failed.
    const auto check = [&] {
        // Folder and files are made inside the check, so they are created by the same user that
        // then tries to load them.
        TTempFolder folder;
        std::filesystem::create_directory(folder / "folder.srt");
        folder.Write("locked.srt", "1\n");
        // Taking away all permissions denies reading to the owner as well, which is what makes the
        // file unreadable for the user that created it.
        std::filesystem::permissions(folder / "locked.srt", std::filesystem::perms::none);
        const std::string bad = folder.Write("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> "
                                                        "00:00:04,000\n00:00:0x,000 --> 00:00:06,000\nc\n");

        TWindowRig rig;
        rig.Load(folder / name.toStdString());

        QCOMPARE(rig.Dialogs.Shown, QStringList{error.arg(Bytes(folder / name.toStdString()))});
        QCOMPARE(rig.Original(), Bytes(ToStd(original)));
        QCOMPARE(rig.Probe.FSubs().Count(), records);
        QCOMPARE(rig.Probe.Label1()->text(), InitialFirstCaption);
        QCOMPARE(rig.Probe.edtFirst()->text(), QString());
        QVERIFY(!rig.Probe.Loaded());
        QVERIFY(!rig.Probe.btnConvert()->isEnabled());
        QVERIFY(rig.Probe.Memo1().Shown());
        // The file is closed: it can be replaced at once.
        QVERIFY(::unlink(bad.c_str()) == 0);
    };
    // Root can read a file whatever its permission bits say, so the access error would not occur
    // in a test run as root. The other rows do not depend on the user and run directly.
    if (name != "locked.srt") {
        check();
        return;
    }
    const TUnprivileged outcome = RunUnprivileged([&] {
        check();
        // The result of the lambda reports success; without this test a failed comparison inside
        // check() would go unnoticed, since check() returns nothing.
        return !QTest::currentTestFailed();
    });
    if (outcome == TUnprivileged::NoSuchUser)
        QSKIP("root cannot become an unprivileged user here");
    QCOMPARE(outcome, TUnprivileged::Passed);
}

void LoadCommandTest::otherExtensionsChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("nearMissSub") << "film.subs";
    QTest::newRow("noExtension") << "film";
    // The extension has to come from the last part of the path. A search for the last period in
    // the whole name would find ".sub/film" here.
    QTest::newRow("periodOnlyInFolder") << "old.sub/film";
    QTest::newRow("upperCaseOther") << "FILM.TXT";
}

void LoadCommandTest::otherExtensionsChangeNothing()
{
    QFETCH(QString, name);

    TTempFolder folder;
    std::filesystem::create_directory(folder / "old.sub");
    folder.Write(name.toStdString(), "{1}{2}a\n{3}{4}b\n");
    TWindowRig rig;
    const std::string srt =
        folder.Write("film.srt", "1\n00:00:01,000 --> 00:00:02,000\na\n2\n00:00:03,000 --> 00:00:04,000\nb\n");
    // A load and a Convert first fill all the state that the refused load below must leave alone:
    // both panes, the records, the boxes and an enabled Save.
    rig.Load(srt);
    rig.Convert("00:00:02,000", "00:00:04,000");
    const QString original = rig.Original();
    const QString converted = rig.Converted();

    rig.Load(folder / name.toStdString());
    // The message names the file without its folder, so "old.sub/film" is reported as 'film'.
    const QString shownName = QFileInfo(QString::fromStdString(folder / name.toStdString())).fileName();
    QCOMPARE(rig.Dialogs.Shown, QStringList{"error: '" + shownName + "' is neither a .sub nor a .srt file."});
    QCOMPARE(rig.Original(), original);
    QCOMPARE(rig.Converted(), converted);
    // The six lines of film.srt, one record each. The refused file has two lines, so a list that
    // had been replaced would show a different count.
    QCOMPARE(rig.Probe.FSubs().Count(), 6);
    QCOMPARE(rig.Probe.Loaded()->FileName, srt);
    QCOMPARE(rig.Probe.Label1()->text(), TimeFirstCaption);
    // The value typed for Convert, not the file's own first start of 00:00:01,000, so the boxes
    // were not filled again either.
    QCOMPARE(rig.Probe.edtFirst()->text(), QStringLiteral("00:00:02,000"));
    QVERIFY(rig.Probe.btnConvert()->isEnabled());
    QVERIFY(rig.Probe.btnSave()->isEnabled());
    // The dialog keeps the loaded file's name, from which Convert takes the format.
    QCOMPARE(rig.Probe.OpenDialog1().FileName(), srt);

    // On a fresh window such a load leaves Convert disabled.
    TWindowRig fresh;
    fresh.Load(folder / name.toStdString());
    // One message is expected, so that the checks below cannot pass merely because nothing was
    // attempted.
    QCOMPARE(fresh.Dialogs.Shown.size(), 1);
    QVERIFY(!fresh.Probe.btnConvert()->isEnabled());
    QVERIFY(!fresh.Probe.Loaded());
    QCOMPARE(fresh.Probe.Label1()->text(), InitialFirstCaption);
    QCOMPARE(fresh.Probe.OpenDialog1().FileName(), std::string());
}

void LoadCommandTest::anyCaseExtensionsLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstCaption");
    QTest::addColumn<QString>("ext");
    QTest::newRow("upperCaseSub") << "FILM.SUB" << FrameFirstCaption << ".sub";
    QTest::newRow("mixedCaseSub") << "film.Sub" << FrameFirstCaption << ".sub";
    QTest::newRow("upperCaseSrt") << "MOVIE.SRT" << TimeFirstCaption << ".srt";
    QTest::newRow("mixedCaseSrt") << "film.sRt" << TimeFirstCaption << ".srt";
}

void LoadCommandTest::anyCaseExtensionsLoad()
{
    QFETCH(QString, name);
    QFETCH(QString, firstCaption);
    QFETCH(QString, ext);

    TTempFolder folder;
    TWindowRig rig;
    const bool sub = ext == ".sub";
    rig.Load(folder.Write(name.toStdString(),
                          sub ? "{10}{20}a\n{30}{40}b\n"
                              : "1\n00:00:01,000 --> 00:00:02,000\na\n2\n00:00:03,000 --> 00:00:04,000\nb\n"));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Probe.Label1()->text(), firstCaption);
    // The extension is expected in lower case whatever the file name uses, so code that compares
    // it needs only one spelling.
    QCOMPARE(rig.Probe.Loaded()->FileExt(), ext.toStdString());
    QCOMPARE(rig.Probe.edtFirst()->text(), sub ? QStringLiteral("10") : QStringLiteral("00:00:01,000"));
    // Convert takes the format from the same name.
    rig.Convert(sub ? "100" : "00:00:02,000", sub ? "300" : "00:00:06,000");
    // The two typed values fix a straight-line mapping for starts and stops alike. For .sub, 10 to
    // 100 and 30 to 300 is a factor of 10, so the stops 20 and 40 become 200 and 400. For .srt, 1
    // s to 2 s and 3 s to 6 s is a factor of 2, so 2 s and 4 s become 4 s and 8 s.
    QCOMPARE(rig.Converted(), sub ? QStringLiteral("{100}{200}a\r\n{300}{400}b\r\n")
                                  : QStringLiteral("1\r\n00:00:02,000 --> 00:00:04,000\r\na\r\n2\r\n"
                                                   "00:00:06,000 --> 00:00:08,000\r\nb\r\n"));
}

void LoadCommandTest::rejectedLineIsSelected_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("block"); // -1: nothing selected
    QTest::addColumn<QString>("selected");

    // The header and the empty line count towards the line number although they are no subtitles;
    // the byte-order mark does not shift it. A number taken from the subtitles alone would point
    // two lines too high.
    QTest::newRow("subAfterKeptLines") << "film.sub"
                                       << QByteArray("\xEF\xBB\xBF{1}{1}25\r\n\r\n{1}{2}a\r\n{x}{2}b\r\n{3}{4}c\r\n")
                                       << "error: 'x' is not a valid integer value.\nLine 4 of film.sub." << 3
                                       << "{x}{2}b";
    QTest::newRow("subLastLineWithoutBreak")
        << "film.sub" << QByteArray("{1}{2}a\rnone")
        << "error: 'none' is not a valid MicroDVD line.\nLine 2 of film.sub." << 1 << "none";
    // Time fields are cut out by position, two characters for the hours. With one digit missing at
    // the front, the hours field becomes "0:", and that is what the message quotes.
    QTest::newRow("srtSeventhLine") << "film.srt"
                                    << QByteArray(
                                           "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                                           "0:00:05,000x --> 00:00:06,000\nc\n")
                                    << "error: '0:' is not a valid integer value.\nLine 7 of film.srt." << 6
                                    << "0:00:05,000x --> 00:00:06,000";
    // The pane shows this line only up to its zero byte, so the selection ends there too and
    // leaves out the "x" behind it.
    QTest::newRow("srtShownUpToItsNul") << "film.srt" << QByteArray("1\n00:0x:01,000 --> 00:00:0\0x\n", 29)
                                        << "error: '0x' is not a valid integer value.\nLine 2 of film.srt." << 1
                                        << "00:0x:01,000 --> 00:00:0";
    // The bad line begins with a zero byte, so none of it is shown in the pane and there is
    // nothing to select. The message still gives its number.
    QTest::newRow("srtLineThePaneDoesNotShow")
        << "film.srt" << QByteArray("1\n\0 --> 00:00:02,000\n", 22)
        << "error: '' is not a valid integer value.\nLine 2 of film.srt." << -1 << "";
    // A file of another kind: the box says what it looks like, after the usual text.
    QTest::newRow("subRipNamedSub")
        << "film.sub" << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n")
        << "error: '1' is not a valid MicroDVD line (the file looks like SubRip)\nLine 1 of film.sub." << 0 << "1";
    QTest::newRow("subViewerNamedSub") << "film.sub" << QByteArray("[INFORMATION]\r\n[TITLE]Film\r\n")
                                       << "error: '[INFORMATION]' is not a valid MicroDVD line (the file looks like "
                                          "SubViewer)\nLine 1 of film.sub."
                                       << 0 << "[INFORMATION]";
    QTest::newRow("webVttNamedSrt")
        << "film.srt" << QByteArray("WEBVTT\n\n00:01.000 --> 00:04.000\nHi\n")
        << "error: '' is not a valid integer value (the file looks like WebVTT)\nLine 3 of film.srt." << 2
        << "00:01.000 --> 00:04.000";
}

void LoadCommandTest::rejectedLineIsSelected()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QFETCH(int, block);
    QFETCH(QString, selected);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write(name.toStdString(), ToStd(file)));

    // The box says what it always said and then names the line; the pane points at it.
    QCOMPARE(rig.Dialogs.Shown, QStringList{error});
    QVERIFY(rig.Probe.Memo1().Shown());
    const QTextCursor cursor = rig.Probe.Memo1().View()->textCursor();
    QCOMPARE(cursor.hasSelection(), block >= 0);
    if (block >= 0) {
        // The cursor must still be in the bad line's own block, so the selection may not run on
        // over the line break; that would put the cursor in the next block and add a separator to
        // the selected text.
        QCOMPARE(cursor.block().blockNumber(), block);
        QCOMPARE(cursor.selectedText(), selected);
    }
}

// A huge bad line would give a message box as wide as the line; its quoted text is cut short.
void LoadCommandTest::hugeBadLineGivesAShortBox()
{
    TTempFolder folder;
    TWindowRig rig;
    const std::string huge(1000000, 'y');
    rig.Load(folder.Write("film.sub", "{1}{2}a\n" + huge + "\n"));
    // The quoted text is cut to its first 100 characters and "..." is put after them, while the
    // rest of the message stays complete.
    QCOMPARE(rig.Dialogs.Shown,
             QStringList{"error: '" + QString(100, 'y') + "...' is not a valid MicroDVD line.\nLine 2 of film.sub."});
    // Only the message is shortened. The pane keeps all 1,000,000 characters of the line and
    // selects them.
    QCOMPARE(rig.Probe.Memo1().View()->textCursor().selectedText().size(), qsizetype(huge.size()));
}

void LoadCommandTest::cancelChangesNothing()
{
    TTempFolder folder;
    TWindowRig rig;
    const std::string fileName = folder.Write("film.sub", "{1}{2}a\n{3}{4}b\n");
    rig.Load(fileName);
    rig.Convert("10", "30");
    const QString converted = rig.Converted();
    // 1 goes to 10 and 3 to 30, a factor of 10, so the stops 2 and 4 become 20 and 40.
    QCOMPARE(converted, QStringLiteral("{10}{20}a\r\n{30}{40}b\r\n"));

    // An empty optional queued as the next answer stands for the user cancelling the dialog.
    rig.Dialogs.Files.push_back(std::nullopt);
    rig.Probe.btnLoad()->click();
    // The dialog was opened twice: first with no name proposed, then with the name of the file
    // already loaded. This also shows that the cancelled click did reach the dialog.
    QCOMPARE(rig.Dialogs.Opened, QStringList({QString(), Bytes(fileName)}));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QVERIFY(rig.Probe.btnConvert()->isEnabled());
    QVERIFY(rig.Probe.btnSave()->isEnabled());
    QCOMPARE(rig.Original(), QStringLiteral("{1}{2}a\r\n{3}{4}b\r\n"));
    QCOMPARE(rig.Converted(), converted);
    QCOMPARE(rig.Records(), QStringList({"1 2 a", "3 4 b"}));
    QCOMPARE(rig.Probe.OpenDialog1().FileName(), fileName);

    // A new load empties the Converted pane, and Save waits for the next Convert.
    rig.Load(fileName);
    QCOMPARE(rig.Converted(), QString());
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
    QCOMPARE(rig.Probe.Memo2().View()->toPlainText(), QString());
}

void LoadCommandTest::windowStaysUsableAfterAFailure()
{
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder / "missing.srt");
    rig.Load(folder.Write("film.sub", "{1}{2}a\n{3}{4}b\n"));
    // The list holds the messages of both loads, so a single entry also proves that the second
    // load reported nothing.
    QCOMPARE(rig.Dialogs.Shown, QStringList{"error: File not found.\n" + Bytes(folder / "missing.srt")});
    QCOMPARE(rig.Records(), QStringList({"1 2 a", "3 4 b"}));
    QVERIFY(rig.Probe.btnConvert()->isEnabled());
}

void LoadCommandTest::buttonStatesAfterALoad_data()
{
    QTest::addColumn<QByteArray>("second"); // null: no such file
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("goodLoadWaitsForConvert") << QByteArray("{5}{6}x\n{7}{8}y\n") << true << QStringList();
    QTest::newRow("badThirdLine") << QByteArray("{5}{6}x\n{7}{8}y\n{9}{z}w\n") << false
                                  << QStringList{"error: 'z' is not a valid integer value.\nLine 3 of second.sub."};
    QTest::newRow("missingFile") << QByteArray() << false << QStringList{"error: Cannot open file %1."};
    QTest::newRow("noLine") << QByteArray("") << false << QStringList{"error: List index out of bounds (0)\n%1"};
}

void LoadCommandTest::buttonStatesAfterALoad()
{
    QFETCH(QByteArray, second);
    QFETCH(bool, convert);
    QFETCH(QStringList, shown);

    TTempFolder folder;
    TWindowRig rig;
    const std::string good = folder.Write("good.sub", "{1}{2}a\n{3}{4}b\n{5}{6}c\n");
    rig.Load(good);
    // Convert enables Save, which gives the second load something to disable. Without this step
    // the check on Save after that load would prove nothing.
    rig.Convert("10", "50");
    QVERIFY(rig.Probe.btnSave()->isEnabled());

    const std::string name = second.isNull() ? folder / "missing.sub" : folder.Write("second.sub", ToStd(second));
    rig.Load(name);
    if (!shown.isEmpty() && shown[0].contains("%1"))
        shown[0] = shown[0].arg(Bytes(name));
    QCOMPARE(rig.Dialogs.Shown, shown);
    QCOMPARE(rig.Probe.btnConvert()->isEnabled(), convert);
    // Save is off even after a good second load, since the converted text belonged to the first
    // file.
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
    // Disabled buttons do nothing: no short result from the first file's boxes, nothing written.
    rig.Convert("10", "50");
    // In the good row this Convert works on the new file and enables Save. In the failing rows the
    // button is disabled, so Save stays disabled as well.
    QCOMPARE(rig.Probe.btnSave()->isEnabled(), convert);
    rig.Save(folder / "out");
    // The name was given as "out", and the extension of the loaded format is added to it. In the
    // failing rows no file may appear.
    QCOMPARE(std::filesystem::exists(folder / "out.sub"), convert);

    // A good Load brings Convert back, and Save after it.
    rig.Dialogs.Files.clear();
    rig.Load(good);
    QVERIFY(rig.Probe.btnConvert()->isEnabled());
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
    rig.Convert("10", "50");
    QVERIFY(rig.Probe.btnSave()->isEnabled());
}

/// A drag of the given data, as the system sends it: entering, then dropped.
bool Drop(QWidget* target, QMimeData& data)
{
    // Events handed to sendEvent() are delivered before it returns and are not deleted by Qt, so
    // they may live on the stack.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the drag is sent no drop, as with a real drag. Sending one anyway
    // could load a file that a user could not have dropped there.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Lets work that the drop handler may have posted to the event loop finish before the caller
    // looks at the window.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

void LoadCommandTest::fileLoadsWithoutTheDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("argument") << "argument"
                              << "film.sub" << QStringList();
    QTest::newRow("relativeArgument") << "relative"
                                      << "film.srt" << QStringList();
    QTest::newRow("argumentWithTheDialogsMessage") << "argument"
                                                   << "missing.srt" << QStringList{"error: File not found.\n%1"};
    QTest::newRow("argumentWithOtherExtension")
        << "argument"
        << "notes.txt" << QStringList{"error: 'notes.txt' is neither a .sub nor a .srt file."};
    QTest::newRow("dropOnTheWindow") << "window"
                                     << "film.srt" << QStringList();
    QTest::newRow("dropOnTheConvertedPane") << "memo2"
                                            << "film.sub" << QStringList();
    QTest::newRow("dropOnAnEditBox") << "edit"
                                     << "film.srt" << QStringList();
}

void LoadCommandTest::fileLoadsWithoutTheDialog()
{
    QFETCH(QString, how);
    QFETCH(QString, file);
    QFETCH(QStringList, shown);

    TTempFolder folder;
    const std::string sub = "{1}{2}a\n{3}{4}b\n";
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\na\n";
    const std::string name = folder / file.toStdString();
    // Filled in before the file is written or loaded, since the full name is known only once the
    // folder exists. Messages without a %1 pass through unchanged.
    if (!shown.isEmpty())
        shown[0] = shown[0].replace("%1", Bytes(name));
    // The name starting with "missing" gets no file. notes.txt gets valid .sub text, so only its
    // extension can be the reason for refusing it.
    if (!file.startsWith("missing"))
        folder.Write(file.toStdString(), file.endsWith(".srt") ? srt : sub);
    TWindowRig rig;
    if (how == "argument") {
        rig.Form.LoadFile(name);
    } else if (how == "relative") {
        // The current folder belongs to the whole process, so it is put back straight after the
        // load for the rows that follow.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        // This test makes no folder named "sub", so the name works only if ".." is resolved in the
        // text of the path before the file is opened. The stored name has to be the absolute one,
        // since the current folder changes again afterwards.
        rig.Form.LoadFile("./sub/../" + file.toStdString());
        std::filesystem::current_path(before);
    } else {
        // Carries both a file URL and the same name as plain text. An edit box or pane that
        // handled the drop itself would insert the text, which is what the check after the drop
        // looks for.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
        data.setText(QString::fromStdString(name));
        // Drops on a scrolling text view arrive at its viewport, not at the view, so the event for
        // the pane is sent there.
        QWidget* target = how == "window"  ? static_cast<QWidget*>(&rig.Form)
                          : how == "memo2" ? rig.Probe.Memo2().View()->viewport()
                                           : rig.Probe.edtFirst();
        QVERIFY(Drop(target, data));
        // The dropped name is not typed into the pane or the box.
        QCOMPARE(rig.Probe.edtFirst()->text(),
                 file.endsWith(".sub") ? QStringLiteral("1") : QStringLiteral("00:00:01,000"));
    }

    // As if chosen in the open-file dialog, which was never shown: the same name stored, the same messages.
    QCOMPARE(rig.Dialogs.Opened, QStringList());
    QCOMPARE(rig.Dialogs.Shown, shown);
    // A file that is not loaded leaves the dialog as it was.
    QCOMPARE(rig.Probe.OpenDialog1().FileName(), file.endsWith(".txt") ? std::string() : name);
    QCOMPARE(rig.Probe.OpenDialog1().FilterIndex(), 1);
    if (shown.isEmpty() && !file.endsWith(".txt")) {
        QCOMPARE(rig.Original(), Bytes(file.endsWith(".srt") ? "1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n"
                                                             : "{1}{2}a\r\n{3}{4}b\r\n"));
        QVERIFY(rig.Probe.btnConvert()->isEnabled());
    }
}

void LoadCommandTest::otherDropsAreIgnored_data()
{
    QTest::addColumn<QString>("what");
    // The dragged text is the path of a loadable .sub file, so it is refused for being text and
    // not for what it names.
    QTest::newRow("text") << "text";
    QTest::newRow("twoFiles") << "two";
    QTest::newRow("folder") << "folder";
    // The URL ends in .sub, so the extension alone must not be enough; the drop has to name a
    // local file.
    QTest::newRow("remoteFile") << "remote";
}

void LoadCommandTest::otherDropsAreIgnored()
{
    QFETCH(QString, what);

    TTempFolder folder;
    // Both files would load if dropped singly, so the refusal of the pair can only come from there
    // being two.
    const QString a = QString::fromStdString(folder.Write("a.sub", "{1}{2}a\n{3}{4}b\n"));
    const QString b = QString::fromStdString(folder.Write("b.sub", "{1}{2}a\n{3}{4}b\n"));
    QMimeData data;
    if (what == "text")
        data.setText(a);
    else if (what == "two")
        data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    else if (what == "folder")
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.Path().string()))});
    else
        data.setUrls({QUrl(QStringLiteral("https://example.org/film.sub"))});

    TWindowRig rig;
    QVERIFY(!Drop(&rig.Form, data));
    QCOMPARE(rig.Probe.OpenDialog1().FileName(), std::string());
    QCOMPARE(rig.Original(), QString());
    QCOMPARE(rig.Dialogs.Shown, QStringList());
}

void LoadCommandTest::titleNamesTheFileAndTypedWork()
{
    TTempFolder folder;
    TWindowRig rig;
    // windowHandle() is null until the native window has been created, so the title function below
    // needs the window shown first.
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    // Reads the title as handed to the window system, with the [*] placeholder already replaced.
    // windowTitle() would still return the placeholder and could not show whether the mark
    // appears.
    const auto title = [&] { return rig.Form.windowHandle()->title(); };
    rig.Load(folder.Write("film.srt", "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n"));
    QCOMPARE(title(), QStringLiteral("film.srt — Kalvero"));
    rig.Convert("00:00:01,000", "00:00:03,000");
    // Text that Convert puts into the pane is not typed work, so no mark appears although the pane
    // has changed.
    QCOMPARE(title(), QStringLiteral("film.srt — Kalvero"));
    // Typed work in the Converted pane puts a "*" after the name, until it is saved or undone.
    TypeInto(rig.Probe.Memo2(), QStringLiteral("x"));
    QCOMPARE(title(), QStringLiteral("film.srt* — Kalvero"));
    // Undo brings the document back to the state Convert left, and the mark goes without a save.
    rig.Probe.Memo2().View()->undo();
    QCOMPARE(title(), QStringLiteral("film.srt — Kalvero"));
    TypeInto(rig.Probe.Memo2(), QStringLiteral("y"));
    rig.Save(folder / "out.srt");
    // Saving clears the mark but does not rename the window: it still names the loaded film.srt,
    // not out.srt.
    QCOMPARE(title(), QStringLiteral("film.srt — Kalvero"));
    // A Load that fails leaves no file to name.
    rig.Load(folder.Write("next.sub", ""));
    QCOMPARE(title(), QStringLiteral("Kalvero"));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below it
// because the Q_OBJECT class is defined in this .cpp file and not in a header; without it the
// program would not link.
QTEST_MAIN(LoadCommandTest)
#include "LoadCommandTest.moc"
