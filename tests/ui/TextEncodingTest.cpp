// The panes of the window with files that are not UTF-8: what they show, the "Text encoding" drop-down, and what
// Save writes for typed characters.
#include <QComboBox>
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
};

void TextEncodingTest::filesAreShownReadably_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("shownLines");
    QTest::addColumn<QString>("codePage");

    QTest::newRow("cp1250Srt") << "cp1250-czech.srt"
                               << QStringList{"Příliš žluťoučký kůň", "úpěl ďábelské ódy.", "Zażółć gęślą jaźń."}
                               << "windows-1250";
    QTest::newRow("cp1251Sub") << "cp1251-russian.sub"
                               << QStringList{"{10}{50}Съешь же ещё этих|мягких французских булок.",
                                              "{60}{90}Да, конечно."}
                               << "windows-1251";
    // Only the line with the stray byte is decoded; the UTF-8 lines around it stay readable.
    QTest::newRow("utf8WithOneStrayByte") << "utf8-stray-byte.srt"
                                          << QStringList{"Žluťoučký kůň", "café", "Съешь ещё."} << "ISO-8859-2";
    // A UTF-8 file is not looked at: the drop-down keeps its choice.
    QTest::newRow("utf8File") << "film.srt" << QStringList{"Hello"} << "windows-1252";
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
                                           << QByteArray("\xF3" "dy.\r\n") << QByteArray("\xF3" "dy. \x9A, \x9E\r\n");
    QTest::newRow("cp1250AsciiLineTakesCp1250") << "cp1250-czech.srt" << 0 << "ř"
                                                << QByteArray("1\r\n") << QByteArray("1\xF8\r\n");
    QTest::newRow("cp1251LineTakesCp1251") << "cp1251-russian.sub" << 1 << " ж"
                                           << QByteArray("\xED\xEE.\r\n") << QByteArray("\xED\xEE. \xE6\r\n");
    QTest::newRow("utf8FileTakesUtf8") << "film.srt" << 6 << " 5 €, ő" << QByteArray("Hello\r\n")
                                       << QByteArray("Hello 5 \xE2\x82\xAC, \xC5\x91\r\n");
    // In a file that is not UTF-8 as a whole, a line that held non-ASCII UTF-8 stays UTF-8.
    QTest::newRow("strayByteFileUtf8LineStaysUtf8") << "utf8-stray-byte.srt" << 2 << " ő"
                                                    << QByteArray("k\xC5\xAF\xC5\x88\r\n")
                                                    << QByteArray("k\xC5\xAF\xC5\x88 \xC5\x91\r\n");
    QTest::newRow("strayByteFileOtherLinesTakeTheCodePage") << "utf8-stray-byte.srt" << 6 << " ś"
                                                            << QByteArray("caf\xE9\r\n")
                                                            << QByteArray("caf\xE9 \xB6\r\n");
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
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
    // The typed text stays for the user to mend.
    QVERIFY(rig.Probe.Memo2().View()->toPlainText().contains(QString::fromUtf8("jaźń. ж")));
}

void TextEncodingTest::encodingDropDownChangesOnlyWhatIsShown()
{
    const std::string fileName = Data("cp1250-czech.srt");
    TTempFolder folder;
    TWindowRig rig;
    LoadAndConvert(rig, fileName);
    TypeAtEndOfLine(rig.Probe.Memo2(), 5, QStringLiteral(" ж"));
    QCOMPARE(rig.Probe.cmbEncoding()->findText(QStringLiteral("windows-1251")) >= 0, true);

    // Shown as windows-1251 the Czech lines change; the typed line stays as typed, and no byte of the file changes.
    rig.Probe.cmbEncoding()->setCurrentText(QStringLiteral("windows-1251"));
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
    rig.Probe.cmbEncoding()->setCurrentText(QStringLiteral("windows-1250"));
    QVERIFY(rig.Probe.Memo1().View()->toPlainText().contains(QString::fromUtf8("Příliš žluťoučký kůň")));
}

QTEST_MAIN(TextEncodingTest)
#include "TextEncodingTest.moc"
