// "Sync to video or subtitle..." through the window, on a film made once for the whole test program: the points it
// fills the list with are the batch tool's --sync-to points, Convert gives its bytes, and a weak match, a bad file and
// input while the search runs are handled as the batch tool and the window's other commands handle them.
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <memory>

#include "tests/files/TempFolder.h"
#include "tests/media/TestFilm.h"
#include "tests/sync/SyntheticFilm.h"
#include "ui/ErrorText.h"
#include "ui/SyncStripView.h"
#include "WindowRig.h"

namespace {

/// What one run of the batch tool gave: its exit code, its output file's bytes and its standard output and error.
struct TToolRun {
    int ExitCode = -1;
    QString Output;
    QString Out;
    QString Err;
};

/// Runs the batch tool with the arguments given; its output goes to output when one is named.
TToolRun Tool(const QStringList& arguments, const std::string& output = {})
{
    QProcess tool;
    QStringList all = arguments;
    if (!output.empty())
        all << "-o" << QString::fromStdString(output);
    tool.start(QStringLiteral(KALVERO_RETIME), all);
    TToolRun run;
    if (!tool.waitForFinished(120000))
        return run;
    run.ExitCode = tool.exitCode();
    run.Out = QString::fromUtf8(tool.readAllStandardOutput());
    run.Err = QString::fromUtf8(tool.readAllStandardError());
    if (!output.empty() && run.ExitCode == 0)
        run.Output = Bytes(ReadFileBytes(output));
    return run;
}

/// The batch tool's one line of failure without its name in front, as the window's error box shows it.
QString FailureBox(const TToolRun& run)
{
    const QString line = run.Err.trimmed().section(QStringLiteral("kalvero-retime: "), 1);
    return QString::fromStdString(ErrorBoxText(line.toStdString()));
}

/// The rows' points as --point arguments.
QStringList PointArguments(TWindowRig& rig)
{
    QStringList arguments;
    TPointTable& list = rig.Probe.lstPoints();
    for (int row = 0; row < list.RowCount(); ++row)
        arguments << "--point" << list.View()->item(row, 2)->text() + "=" + list.NewBox(row)->text();
    return arguments;
}

/// The points that the batch tool's dry run prints, as --point arguments.
QStringList PrintedPoints(const QString& out)
{
    const qsizetype at = out.indexOf(QStringLiteral("\n  points: "));
    if (at < 0)
        return {};
    const qsizetype from = at + 11;
    return out.mid(from, out.indexOf('\n', from) - from).split(' ', Qt::SkipEmptyParts);
}

/// Presses "Sync to video or subtitle..." and confirms its dialog with ref.
void SyncTo(TWindowRig& rig, const std::string& ref)
{
    rig.Dialogs.Files.push_back(ref);
    rig.Probe.btnSync()->click();
}

/// Shows the window, loads input and syncs it to ref; false when the window does not show.
bool ShownAndSynced(TWindowRig& rig, const std::string& input, const std::string& ref)
{
    rig.Form.show();
    if (!QTest::qWaitForWindowExposed(&rig.Form))
        return false;
    rig.Load(input);
    SyncTo(rig, ref);
    return true;
}

/// Loads input, adds a point of the user's, and syncs to ref, agreeing to replace the point; then runs the batch tool
/// with the same files, its output to output.
TToolRun SyncOverAPoint(TWindowRig& rig, const std::string& input, const std::string& ref, const std::string& output)
{
    rig.Load(input);
    if (!rig.Choose(1, QStringLiteral("Add sync point here")))
        return {};
    rig.Dialogs.Answers = {true};
    SyncTo(rig, ref);
    return Tool({"--sync-to", QString::fromStdString(ref), QString::fromStdString(input)}, output);
}

/// A SubRip file of the film's cues damaged: 1 s late, and 20 s of the film cut after its first minute, with an
/// advertisement at 00:00:00,500 before the first line.
std::string DamagedSrt(const std::vector<TCue>& truth)
{
    std::vector<TCue> cues{{500, 2500}};
    for (const TDamagedCue& sub : Damage(truth, {1000, 1, {{60000, 20000, true}}}))
        cues.push_back(sub.Cue);
    return Srt(cues);
}

/// The film's cues as a MicroDVD file of frames at fps, without a frame-rate header, 1.5 s early.
std::string FramesOf(const std::vector<TCue>& truth, int fps)
{
    std::string sub;
    for (const TCue& cue : truth)
        sub += "{" + std::to_string((cue.Start - 1500) * fps / 1000) + "}{" +
               std::to_string((cue.End - 1500) * fps / 1000) + "}line\r\n";
    return sub;
}

} // namespace

class SyncToTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void syncToAFilmFillsTheBatchToolsPointsAndConvertGivesItsBytes();
    void aStrayIsDroppedWithOneClick();
    void theStripFollowsTheCaretAndTheWheel();
    void aLongReadoutScrollsBesideThePanes();
    void referenceSubtitlesAskForARateTheyLack();
    void aWeakMatchIsRefusedAndChangesNothing();
    void badReferencesAreToldAsTheBatchToolTellsThem_data();
    void badReferencesAreToldAsTheBatchToolTellsThem();
    void inputIsDroppedWhileTheSearchRuns();

private:
    std::unique_ptr<TTempFolder> FFolder;
    TTestFilm FFilm;
};

void SyncToTest::initTestCase()
{
    FFolder = std::make_unique<TTempFolder>();
    FFilm = MakeTestFilm(FFolder->Path());
}

void SyncToTest::syncToAFilmFillsTheBatchToolsPointsAndConvertGivesItsBytes()
{
    TTempFolder folder;
    const std::string input = folder.Write("film.srt", DamagedSrt(FFilm.Truth));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    QVERIFY(!p.btnSync()->isEnabled());
    rig.Load(input);
    QVERIFY(p.btnSync()->isEnabled());
    QVERIFY(p.pnlSync()->isHidden());
    SyncTo(rig, FFilm.Path);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // The dialog opened beside the loaded file, listing films and subtitles.
    QCOMPARE(rig.Dialogs.Started.last(), Bytes(folder.Path().string()) + "|1");
    // The stages of the search, the film's reading with its share rising to the end.
    const QString reading = "Reading " + QString::fromStdString(std::filesystem::path(FFilm.Path).filename().string());
    QVERIFY2(rig.Dialogs.Progress.contains(reading + " 100%"), qPrintable(rig.Dialogs.Progress.join(", ")));
    QVERIFY2(rig.Dialogs.Progress.contains("Matching 100%"), qPrintable(rig.Dialogs.Progress.join(", ")));

    // The points are the batch tool's, row by row, each a subtitle's start where one starts there.
    const TToolRun dry =
        Tool({"--sync-to", QString::fromStdString(FFilm.Path), "--dry-run", QString::fromStdString(input)});
    QCOMPARE(dry.ExitCode, 0);
    QCOMPARE(PointArguments(rig), PrintedPoints(dry.Out));
    QVERIFY(p.lstPoints().RowCount() >= 3);
    QVERIFY(Rows(rig).first().startsWith("#2 6 "));
    QVERIFY2(p.lstPoints().View()->item(0, 0)->toolTip().startsWith("Sync to film.mkv: part 1, offset +"),
             qPrintable(p.lstPoints().View()->item(0, 0)->toolTip()));
    // The first point's box is there to be checked and typed over.
    QCOMPARE(p.lstPoints().NewBox(0)->selectedText(), p.lstPoints().NewBox(0)->text());
    QCOMPARE(p.lblAnchors()->text(),
             QStringLiteral("Re-timed by the %1 sync points above").arg(p.lstPoints().RowCount()));

    // The readout: the confidence, the rate, the cut with the subtitles it moves, the advertisement that matches
    // nothing.
    QVERIFY(!p.pnlSync()->isHidden());
    const QString readout = p.lblSync()->text();
    QVERIFY2(readout.startsWith("Synced to film.mkv, the film's sound: confidence "), qPrintable(readout));
    QVERIFY2(readout.contains("<br>Rate ×1.00"), qPrintable(readout));
    QVERIFY2(
        readout.contains(QRegularExpression("<br>Split before #\\d+ \\(line \\d+\\): the film lacks (19|20)\\.\\d{3} s "
                                            "here \\(a cut\\)")),
        qPrintable(readout));
    QVERIFY2(readout.contains("<br>Stray: #1 (line 2) at 00:00:00,500 matches nothing <a href=\"drop:1\">Drop</a>"),
             qPrintable(readout));

    // The strip: the film's speech, the cues before and after on its axis, the points marked.
    TSyncStrip& strip = p.strSync()->Strip();
    QVERIFY(strip.LengthMs() >= double(FFilm.LengthMs) - 1000);
    strip.View(0, strip.LengthMs());
    for (const TStripTrack track : {TStripTrack::Reference, TStripTrack::Before, TStripTrack::After})
        QVERIFY(!strip.Bars(track, 600).empty());
    QCOMPARE(static_cast<int>(strip.Marks(600).size()), p.lstPoints().RowCount());
    // After the sync, each subtitle of the film sits on its line's speech, up to the lead or lag of its speech.
    const std::optional<TStripCue> first = strip.CueOf(TStripTrack::After, 5);
    QVERIFY(first);
    QVERIFY2(std::abs(first->Start - double(FFilm.Truth[0].Start)) < 300, qPrintable(QString::number(first->Start)));

    // Convert gives the batch tool's bytes, and so does Save.
    p.btnConvert()->click();
    QCOMPARE(rig.Dialogs.Shown.filter(QStringLiteral("error")), QStringList());
    const TToolRun run =
        Tool({"--sync-to", QString::fromStdString(FFilm.Path), QString::fromStdString(input)}, folder / "batch.srt");
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(rig.Converted(), run.Output);
    rig.Save(folder / "window.srt");
    QCOMPARE(Bytes(ReadFileBytes(folder / "window.srt")), run.Output);

    // A new Load starts afresh: no sync is shown.
    rig.Load(input);
    QVERIFY(p.pnlSync()->isHidden());
    QCOMPARE(p.lstPoints().RowCount(), 0);
}

void SyncToTest::aStrayIsDroppedWithOneClick()
{
    TTempFolder folder;
    // A reference subtitle of the film: the same search, sooner.
    const std::string ref = folder.Write("ref.srt", Srt(OtherLanguage(FFilm.Truth, 5)));
    const std::string input = folder.Write("film.srt", DamagedSrt(FFilm.Truth));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(input);
    SyncTo(rig, ref);
    QVERIFY2(p.lblSync()->text().startsWith("Synced to ref.srt, a subtitle's cues: confidence "),
             qPrintable(p.lblSync()->text()));
    p.btnConvert()->click();
    const QString whole = rig.Converted();
    QVERIFY(whole.startsWith("1\r\n"));

    // Dropped, the advertisement leaves the result at the next Convert, and nothing else changes.
    emit p.lblSync()->linkActivated(QStringLiteral("drop:1"));
    QCOMPARE(p.lblRetime()->text(), QStringLiteral("The subtitles left out changed: Convert again"));
    QVERIFY2(p.lblSync()->text().contains("matches nothing, left out of the result <a href=\"keep:1\">Put back</a>"),
             qPrintable(p.lblSync()->text()));
    QVERIFY(!p.strSync()->Strip().CueOf(TStripTrack::After, 1));
    // Save before Convert asks about the stale result.
    rig.Dialogs.Shown.clear();
    rig.Save(folder / "stale.srt", {false});
    QCOMPARE(rig.Dialogs.Shown,
             QStringList{"confirm: The result was made with other subtitles left out. Save it anyway?"});
    p.btnConvert()->click();
    const QString without = rig.Converted();
    QCOMPARE(without, whole.mid(whole.indexOf("\r\n2\r\n") + 2));
    // Put back, the result is the whole again.
    emit p.lblSync()->linkActivated(QStringLiteral("keep:1"));
    p.btnConvert()->click();
    QCOMPARE(rig.Converted(), whole);
    // A link to a line of no subtitle does nothing.
    emit p.lblSync()->linkActivated(QStringLiteral("drop:2"));
    QVERIFY(p.Loaded()->Choice.Dropped.empty());
    // An uncertain subtitle's link shows its line in the Original pane.
    emit p.lblSync()->linkActivated(QStringLiteral("show:9"));
    QCOMPARE(p.Memo1().View()->textCursor().blockNumber(), 9);
    QCOMPARE(p.strSync()->Strip().Current(), std::optional(9));
}

void SyncToTest::theStripFollowsTheCaretAndTheWheel()
{
    TTempFolder folder;
    const std::string ref = folder.Write("ref.srt", Srt(FFilm.Truth));
    const std::string input = folder.Write("film.srt", DamagedSrt(FFilm.Truth));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    QVERIFY(ShownAndSynced(rig, input, ref));
    TSyncStripView* view = p.strSync();
    TSyncStrip& strip = view->Strip();
    QVERIFY(view->isVisible());
    QVERIFY(view->height() >= view->minimumSizeHint().height());
    // The caret on the last subtitle's text line: its cue after the sync is in view, and marked.
    int last = p.FSubs().Count() - 1;
    while (p.FSubs().Items(last).Start <= 0)
        --last;
    p.Memo1().SelectLine(last + 1);
    QCOMPARE(strip.Current(), std::optional(last));
    const std::optional<TStripCue> cue = strip.CueOf(TStripTrack::After, last);
    QVERIFY(cue);
    QVERIFY(cue->Start >= strip.ViewFromMs() && cue->End <= strip.ViewFromMs() + strip.ViewSpanMs());
    QVERIFY(strip.CurrentBar(TStripTrack::After, view->TrackArea().width()));
    // Ctrl+wheel zooms in at the pointer; the wheel scrolls.
    const double span = strip.ViewSpanMs();
    const QPointF at = view->TrackArea().center();
    QWheelEvent zoom(at, view->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(view, &zoom);
    QCOMPARE(strip.ViewSpanMs(), span * 0.8);
    const double from = strip.ViewFromMs();
    QWheelEvent scroll(at, view->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &scroll);
    QCOMPARE(strip.ViewFromMs(), std::max(0.0, from - strip.ViewSpanMs() / 10));
    // A click on a cue of the track before puts the caret on its subtitle's line.
    strip.View(0, 60000);
    const std::optional<TStripCue> second = strip.CueOf(TStripTrack::Before, 5);
    QVERIFY(second);
    const QRect area = view->TrackArea();
    const int x = area.left() + static_cast<int>(strip.XOf((second->Start + second->End) / 2, area.width()));
    const int y = area.top() + view->fontMetrics().height() + 8;
    QCOMPARE(view->TrackAt(y), std::optional(TStripTrack::Before));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
    QCOMPARE(p.Memo1().View()->textCursor().blockNumber(), 5);
}

void SyncToTest::aLongReadoutScrollsBesideThePanes()
{
    TTempFolder folder;
    // A sound cue in each long pause, as a file for the hard of hearing has: none is on the reference's cues.
    std::vector<TCue> cues;
    for (std::size_t i = 0; i < FFilm.Truth.size(); ++i) {
        cues.push_back(FFilm.Truth[i]);
        if (i + 1 < FFilm.Truth.size() && FFilm.Truth[i + 1].Start - FFilm.Truth[i].End > 2500) {
            const std::int64_t middle = (FFilm.Truth[i].End + FFilm.Truth[i + 1].Start) / 2;
            cues.push_back({middle - 200, middle + 200});
        }
    }
    const std::string input = folder.Write("film.srt", Srt(cues));
    const std::string ref = folder.Write("ref.srt", Srt(FFilm.Truth));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    QVERIFY(ShownAndSynced(rig, input, ref));
    QVERIFY2(p.lblSync()->text().count("Stray: ") >= 8, qPrintable(p.lblSync()->text()));
    QCoreApplication::processEvents();
    // The panes keep at least half the height; the readout scrolls, and the strip keeps its own.
    const QList<int> sizes = p.splMain()->sizes();
    QVERIFY2(sizes[0] >= sizes[1], qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
    QVERIFY(p.scrSync()->verticalScrollBar()->maximum() > 0);
    QCOMPARE(p.strSync()->height(), p.strSync()->sizeHint().height());
}

void SyncToTest::referenceSubtitlesAskForARateTheyLack()
{
    TTempFolder folder;
    // A MicroDVD file of no header synced to a SubRip reference: nothing tells its rate, so the user does.
    const std::string input = folder.Write("film.sub", FramesOf(FFilm.Truth, 25));
    const std::string srt = folder.Write("ref.srt", Srt(FFilm.Truth));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Load(input);
    // Cancelled, nothing changes.
    SyncTo(rig, srt);
    const QString asked = "frame rate: The frame rate of film.sub is not known: it has no frame-rate header. At what "
                          "rate do its frames run? from '25'";
    QCOMPARE(rig.Dialogs.Shown, QStringList{asked});
    QCOMPARE(p.lstPoints().RowCount(), 0);
    QVERIFY(p.pnlSync()->isHidden());
    // What is no rate is named, and nothing changes either.
    rig.Dialogs.Shown.clear();
    rig.Dialogs.FrameRates = {"25 fps"};
    SyncTo(rig, srt);
    QCOMPARE(rig.Dialogs.Shown.last(),
             QStringLiteral("message: '25 fps' is not a frame rate such as 23.976, 25 or 24000/1001"));
    QCOMPARE(p.lstPoints().RowCount(), 0);
    // Given, the frames are placed at it, as the batch tool's --input-fps places them.
    rig.Dialogs.Shown.clear();
    rig.Dialogs.FrameRates = {"25"};
    SyncTo(rig, srt);
    QCOMPARE(rig.Dialogs.Shown.size(), 1);
    QVERIFY2(p.lblSync()->text().contains("<br>Frames read at 25 fps (as given)"), qPrintable(p.lblSync()->text()));
    p.btnConvert()->click();
    const TToolRun byRate =
        Tool({"--sync-to", QString::fromStdString(srt), "--input-fps", "25", QString::fromStdString(input)},
             folder / "batch.sub");
    QCOMPARE(byRate.ExitCode, 0);
    QCOMPARE(rig.Converted(), byRate.Output);

    // A MicroDVD reference of no header: its rate is asked for, starting from the last one given; the file's own is
    // then the reference's. Points in the list are replaced only once the user agrees.
    const std::string sub = folder.Write("ref.sub", FramesOf(FFilm.Truth, 24));
    rig.Dialogs.Shown.clear();
    rig.Dialogs.FrameRates = {"24"};
    rig.Dialogs.Answers = {true};
    SyncTo(rig, sub);
    QCOMPARE(
        rig.Dialogs.Shown,
        QStringList({QStringLiteral("confirm: Replace the %1 sync points in the list?").arg(p.lstPoints().RowCount()),
                     "frame rate: The frame rate of ref.sub is not known: it has no frame-rate header. At what "
                     "rate do its frames run? from '25'"}));
    QVERIFY2(p.lblSync()->text().contains("<br>Frames read at 24 fps (the reference's frame rate)"),
             qPrintable(p.lblSync()->text()));
    p.btnConvert()->click();
    const TToolRun byRef =
        Tool({"--sync-to", QString::fromStdString(sub), "--ref-fps", "24", QString::fromStdString(input)},
             folder / "batch2.sub");
    QCOMPARE(byRef.ExitCode, 0);
    QCOMPARE(rig.Converted(), byRef.Output);
}

void SyncToTest::aWeakMatchIsRefusedAndChangesNothing()
{
    TTempFolder folder;
    const std::string input = folder.Write("film.srt", Srt(FFilm.Truth));
    // A reference of another film's dialogue.
    const std::string other = folder.Write("other.srt", Srt(MakeDialogue(77, FFilm.LengthMs)));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    const TToolRun run = SyncOverAPoint(rig, input, other, folder / "batch.srt");
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.contains("no reliable match between " + QString::fromStdString(input) + " and " +
                              QString::fromStdString(other) + " (confidence "),
             qPrintable(run.Err));
    QCOMPARE(rig.Dialogs.Shown,
             QStringList({"confirm: Replace the sync point in the list?", "error: " + FailureBox(run)}));
    // The point the user chose stays, and no sync is shown.
    QCOMPARE(Rows(rig), QStringList{"#1 2 00:00:06,000 00:00:06,000"});
    QVERIFY(p.pnlSync()->isHidden());
    // A file of no subtitle is refused before any reading, as the batch tool refuses it.
    const std::string empty = folder.Write("empty.srt", "1\n");
    rig.Load(empty);
    rig.Dialogs.Shown.clear();
    SyncTo(rig, FFilm.Path);
    const TToolRun none =
        Tool({"--sync-to", QString::fromStdString(FFilm.Path), QString::fromStdString(empty)}, folder / "none.srt");
    QCOMPARE(rig.Dialogs.Shown, QStringList{"error: " + FailureBox(none)});
    QCOMPARE(rig.Dialogs.Progress.filter("Reading film.mkv"), QStringList());
}

void SyncToTest::badReferencesAreToldAsTheBatchToolTellsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lineOfRef");
    QTest::newRow("missing film") << "missing.mkv" << QByteArray() << "";
    QTest::newRow("missing subtitle") << "missing.srt" << QByteArray() << "";
    QTest::newRow("corrupt film") << "corrupt.mkv" << QByteArray(4096, 'Z') << "";
    QTest::newRow("film of no sound") << "picture.mkv" << QByteArray() << "";
    QTest::newRow("silent sound") << "silent.wav" << QByteArray() << "";
    QTest::newRow("subtitle of a bad line")
        << "bad.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n0:00:1,000x --> 00:00:04,000\n")
        << "Line 6 of bad.srt.";
    QTest::newRow("subrip as microdvd") << "srt.sub" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nfine\n")
                                        << "Line 1 of srt.sub.";
}

void SyncToTest::badReferencesAreToldAsTheBatchToolTellsThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, lineOfRef);
    TTempFolder folder;
    const std::string input = folder.Write("film.srt", Srt(FFilm.Truth));
    const std::string ref = folder / name.toStdString();
    if (name == "picture.mkv")
        RunCommand("ffmpeg -y -f lavfi -i color=c=black:s=64x36:r=25:d=3 -c:v libx264 -preset ultrafast " + ref);
    else if (name == "silent.wav")
        RunCommand("ffmpeg -y -f lavfi -i anullsrc=r=16000:cl=mono -t 10 " + ref);
    else if (!bytes.isEmpty())
        folder.Write(name.toStdString(), bytes.toStdString());
    TWindowRig rig;
    const TToolRun run = SyncOverAPoint(rig, input, ref, folder / "batch.srt");
    QCOMPARE(run.ExitCode, 1);
    // The batch tool names a line as REF:LINE:, the window's box as Load does, on a line of its own.
    QString expected = FailureBox(run);
    if (!lineOfRef.isEmpty())
        expected = QString::fromStdString(ErrorBoxText(run.Err.trimmed().section(QStringLiteral(": "), 2).toStdString(),
                                                       lineOfRef.toStdString()));
    QCOMPARE(rig.Dialogs.Shown.mid(1), QStringList{"error: " + expected});
    QCOMPARE(rig.Probe.lstPoints().RowCount(), 1);
    QVERIFY(rig.Probe.pnlSync()->isHidden());
}

void SyncToTest::inputIsDroppedWhileTheSearchRuns()
{
    TTempFolder folder;
    const std::string input = folder.Write("film.srt", DamagedSrt(FFilm.Truth));
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    rig.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
    rig.Load(input);
    rig.Dialogs.Progress.clear();
    int busy = 0;
    bool closed = false;
    rig.Dialogs.WhileBusy = [&] {
        ++busy;
        // Sync again by its button and Ctrl+T, Convert, Load, a wheel on the strip and a close: all dropped.
        QTest::mouseClick(p.btnSync(), Qt::LeftButton);
        QTest::keyClick(p.Memo1().View(), Qt::Key_T, Qt::ControlModifier);
        QTest::mouseClick(p.btnConvert(), Qt::LeftButton);
        QTest::keyClick(p.Memo1().View(), Qt::Key_O, Qt::ControlModifier);
        closed = closed || rig.Form.close();
    };
    SyncTo(rig, FFilm.Path);
    rig.Dialogs.WhileBusy = nullptr;
    QCoreApplication::processEvents();
    QVERIFY(busy > 0);
    QVERIFY(!closed);
    QVERIFY(rig.Form.isVisible());
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // One Load and one sync dialog: nothing was queued for later, and Convert did not run.
    QCOMPARE(rig.Dialogs.Opened.size(), 2);
    QVERIFY(p.lstPoints().RowCount() >= 3);
    QCOMPARE(rig.Converted(), QString());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Afterwards Ctrl+T opens the dialog again; the Converted pane's redo key is no sync.
    rig.Dialogs.Files.push_back(std::nullopt);
    QTest::keyClick(p.Memo1().View(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(rig.Dialogs.Opened.size(), 3);
    QTest::keyClick(p.Memo2().View(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(rig.Dialogs.Opened.size(), 3);
}

QTEST_MAIN(SyncToTest)
#include "SyncToTest.moc"
