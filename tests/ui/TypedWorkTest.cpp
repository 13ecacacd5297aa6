// Typed work in the Converted pane: closing, Load and Convert ask first (Save, Discard, Cancel), and nothing else is
// asked.
#include <QTest>
#include <QTextCursor>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"

namespace {

// The scripted dialogs log the question as "ask: " when Save is offered and as "ask without Save:
// " when it is not, so a match with this text also proves that Save was among the answers.
const QString Ask = QStringLiteral("ask: The Converted pane holds typed changes that are not saved. Save them?");
// Frames 10 and 30 are moved to 100 and 120. Both gaps are 20 frames, so nothing is stretched and
// every frame just gains 90: 20 becomes 110 and 40 becomes 130. The line breaks go in as LF and
// come out as CRLF.
const std::string Film = "{10}{20}a\n{30}{40}b\n";
const QString Converted = QStringLiteral("{100}{110}a\r\n{120}{130}b\r\n");

/// A window with film.sub loaded and converted, shown.
void Converted100To120(TWindowRig& rig, const TTempFolder& folder)
{
    rig.Load(folder.Write("film.sub", Film));
    rig.Convert("100", "120");
    QCOMPARE(rig.Converted(), Converted);
    rig.Form.show();
}

} // namespace

// Qt Test runs each private slot as a test, once for every row that the slot of the same name
// ending in _data adds. Each test builds its own window, so no typed work or scripted answer
// carries over between rows.
class TypedWorkTest : public QObject {
    Q_OBJECT
private slots:
    void eachCommandAsksFirst_data();
    void eachCommandAsksFirst();
    void nothingElseIsAsked_data();
    void nothingElseIsAsked();
    void cancelledOrFailedSaveCancels_data();
    void cancelledOrFailedSaveCancels();
    void saveIsNotOfferedWhileItIsDisabled();
    void endOfSessionAsksAsClosingDoes();
};

void TypedWorkTest::eachCommandAsksFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    // Three commands by three answers make nine rows. The answer travels as an int, which the test
    // table takes without further declaration, and is cast back where it is used.
    for (const char* command : {"close", "load", "convert"}) {
        QTest::addRow("%s-save", command) << command << int(TSaveAnswer::Save);
        QTest::addRow("%s-discard", command) << command << int(TSaveAnswer::Discard);
        QTest::addRow("%s-cancel", command) << command << int(TSaveAnswer::Cancel);
    }
}

void TypedWorkTest::eachCommandAsksFirst()
{
    QFETCH(QString, command);
    QFETCH(int, answer);

    TTempFolder folder;
    TWindowRig rig;
    Converted100To120(rig, folder);
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    const std::string saved = folder / "saved.sub";
    const std::string other = folder.Write("other.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
    rig.Dialogs.SaveAnswers = {TSaveAnswer(answer)};
    // The Save dialog, when Save is the answer, comes after the command's own dialog.
    if (command == "load")
        rig.Dialogs.Files.push_back(other);
    if (answer == int(TSaveAnswer::Save))
        rig.Dialogs.Files.push_back(saved);

    // Stays false for Load and Convert, which leave the window open, so one comparison below
    // serves all three commands.
    bool closed = false;
    if (command == "close")
        closed = rig.Form.close();
    else if (command == "load")
        rig.Probe.btnLoad()->click();
    else
        rig.Convert("100", "120");

    // The log also takes confirmations, errors and file dialogs without a script, so a list of
    // exactly one entry rules those out as well.
    QCOMPARE(rig.Dialogs.Shown, QStringList{Ask});
    QVERIFY(rig.Dialogs.Files.empty());
    // Save writes what was typed, and the command then goes on; Cancel leaves everything as it was.
    QCOMPARE(std::filesystem::exists(saved), answer == int(TSaveAnswer::Save));
    if (answer == int(TSaveAnswer::Save))
        QCOMPARE(Bytes(ReadFileBytes(saved)), Converted + "typed");
    const bool goesOn = answer != int(TSaveAnswer::Cancel);
    QCOMPARE(closed, command == "close" && goesOn);
    QCOMPARE(rig.Form.isHidden(), command == "close" && goesOn);
    // Under Cancel the Open dialog was already confirmed with other.srt, yet its stored name must
    // still be that of the file in the window.
    if (command == "load")
        QCOMPARE(rig.Probe.OpenDialog1().FileName(), goesOn ? other : folder / "film.sub");
    const QString typed = Converted + "typed";
    // Read in order: after Cancel or a close the typed text is still in the pane, Load empties the
    // pane, and Convert fills it afresh without the typed word.
    QCOMPARE(rig.Converted(), !goesOn || command == "close" ? typed : command == "load" ? QString() : Converted);
}

void TypedWorkTest::nothingElseIsAsked_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("neverEdited") << "nothing";
    QTest::newRow("typingUndone") << "undone";
    QTest::newRow("savedAfterTyping") << "saved";
}

void TypedWorkTest::nothingElseIsAsked()
{
    QFETCH(QString, before);

    TTempFolder folder;
    TWindowRig rig;
    Converted100To120(rig, folder);
    QPlainTextEdit* memo2 = rig.Probe.Memo2().View();
    if (before == "undone") {
        TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
        // The text went in with a single insertText, so a single undo takes all of it back.
        memo2->undo();
    } else if (before == "saved") {
        TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
        rig.Save(folder / "saved.sub");
    }
    // A conversion that was never edited can be made again, and loaded over, without a question.
    rig.Convert("100", "120");
    // The file exists by now, so saving again brings the overwrite question. It is checked and
    // cleared from the log here, so that the last comparison can demand an empty one.
    if (before == "saved") {
        TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
        rig.Save(folder / "saved.sub", {true});
        QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: Do you want to overwrite?\n" + Bytes(folder / "saved.sub")});
        rig.Dialogs.Shown.clear();
    }
    rig.Load(folder / "film.sub");
    rig.Convert("100", "120");
    QVERIFY(rig.Form.close());
    QCOMPARE(rig.Dialogs.Shown, QStringList());
}

void TypedWorkTest::cancelledOrFailedSaveCancels_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saveDialogCancelled") << "cancel";
    QTest::newRow("replacingRefused") << "refuse";
    QTest::newRow("saveFails") << "fail";
}

void TypedWorkTest::cancelledOrFailedSaveCancels()
{
    QFETCH(QString, how);

    TTempFolder folder;
    TWindowRig rig;
    Converted100To120(rig, folder);
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Save};
    // Each way stops Save at a later point: no name is given, film.sub exists and overwriting it
    // is refused, or the folder "missing" was never made and writing fails.
    if (how == "cancel")
        rig.Dialogs.Files.push_back(std::nullopt);
    else if (how == "refuse")
        rig.Dialogs.Files.push_back(folder / "film.sub");
    else
        rig.Dialogs.Files.push_back(folder / "missing/saved.sub");
    rig.Dialogs.Answers = {false};

    QVERIFY(!rig.Form.close());
    QVERIFY(rig.Form.isVisible());
    // Only the first entry is common to all rows, since a refused overwrite and a failed write
    // each log a further box after it.
    QCOMPARE(rig.Dialogs.Shown.first(), Ask);
    if (how == "fail")
        QCOMPARE(rig.Dialogs.Shown.last(),
                 Bytes("error: Cannot create file " + folder / "missing/saved.sub.\nNo such file or directory."));
    // Still typed work: the next close asks again.
    QVERIFY(rig.Probe.Memo2().HasTypedWork());
    QCOMPARE(rig.Converted(), Converted + "typed");
}

void TypedWorkTest::saveIsNotOfferedWhileItIsDisabled()
{
    TWindowRig rig;
    rig.Form.show();
    // No file is loaded or converted here, so Save is still disabled when the typing makes the
    // window ask.
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    QVERIFY(rig.Form.close());
    QCOMPARE(rig.Dialogs.Shown,
             QStringList{"ask without Save: The Converted pane holds typed changes that are not saved. Save them?"});
}

void TypedWorkTest::endOfSessionAsksAsClosingDoes()
{
    TTempFolder folder;
    TWindowRig rig;
    Converted100To120(rig, folder);
    // No answer is scripted yet, and the scripted dialogs then answer Cancel.
    TypeInto(rig.Probe.Memo2(), QStringLiteral("typed"));
    // Cancel keeps the session going and the window open.
    QVERIFY(!rig.Probe.MayEndSession());
    QVERIFY(rig.Form.isVisible());
    // Discard lets it end, and the close that follows asks nothing more.
    rig.Dialogs.SaveAnswers = {TSaveAnswer::Discard};
    QVERIFY(rig.Probe.MayEndSession());
    // A further question would find no answer left, count as Cancel and keep the window open. The
    // two logged questions thus belong to the two calls of MayEndSession.
    QVERIFY(rig.Form.close());
    QCOMPARE(rig.Dialogs.Shown, QStringList({Ask, Ask}));
}

QTEST_MAIN(TypedWorkTest)
#include "TypedWorkTest.moc"
