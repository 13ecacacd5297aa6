// Anchors chosen in the Original pane's context menu, and the readout of the anchors and of the line they draw.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <memory>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"

namespace {

// A film whose first cue is a credit at 1 s and whose last is an advertisement at 2:00:00: the spoken lines run
// from 18 s (line 6) to 1:40:00 (line 14).
const std::string Film = "1\n00:00:01,000 --> 00:00:04,000\nDownloaded from somewhere\n\n"
                         "2\n00:00:18,000 --> 00:00:20,000\nHello\n\n"
                         "3\n00:50:00,000 --> 00:50:02,000\nMiddle\n\n"
                         "4\n01:40:00,000 --> 01:40:03,000\nBye\n\n"
                         "5\n02:00:00,000 --> 02:00:05,000\nAdvertisement\n";

/// The entry of the Original pane's context menu for that line, triggered when it is enabled; false when it is not.
bool Choose(TWindowRig& rig, int line, const QString& entry)
{
    return rig.Choose(line, entry);
}

const QString First = QStringLiteral("Use as first subtitle");
const QString Last = QStringLiteral("Use as last subtitle");
const QString Both = QStringLiteral("Use smallest and largest start");

} // namespace

class AnchorTest : public QObject {
    Q_OBJECT
private slots:
    void anchorsChosenInTheMenuAreConverted();
    void menuOffersOnlySubtitleLines();
    void chosenAnchorIsNoStrayStart();
    void strayCueIsToldAtLoad_data();
    void strayCueIsToldAtLoad();
    void staleResultIsMarkedAndAskedAbout();
    void readoutShowsTheLineAndTheFrameRatePair_data();
    void readoutShowsTheLineAndTheFrameRatePair();
};

void AnchorTest::anchorsChosenInTheMenuAreConverted()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("film.srt", Film));
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("First: #1 (line 2), 00:00:01,000 (smallest start)\n"
                                                    "Last: #5 (line 18), 02:00:00,000 (largest start)"));
    // The anchors' lines stand out in the Original pane.
    QCOMPARE(p.Memo1().MarkedLines(), std::vector<int>({1, 17}));
    // The text line of subtitle 2 and the counter line of subtitle 4 stand for their timing lines.
    QVERIFY(Choose(rig, 6, First));
    QVERIFY(Choose(rig, 12, Last));
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:00:18,000"));
    QCOMPARE(p.edtLast()->text(), QStringLiteral("01:40:00,000"));
    QCOMPARE(p.lblAnchors()->text(),
             QStringLiteral("First: #2 (line 6), 00:00:18,000\nLast: #4 (line 14), 01:40:00,000"));
    QCOMPARE(p.Memo1().MarkedLines(), std::vector<int>({5, 13}));

    // The spoken lines go to the typed values; the credit and the advertisement are placed in proportion.
    rig.Convert("00:00:20,000", "01:50:00,000");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    const QStringList lines = rig.Converted().split("\r\n");
    QCOMPARE(lines[5], QStringLiteral("00:00:20,000 --> 00:00:22,200"));
    QCOMPARE(lines[13], QStringLiteral("01:50:00,000 --> 01:50:03,300"));
    // 1000 -> 20000 + (1000 - 18000) * 6580000 / 5982000 = 1300.57, and so on.
    QCOMPARE(lines[1], QStringLiteral("00:00:01,301 --> 00:00:04,600"));
    QCOMPARE(lines[17], QStringLiteral("02:11:59,960 --> 02:12:05,460"));
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("×1.099967, +0.201 s"));

    // Back to the smallest and largest start: the boxes show them, and the result of the last Convert is stale.
    QVERIFY(Choose(rig, 3, Both));
    QCOMPARE(p.edtFirst()->text(), QStringLiteral("00:00:01,000"));
    QCOMPARE(p.edtLast()->text(), QStringLiteral("02:00:00,000"));
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("First: #1 (line 2), 00:00:01,000 (smallest start)\n"
                                                    "Last: #5 (line 18), 02:00:00,000 (largest start)"));
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("The anchors changed: Convert again"));

    // A new Load starts from the smallest and largest start again.
    QVERIFY(Choose(rig, 5, First));
    rig.Convert("00:00:20,000", "02:00:00,000");
    rig.Load(folder / "film.srt");
    QCOMPARE(p.lblAnchors()->text(), QStringLiteral("First: #1 (line 2), 00:00:01,000 (smallest start)\n"
                                                    "Last: #5 (line 18), 02:00:00,000 (largest start)"));
    QCOMPARE(p.lblRetime()->text(), QString());
    rig.Convert("00:00:01,000", "02:00:00,000");
    QCOMPARE(rig.Converted(), Bytes(ReadFileBytes(folder / "film.srt")).replace("\n", "\r\n"));
}

void AnchorTest::menuOffersOnlySubtitleLines()
{
    TTempFolder folder;
    TWindowRig rig;
    // Without a file nothing can be chosen.
    QVERIFY(!Choose(rig, 0, First));
    QVERIFY(!Choose(rig, 0, Both));
    rig.Load(folder.Write("film.sub", "{1}{1}25\n{10}{20}a\n\n{30}{40}b\n{50}{60}c\n"));
    // The frame-rate header and a blank line are no subtitles.
    QVERIFY(!Choose(rig, 0, First));
    QVERIFY(!Choose(rig, 2, Last));
    QVERIFY(Choose(rig, 3, Last));
    QCOMPARE(rig.Probe.edtLast()->text(), QStringLiteral("30"));
    QVERIFY(Choose(rig, 1, Last));
    QCOMPARE(rig.Probe.lblAnchors()->text(),
             QStringLiteral("First: #1 (line 2), 10 (smallest start)\nLast: #1 (line 2), 10"));
    // The same subtitle as both anchors is a zero width, reported as ever.
    rig.Convert("100", "200");
    QCOMPARE(rig.Dialogs.Shown, QStringList{"error: Invalid floating point operation."});
    QCOMPARE(rig.Probe.lblRetime()->text(), QString());
    // The pane's own entries stay.
    const std::unique_ptr<QMenu> menu = rig.Probe.OriginalMenu(1);
    QVERIFY(menu->actions().first()->text().remove('&').startsWith("Copy"));
}

void AnchorTest::chosenAnchorIsNoStrayStart()
{
    TTempFolder folder;
    TWindowRig rig;
    // An advertisement at 0.5 s appended at the end has the smallest start.
    rig.Load(folder.Write("film.srt", "1\n00:00:18,000 --> 00:00:20,000\na\n\n2\n00:50:00,000 --> 00:50:02,000\nb\n\n"
                                      "3\n01:40:00,000 --> 01:40:03,000\nc\n\n4\n00:00:00,500 --> 00:00:02,000\nad\n"));
    rig.Convert("00:00:01,000", "01:40:00,000");
    QCOMPARE(rig.Dialogs.Shown.size(), 1);
    // Warnings begin with a capital letter.
    QVERIFY2(rig.Dialogs.Shown[0].startsWith("warning: The smallest start, on line 14"),
             qPrintable(rig.Dialogs.Shown[0]));
    // Chosen as the first subtitle, the real first line is the anchor, and the advertisement no longer is.
    rig.Dialogs.Shown.clear();
    QVERIFY(Choose(rig, 1, First));
    rig.Convert("00:00:19,000", "01:40:00,000");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QVERIFY(rig.Converted().startsWith("1\r\n00:00:19,000 --> 00:00:21,000\r\n"));
}

void AnchorTest::strayCueIsToldAtLoad_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("anchors");

    QTest::newRow("advertisementAtTheEnd")
        << QByteArray("1\n00:00:18,000 --> 00:00:20,000\na\n\n2\n00:50:00,000 --> 00:50:02,000\nb\n\n"
                      "3\n01:40:00,000 --> 01:40:03,000\nc\n\n4\n00:00:00,500 --> 00:00:02,000\nad\n")
        << "Subtitle #4 (line 14) has the smallest start, 00:00:00,500, but lies in the second half of the file: it "
           "may be a stray cue such as an advertisement."
        << true << "First: #1 (line 2), 00:00:18,000\nLast: #3 (line 10), 01:40:00,000 (largest start)";
    QTest::newRow("creditFarAheadAtTheStart")
        << QByteArray("1\n09:00:00,000 --> 09:00:05,000\ncredit\n\n2\n00:00:18,000 --> 00:00:20,000\na\n\n"
                      "3\n00:50:00,000 --> 00:50:02,000\nb\n\n4\n01:40:00,000 --> 01:40:03,000\nc\n")
        << "Subtitle #1 (line 2) has the largest start, 09:00:00,000, but lies in the first half of the file: it may "
           "be a stray cue such as an advertisement."
        << false << "First: #2 (line 6), 00:00:18,000 (smallest start)\nLast: #4 (line 14), 01:40:00,000";
}

void AnchorTest::strayCueIsToldAtLoad()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, said);
    QFETCH(bool, first);
    QFETCH(QString, anchors);

    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("film.srt", file.toStdString()));
    // Said at Load, before any Convert, with the one click that mends it.
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QVERIFY(!p.barStray()->isHidden());
    QCOMPARE(p.lblStray()->text(), said);
    QPushButton* skip = first ? p.btnStrayFirst() : p.btnStrayLast();
    QCOMPARE(skip->text(), first ? QStringLiteral("Use the next subtitle as first")
                                 : QStringLiteral("Use the previous subtitle as last"));
    QVERIFY(!skip->isHidden());
    QVERIFY((first ? p.btnStrayLast() : p.btnStrayFirst())->isHidden());
    skip->click();
    QVERIFY(p.barStray()->isHidden());
    QCOMPARE(p.lblAnchors()->text(), anchors);
    // The anchors now hold the spoken lines, and Convert has nothing to warn about.
    rig.Convert("00:00:20,000", "01:50:00,000");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // Back to the smallest and largest start, the cue is told again.
    QVERIFY(Choose(rig, 1, Both));
    QVERIFY(!p.barStray()->isHidden());
}

void AnchorTest::staleResultIsMarkedAndAskedAbout()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(folder.Write("film.srt", Film));
    rig.Convert("00:00:01,000", "02:00:00,000");
    const QString readout = p.lblRetime()->text();
    const QString result = rig.Converted();

    // Other anchors make the result stale until the next Convert; it stays in the pane.
    QVERIFY(Choose(rig, 6, First));
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("The anchors changed: Convert again"));
    QCOMPARE(rig.Converted(), result);
    const QString stale = QStringLiteral("confirm: The result was made with the anchors before. Save it anyway?");
    rig.Save(folder / "out.srt", {false});
    QCOMPARE(rig.Dialogs.Shown, QStringList{stale});
    QCOMPARE(rig.Dialogs.Opened.size(), 1);
    QVERIFY(!std::filesystem::exists(folder / "out.srt"));
    rig.Dialogs.Shown.clear();
    rig.Dialogs.Files.clear();
    rig.Save(folder / "out.srt", {true});
    QCOMPARE(rig.Dialogs.Shown, QStringList{stale});
    QCOMPARE(Bytes(ReadFileBytes(folder / "out.srt")), result);

    // The anchors it was made with make it current again.
    QVERIFY(Choose(rig, 6, Both));
    QCOMPARE(p.lblRetime()->text(), readout);
    QVERIFY(Choose(rig, 6, First));
    rig.Convert("00:00:18,000", "02:00:00,000");
    QVERIFY(p.lblRetime()->text().startsWith(QString::fromUtf8("×")));
    rig.Dialogs.Shown.clear();
    rig.Save(folder / "out.srt", {true});
    QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: Do you want to overwrite?\n" + Bytes(folder / "out.srt")});

    // Typed work in a stale result is asked about as ever.
    TypeInto(p.Memo2(), QStringLiteral("typed"));
    QVERIFY(Choose(rig, 6, Both));
    rig.Dialogs.Shown.clear();
    rig.Load(folder / "film.srt");
    QCOMPARE(rig.Dialogs.Shown,
             QStringList{"ask: The Converted pane holds typed changes that are not saved. Save them?"});
    QVERIFY(rig.Converted().endsWith("typed"));
}

void AnchorTest::readoutShowsTheLineAndTheFrameRatePair_data()
{
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("readout");
    const QByteArray thousand("00:00:01,001 --> 00:00:02,000\na\n\n2\n00:16:41,000 --> 00:16:42,000\n");
    const QByteArray nineSixty("00:00:00,960 --> 00:00:02,000\na\n\n2\n00:16:00,000 --> 00:16:42,000\n");
    // Times of 23.976 frames a second made to fit 25 are multiplied by 960 / 1001, and the other way round.
    QTest::newRow("filmToPal") << thousand << "00:00:00,960"
                               << "00:16:00,000" << QStringLiteral("×0.959041, +0.000 s\n23.976 → 25 fps");
    QTest::newRow("palToFilm") << nineSixty << "00:00:01,001"
                               << "00:16:41,000" << QStringLiteral("×1.042708, +0.000 s\n25 → 23.976 fps");
    QTest::newRow("noStandardPair") << thousand << "00:00:02,000"
                                    << "00:20:00,000" << QStringLiteral("×1.198001, +0.801 s");
}

void AnchorTest::readoutShowsTheLineAndTheFrameRatePair()
{
    QFETCH(QByteArray, starts);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, readout);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.srt", "1\n" + starts.toStdString() + "b\n"));
    rig.Convert(first, last);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Probe.lblRetime()->text(), readout);
}

QTEST_MAIN(AnchorTest)
#include "AnchorTest.moc"
