// The panes of the window with files that are not UTF-8: what they show, the "Text encoding" drop-down, and what
// Save writes for typed characters.
#include <QComboBox>
#include <QFontMetrics>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "tests/files/TempFolder.h"
#include "WindowRig.h"

namespace {

std::string Data(const char* name)
{
    return std::string(KALVERO_TEST_DATA) + "/" + name;
}

/// The Convert values that give each fixture back with its own timing: its smallest and largest start.
std::pair<QString, QString> OwnRange(const std::string& file)
{
    if (file.ends_with(".sub"))
        return {"10", "60"};
    if (file.ends_with("film.srt"))
        return {"00:00:18,000", "02:03:04,000"};
    if (file.find("stray") != std::string::npos)
        return {"00:00:01,000", "00:00:05,000"};
    return {"00:00:01,000", "00:00:04,000"};
}

/// Types text at the end of line of the Converted pane, as the user would.
void TypeAtEndOfLine(TPane& pane, int line, const QString& text)
{
    QTextCursor cursor(pane.View()->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(text);
}

/// Loads a fixture and converts it onto its own timing, so that the Converted pane holds the file's lines.
void LoadAndConvert(TWindowRig& rig, const std::string& file)
{
    rig.Load(file);
    const auto [first, last] = OwnRange(file);
    rig.Convert(first, last);
}

/// A fixture's bytes with CR LF breaks, as Convert writes them.
std::string ConvertedBytes(const std::string& file)
{
    return ReadFileBytes(file);
}

} // namespace

class TextEncodingTest : public QObject {
    Q_OBJECT
private slots:
    void filesAreShownReadably_data();
    void filesAreShownReadably();
    void typedCharactersAreSavedAsTheFileIs_data();
    void typedCharactersAreSavedAsTheFileIs();
    void unstorableCharacterRefusesTheSave();
    void encodingDropDownChangesOnlyWhatIsShown();
    void dropDownTellsHowTheFileStoresText_data();
    void dropDownTellsHowTheFileStoresText();
    void editedLineIsReadAgainAfterASwitch();
    void unstorableLineIsAskedAboutBeforeASwitch();
    void byteTheCodePageCannotShowSurvivesAnEdit();
};

void TextEncodingTest::filesAreShownReadably_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("shownLines");
    QTest::addColumn<QString>("codePage");

    QTest::newRow("cp1250Srt") << "cp1250-czech.srt"
                               << QStringList{"Příliš žluťoučký kůň", "úpěl ďábelské ódy.", "Zażółć gęślą jaźń."}
                               << "windows-1250 (Central European)";
    QTest::newRow("cp1251Sub") << "cp1251-russian.sub"
                               << QStringList{"{10}{50}Съешь же ещё этих|мягких французских булок.",
                                              "{60}{90}Да, конечно."}
                               << "windows-1251 (Cyrillic)";
    // Only the line with the stray byte is decoded; the UTF-8 lines around it stay readable.
    QTest::newRow("utf8WithOneStrayByte") << "utf8-stray-byte.srt" << QStringList{"Žluťoučký kůň", "café", "Съешь ещё."}
                                          << "ISO-8859-2 (Central European)";
    QTest::newRow("utf8File") << "film.srt" << QStringList{"Hello"} << "UTF-8";
}

void TextEncodingTest::filesAreShownReadably()
{
    QFETCH(QString, file);
    QFETCH(QStringList, shownLines);
    QFETCH(QString, codePage);

    const std::string fileName = Data(file.toUtf8().constData());
    TWindowRig rig;
    LoadAndConvert(rig, fileName);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Probe.cmbEncoding()->currentText(), codePage);
    // A UTF-8 text offers no code page to choose.
    QCOMPARE(rig.Probe.cmbEncoding()->isEnabled(), codePage != "UTF-8");
    for (TPane* pane : {&rig.Probe.Memo1(), &rig.Probe.Memo2()}) {
        const QStringList shown = pane->View()->toPlainText().split('\n');
        for (const QString& line : shownLines)
            QVERIFY2(shown.contains(line), qPrintable(line));
    }
    // Showing changed no byte.
    QCOMPARE(rig.Original(), Bytes(ConvertedBytes(fileName)));
}

void TextEncodingTest::typedCharactersAreSavedAsTheFileIs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");

    QTest::newRow("cp1250LineTakesCp1250") << "cp1250-czech.srt" << 3 << " š, ž"
                                           << QByteArray("\xF3"
                                                         "dy.\r\n")
                                           << QByteArray("\xF3"
                                                         "dy. \x9A, \x9E\r\n");
    QTest::newRow("cp1250AsciiLineTakesCp1250")
        << "cp1250-czech.srt" << 0 << "ř" << QByteArray("1\r\n") << QByteArray("1\xF8\r\n");
    QTest::newRow("cp1251LineTakesCp1251")
        << "cp1251-russian.sub" << 1 << " ж" << QByteArray("\xED\xEE.\r\n") << QByteArray("\xED\xEE. \xE6\r\n");
    QTest::newRow("utf8FileTakesUtf8") << "film.srt" << 6 << " 5 €, ő" << QByteArray("Hello\r\n")
                                       << QByteArray("Hello 5 \xE2\x82\xAC, \xC5\x91\r\n");
    // In a file that is not UTF-8 as a whole, a line that held non-ASCII UTF-8 stays UTF-8.
    QTest::newRow("strayByteFileUtf8LineStaysUtf8")
        << "utf8-stray-byte.srt" << 2 << " ő" << QByteArray("k\xC5\xAF\xC5\x88\r\n")
        << QByteArray("k\xC5\xAF\xC5\x88 \xC5\x91\r\n");
    QTest::newRow("strayByteFileOtherLinesTakeTheCodePage")
        << "utf8-stray-byte.srt" << 6 << " ś" << QByteArray("caf\xE9\r\n") << QByteArray("caf\xE9 \xB6\r\n");
}

void TextEncodingTest::typedCharactersAreSavedAsTheFileIs()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);

    const std::string fileName = Data(file.toUtf8().constData());
    TTempFolder folder;
    TWindowRig rig;
    LoadAndConvert(rig, fileName);
    TypeAtEndOfLine(rig.Probe.Memo2(), line, typed);
    const std::string target = folder / ("out" + fileName.substr(fileName.size() - 4));
    rig.Save(target);

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // Every other line is the file's own, byte for byte.
    std::string expected = ConvertedBytes(fileName);
    const std::size_t at = expected.find(from.toStdString());
    QVERIFY(at != std::string::npos);
    expected.replace(at, from.size(), to.toStdString());
    QCOMPARE(Bytes(ReadFileBytes(target)), Bytes(expected));
}

void TextEncodingTest::unstorableCharacterRefusesTheSave()
{
    const std::string fileName = Data("cp1250-czech.srt");
    TTempFolder folder;
    const std::string target = folder.Write("out.srt", "old\r\n");
    TWindowRig rig;
    LoadAndConvert(rig, fileName);
    TypeAtEndOfLine(rig.Probe.Memo2(), 7, QStringLiteral(" ж"));
    rig.Save(target, {true});

    // Refused before any dialog or question: nothing is written, the old file stays.
    QCOMPARE(rig.Dialogs.Shown,
             QStringList{Bytes("error: Line 8 holds \"ж\" (U+0436), which windows-1250 cannot store.")});
    QCOMPARE(rig.Dialogs.Opened, QStringList({QString()}));
    rig.Dialogs.Files.clear();
    QCOMPARE(Bytes(ReadFileBytes(target)), QStringLiteral("old\r\n"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
             1);
    // The typed text stays for the user to mend, and the pane has gone to its line and selected it.
    QPlainTextEdit* memo2 = rig.Probe.Memo2().View();
    QVERIFY(memo2->toPlainText().contains(QString::fromUtf8("jaźń. ж")));
    QCOMPARE(memo2->textCursor().blockNumber(), 7);
    QCOMPARE(memo2->textCursor().selectedText(), memo2->document()->findBlockByNumber(7).text());
    QVERIFY(memo2->textCursor().selectedText().endsWith(QString::fromUtf8(" ж")));
}

void TextEncodingTest::encodingDropDownChangesOnlyWhatIsShown()
{
    const std::string fileName = Data("cp1250-czech.srt");
    TTempFolder folder;
    TWindowRig rig;
    LoadAndConvert(rig, fileName);
    TypeAtEndOfLine(rig.Probe.Memo2(), 5, QStringLiteral(" ж"));

    // Shown as windows-1251 the Czech lines change. The typed line cannot be read again from windows-1250, which
    // cannot store "ж": asked, the user keeps it as typed. No byte of the file changes.
    rig.Dialogs.Answers = {true};
    rig.Probe.cmbEncoding()->setCurrentIndex(rig.Probe.cmbEncoding()->findData(QStringLiteral("windows-1251")));
    QCOMPARE(rig.Dialogs.Shown, QStringList{Bytes("confirm: Line 6 holds \"ж\" (U+0436), which windows-1250 cannot "
                                                  "store, so it cannot be read again in windows-1251. Change the text "
                                                  "encoding and keep such lines as typed?")});
    rig.Dialogs.Shown.clear();
    QCOMPARE(rig.Probe.Memo1().CodePage(), std::string("windows-1251"));
    QVERIFY(!rig.Probe.Memo1().View()->toPlainText().contains(QString::fromUtf8("Příliš")));
    QVERIFY(rig.Probe.Memo2().View()->toPlainText().contains(QString::fromUtf8(" ж")));
    QCOMPARE(rig.Original(), Bytes(ConvertedBytes(fileName)));

    // Saved now, the unedited lines keep their bytes and the typed line takes windows-1251.
    const std::string target = folder / "out.srt";
    rig.Save(target);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    std::string expected = ConvertedBytes(fileName);
    expected.replace(expected.find("\r\n2\r\n"), 5, "\r\n2 \xE6\r\n");
    QCOMPARE(Bytes(ReadFileBytes(target)), Bytes(expected));

    // Back in windows-1250 the panes read as before.
    rig.Probe.cmbEncoding()->setCurrentIndex(rig.Probe.cmbEncoding()->findData(QStringLiteral("windows-1250")));
    QVERIFY(rig.Probe.Memo1().View()->toPlainText().contains(QString::fromUtf8("Příliš žluťoučký kůň")));
}

void TextEncodingTest::dropDownTellsHowTheFileStoresText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("entry");

    QTest::newRow("ascii") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n")
                           << "ASCII (typed text as UTF-8)";
    QTest::newRow("utf8") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xC3\xA9\r\n") << "UTF-8";
    QTest::newRow("utf8MarkOnAscii") << QByteArray("\xEF\xBB\xBF"
                                                   "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n")
                                     << "UTF-8";
    QTest::newRow("utf16") << QByteArray("\xFF\xFE"
                                         "1\0\r\0\n\0",
                                         8)
                           << "UTF-16";
    QTest::newRow("cp1251") << QByteArray(
                                   "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC4\xE0, \xEA\xEE\xED\xE5\xF7\xED\xEE.\r\n")
                            << "windows-1251 (Cyrillic)";
}

void TextEncodingTest::dropDownTellsHowTheFileStoresText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, entry);

    TTempFolder folder;
    TWindowRig rig;
    // After a Russian file every other file is told as it is, not as the last one was.
    rig.Load(Data("cp1251-russian.sub"));
    QCOMPARE(rig.Probe.cmbEncoding()->currentText(), QStringLiteral("windows-1251 (Cyrillic)"));
    rig.Load(folder.Write("film.srt", file.toStdString()));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Probe.cmbEncoding()->currentText(), entry);
    const bool codePages = entry.startsWith("windows");
    // Only 8-bit text can be shown in another code page; the others have one entry, which cannot be changed.
    QCOMPARE(rig.Probe.cmbEncoding()->isEnabled(), codePages);
    QCOMPARE(rig.Probe.cmbEncoding()->count(), codePages ? 24 : 1);
    if (codePages)
        QCOMPARE(rig.Probe.cmbEncoding()->itemText(rig.Probe.cmbEncoding()->findData(QStringLiteral("KOI8-R"))),
                 QStringLiteral("KOI8-R (Russian)"));
    // The entry fits its box: it is set narrower rather than cut off.
    QVERIFY(QFontMetrics(rig.Probe.cmbEncoding()->font()).horizontalAdvance(entry) < rig.Probe.cmbEncoding()->width());
}

void TextEncodingTest::editedLineIsReadAgainAfterASwitch()
{
    // "Привет" and "Пока" in KOI8-R.
    const std::string hello = "\xF0\xD2\xC9\xD7\xC5\xD4";
    const std::string bye = "\xF0\xCF\xCB\xC1";
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + hello +
                                          "\r\n\r\n2\r\n"
                                          "00:00:03,000 --> 00:00:04,000\r\n" +
                                          bye + "\r\n"));
    rig.Convert("00:00:01,000", "00:00:03,000");
    QComboBox* encoding = rig.Probe.cmbEncoding();
    const auto choose = [&](const char* page) { encoding->setCurrentIndex(encoding->findData(QString(page))); };
    choose("KOI8-R");
    QVERIFY(rig.Probe.Memo2().View()->toPlainText().contains(QString::fromUtf8("Привет")));

    // Shown in windows-1252, the user adds "!" to the first text line, then goes back to KOI8-R.
    choose("windows-1252");
    TypeAtEndOfLine(rig.Probe.Memo2(), 2, QStringLiteral("!"));
    choose("KOI8-R");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QPlainTextEdit* memo2 = rig.Probe.Memo2().View();
    const QStringList lines = memo2->toPlainText().split('\n');
    QCOMPARE(lines.mid(2, 6), QStringList({QString::fromUtf8("Привет!"), "", "2", "00:00:03,000 --> 00:00:04,000",
                                           QString::fromUtf8("Пока"), ""}));
    // The edited line is saved as KOI8-R like the others.
    const std::string target = folder / "out.srt";
    rig.Save(target);
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(Bytes(ReadFileBytes(target)), Bytes("1\r\n00:00:01,000 --> 00:00:02,000\r\n" + hello +
                                                 "!\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n" + bye + "\r\n"));

    // Undo survives the switch: the switch is undone first, and the drop-down and the Original pane follow it.
    QVERIFY(memo2->document()->isUndoAvailable());
    memo2->undo();
    QCOMPARE(encoding->currentData().toString(), QStringLiteral("windows-1252"));
    QCOMPARE(rig.Probe.Memo1().CodePage(), std::string("windows-1252"));
    QVERIFY(memo2->toPlainText().contains(QString::fromUtf8("ðÒÉ×ÅÔ!")));
    memo2->undo();
    QVERIFY(!memo2->toPlainText().contains('!'));
    QCOMPARE(encoding->currentData().toString(), QStringLiteral("windows-1252"));
    memo2->redo();
    memo2->redo();
    QCOMPARE(encoding->currentData().toString(), QStringLiteral("KOI8-R"));
    QVERIFY(memo2->toPlainText().contains(QString::fromUtf8("Привет!")));
    QVERIFY(rig.Probe.Memo1().View()->toPlainText().contains(QString::fromUtf8("Привет")));

    // Typed after undoing the switch, the switch can no longer be redone, and the drop-down stays.
    memo2->undo();
    TypeAtEndOfLine(rig.Probe.Memo2(), 6, QStringLiteral("?"));
    QVERIFY(!memo2->document()->isRedoAvailable());
    memo2->undo();
    memo2->redo();
    QCOMPARE(encoding->currentData().toString(), QStringLiteral("windows-1252"));
    rig.Save(target, {true});
    QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: Do you want to overwrite?\n" + Bytes(target)});
    QCOMPARE(Bytes(ReadFileBytes(target)), Bytes("1\r\n00:00:01,000 --> 00:00:02,000\r\n" + hello +
                                                 "!\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n" + bye + "?\r\n"));
}

void TextEncodingTest::unstorableLineIsAskedAboutBeforeASwitch()
{
    TWindowRig rig;
    LoadAndConvert(rig, Data("cp1250-czech.srt"));
    TypeAtEndOfLine(rig.Probe.Memo2(), 2, QStringLiteral(" ж"));
    const QString typed = rig.Probe.Memo2().View()->toPlainText();
    // Answered No, nothing changes: the drop-down, the panes and the typed line stay.
    rig.Dialogs.Answers = {false};
    QComboBox* encoding = rig.Probe.cmbEncoding();
    encoding->setCurrentIndex(encoding->findData(QStringLiteral("windows-1252")));
    QCOMPARE(rig.Dialogs.Shown.size(), 1);
    QVERIFY(rig.Dialogs.Shown[0].startsWith(Bytes("confirm: Line 3 holds \"ж\" (U+0436), which windows-1250 cannot")));
    QCOMPARE(encoding->currentData().toString(), QStringLiteral("windows-1250"));
    QCOMPARE(rig.Probe.Memo1().CodePage(), std::string("windows-1250"));
    QCOMPARE(rig.Probe.Memo2().CodePage(), std::string("windows-1250"));
    QCOMPARE(rig.Probe.Memo2().View()->toPlainText(), typed);
}

void TextEncodingTest::byteTheCodePageCannotShowSurvivesAnEdit()
{
    // The Czech "ť" (0x9D) has no place in windows-1252: shown so, the user edits its line and saves.
    const std::string fileName = Data("cp1250-czech.srt");
    TTempFolder folder;
    TWindowRig rig;
    LoadAndConvert(rig, fileName);
    QComboBox* encoding = rig.Probe.cmbEncoding();
    encoding->setCurrentIndex(encoding->findData(QStringLiteral("windows-1252")));
    TypeAtEndOfLine(rig.Probe.Memo2(), 2, QStringLiteral("!"));
    const std::string target = folder / "out.srt";
    rig.Save(target);

    // The byte comes back as it was loaded, and nothing is blamed on a character the user never typed.
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    const std::string converted = ConvertedBytes(fileName);
    const std::size_t edited = converted.find("\r\n\xFA");
    std::string expected = converted.substr(0, edited);
    expected += '!';
    expected += converted.substr(edited);
    QCOMPARE(Bytes(ReadFileBytes(target)), Bytes(expected));
    // Back in windows-1250 the edited line shows its "ť" again.
    encoding->setCurrentIndex(encoding->findData(QStringLiteral("windows-1250")));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(rig.Probe.Memo2().View()->document()->findBlockByNumber(2).text(),
             QString::fromUtf8("Příliš žluťoučký kůň!"));
}

QTEST_MAIN(TextEncodingTest)
#include "TextEncodingTest.moc"
