// "3. Save" through the window with real files, and the whole job from loading to saving.
#include <QTest>
#include <QTextCursor>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>

#include "files/Utf16.h"
#include "tests/files/TempFolder.h"
#include "WindowRig.h"

namespace {

// Line ends differ on purpose: this input uses LF and the converted text below uses CRLF, so a
// comparison with the latter also proves the line ends were changed.
const std::string TwoSubtitles = "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n";
const std::string TwoSubtitlesConverted =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n";

/// A window with a SubRip file loaded and converted onto its own range.
void LoadAndConvert(TWindowRig& rig, const TTempFolder& folder)
{
    // The range given to Convert is the start of the first subtitle (1 s) and of the last (3 s),
    // so every time stays as loaded and only the line ends change.
    rig.Load(folder.Write("film.srt", TwoSubtitles));
    rig.Convert("00:00:01,000", "00:00:03,000");
    // A failing QCOMPARE returns from this helper only. The calling test is marked as failed but
    // still runs its remaining lines.
    QCOMPARE(rig.Converted(), Bytes(TwoSubtitlesConverted));
}

/// The names in the folder, sorted.
QStringList FolderNames(const TTempFolder& folder)
{
    QStringList names;
    // Subfolders are listed as well as files, so a comparison with this list also catches a
    // temporary or partial file that a Save left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names << QString::fromStdString(entry.path().filename().string());
    // The order of directory_iterator is unspecified, so without sorting the comparisons with
    // fixed lists would depend on the file system.
    names.sort();
    return names;
}

} // namespace

class SaveCommandTest : public QObject {
    Q_OBJECT
private slots:
    void nameEndsWithTheLoadedExtension_data();
    void nameEndsWithTheLoadedExtension();
    void existingFileIsReplacedOnlyOnYes_data();
    void existingFileIsReplacedOnlyOnYes();
    void cannotCreateReportsTheFullName_data();
    void cannotCreateReportsTheFullName();
    void failedWriteKeepsTheOldFile();
    void paneIsSavedAsItStands();
    void cancelWritesNothing();
    void saveDialogStartsBesideTheLoadedFile_data();
    void saveDialogStartsBesideTheLoadedFile();
    void utf16FileIsSavedAsUtf16_data();
    void utf16FileIsSavedAsUtf16();
    void saveOverTheLoadedFileAsksWhenItChanged_data();
    void saveOverTheLoadedFileAsksWhenItChanged();
    void changeWhileSavingFailsTheSave();
    void saveAsStartsWithoutAName();
    void emptyResultOfAMarkedFileHasNoMark_data();
    void emptyResultOfAMarkedFileHasNoMark();
    void wholeJobEndToEnd_data();
    void wholeJobEndToEnd();
};

void SaveCommandTest::nameEndsWithTheLoadedExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");

    // The loaded file is film.srt, so .srt is added unless the chosen name already ends with it in
    // any letter case. Another extension is kept and extended: film2.sub becomes film2.sub.srt.
    QTest::newRow("noExtension") << "film2"
                                 << "film2.srt";
    QTest::newRow("alreadySrt") << "film2.srt"
                                << "film2.srt";
    QTest::newRow("doubleSrt") << "film2.srt.srt"
                               << "film2.srt.srt";
    QTest::newRow("folderAlsoSrt") << "x.srt/film2.srt"
                                   << "x.srt/film2.srt";
    QTest::newRow("upperCaseSrt") << "film2.SRT"
                                  << "film2.SRT";
    QTest::newRow("mixedCaseSrt") << "film2.sRt"
                                  << "film2.sRt";
    QTest::newRow("subExtension") << "film2.sub"
                                  << "film2.sub.srt";
}

void SaveCommandTest::nameEndsWithTheLoadedExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);

    TTempFolder folder;
    std::filesystem::create_directory(folder / "x.srt");
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    const std::string savedName = folder / saved.toStdString();
    rig.Save(folder / chosen.toStdString());

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(Bytes(ReadFileBytes(savedName)), Bytes(TwoSubtitlesConverted));
    QCOMPARE(rig.Probe.SaveDialog1().FileName(), savedName);
    // The next Save opens with the extended name, and saving it again asks first.
    rig.Save(savedName, {false});
    QCOMPARE(rig.Dialogs.Opened.last(), Bytes(savedName));
    QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: Do you want to overwrite?\n" + Bytes(savedName)});
}

void SaveCommandTest::existingFileIsReplacedOnlyOnYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yesReplacesWholly") << true;
    QTest::newRow("noLeavesItUntouched") << false;
}

void SaveCommandTest::existingFileIsReplacedOnlyOnYes()
{
    QFETCH(bool, yes);

    TTempFolder folder;
    const std::string old = std::string(500, 'o') + "\r\n";
    const std::string target = folder.Write("out.srt", old);
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    rig.Save(target, {yes});

    QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: Do you want to overwrite?\n" + Bytes(target)});
    QCOMPARE(Bytes(ReadFileBytes(target)), Bytes(yes ? TwoSubtitlesConverted : old));
    QCOMPARE(FolderNames(folder), QStringList({"film.srt", "out.srt"}));
}

void SaveCommandTest::cannotCreateReportsTheFullName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("boxes");

    // The specified text, then the system's reason. A folder does not count as an existing file, so nothing is asked
    // before the failure.
    QTest::newRow("subfolderHasTheExtendedName")
        << "sub"
        << "sub.srt" << QStringList{"error: Cannot create file %1.\nIs a directory."};
    QTest::newRow("folderMissing") << "nowhere/film"
                                   << "nowhere/film.srt"
                                   << QStringList{"error: Cannot create file %1.\nNo such file or directory."};
    QTest::newRow("readOnlyFile") << "locked.srt"
                                  << "locked.srt"
                                  << QStringList{"confirm: Do you want to overwrite?\n%1",
                                                 "error: Cannot create file %1.\nPermission denied."};
    // Pins the fault where a pipe without a reader froze the window in Save.
    QTest::newRow("pipeWithoutReader") << "pipe.srt"
                                       << "pipe.srt"
                                       << QStringList{"confirm: Do you want to overwrite?\n%1",
                                                      "error: Cannot create file %1.\nNo such device or address."};
}

void SaveCommandTest::cannotCreateReportsTheFullName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    QFETCH(QStringList, boxes);

    TTempFolder folder;
    std::filesystem::create_directory(folder / "sub.srt");
    const std::string locked = folder.Write("locked.srt", "keep\r\n");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    QCOMPARE(::mkfifo((folder / "pipe.srt").c_str(), 0600), 0);
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    // A Save that waits for something that never comes ends the test here instead of holding it.
    ::alarm(20);
    rig.Save(folder / chosen.toStdString(), {true});
    ::alarm(0);

    const QString targetName = Bytes(folder / target.toStdString());
    for (QString& box : boxes)
        box = box.arg(targetName);
    QCOMPARE(rig.Dialogs.Shown, boxes);
    QCOMPARE(Bytes(ReadFileBytes(locked)), QStringLiteral("keep\r\n"));
    QCOMPARE(FolderNames(folder), QStringList({"film.srt", "locked.srt", "pipe.srt", "sub.srt"}));
    QCOMPARE(rig.Probe.SaveDialog1().FileName(), targetName.toStdString());
    QCOMPARE(rig.Converted(), Bytes(TwoSubtitlesConverted));
}

void SaveCommandTest::failedWriteKeepsTheOldFile()
{
    TTempFolder folder;
    const std::string target = folder.Write("out.sub", "old content\r\n");
    TWindowRig rig;
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big.append("{").append(std::to_string(i)).append("}{").append(std::to_string(i)).append("}line\n");
    rig.Load(folder.Write("big.sub", big));
    rig.Convert("0", "1999");
    QVERIFY(rig.Probe.Memo2().Text().size() > 4096);

    // A child with a small file size limit plays the full disk: the write fails part-way.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        rig.Save(target, {true});
        const bool reported = rig.Dialogs.Shown == QStringList({"confirm: Do you want to overwrite?\n" + Bytes(target),
                                                                "error: Stream write error.\nFile too large."});
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(Bytes(ReadFileBytes(target)), QStringLiteral("old content\r\n"));
    QCOMPARE(FolderNames(folder), QStringList({"big.sub", "out.sub"}));
}

void SaveCommandTest::paneIsSavedAsItStands()
{
    TTempFolder folder;
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    // An edit, with no final line break, is saved as edited.
    QTextCursor cursor(rig.Probe.Memo2().View()->document());
    // The converted text ends with a line break, so the end of the document is an empty line and
    // the "3" starts a line of its own.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("3"));
    // A new block in the editor is expected in the file as CRLF, like the loaded line breaks.
    cursor.insertBlock();
    cursor.insertText(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    rig.Save(folder / "edited");
    QCOMPARE(Bytes(ReadFileBytes(folder / "edited.srt")), Bytes(TwoSubtitlesConverted + "3\r\n\xC3\xA9t\xC3\xA9"));

    // A later Load empties the pane and disables Save, so no empty file is written over a chosen name.
    rig.Load(folder / "film.srt");
    QVERIFY(!rig.Probe.btnSave()->isEnabled());
    // Clicking a disabled button does nothing in Qt. The list of dialog answers is cleared further
    // down, so a name left over from here cannot be handed to a later dialog.
    rig.Save(folder / "empty");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QVERIFY(!std::filesystem::exists(folder / "empty.srt"));
    // An empty result of Convert is still saved as 0 bytes.
    rig.Dialogs.Files.clear();
    // Loads a file of 0 bytes whose .srt extension still decides the name of the saved file.
    rig.Load(folder.Write("blank.srt", ""));
    rig.Convert("00:00:01,000", "00:00:02,000");
    rig.Save(folder / "empty");
    // The earlier attempt created no empty.srt, so this Save has nothing to ask about.
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(std::filesystem::file_size(folder / "empty.srt"), std::uintmax_t(0));
}

void SaveCommandTest::saveDialogStartsBesideTheLoadedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("filter");
    QTest::newRow("subFile") << "a/film.sub" << 2;
    QTest::newRow("srtFile") << "b/film.srt" << 3;
}

void SaveCommandTest::saveDialogStartsBesideTheLoadedFile()
{
    QFETCH(QString, file);
    QFETCH(int, filter);

    TTempFolder folder;
    std::filesystem::create_directory(folder / "a");
    std::filesystem::create_directory(folder / "b");
    std::filesystem::create_directory(folder / "elsewhere");
    const std::string loaded =
        folder.Write(file.toStdString(), file.endsWith(".sub") ? "{1}{2}a\n{3}{4}b\n" : TwoSubtitles);
    const QString loadedFolder = Bytes(std::filesystem::path(loaded).parent_path().string());
    TWindowRig rig;
    rig.Load(loaded);
    rig.Convert(file.endsWith(".sub") ? "1" : "00:00:01,000", file.endsWith(".sub") ? "3" : "00:00:03,000");
    rig.Save(folder / "elsewhere/out");
    // The next Save starts from the name it saved, as before.
    rig.Save(folder / "elsewhere/out");
    // A new Load sends it beside the loaded file again, with that format's filter.
    rig.Load(loaded);
    rig.Convert(file.endsWith(".sub") ? "1" : "00:00:01,000", file.endsWith(".sub") ? "3" : "00:00:03,000");
    rig.Save(folder / "elsewhere/out", {true});

    const QString started = loadedFolder + "|" + QString::number(filter);
    QCOMPARE(rig.Dialogs.Started.mid(1, 2),
             QStringList({started, Bytes(folder / "elsewhere") + "|" + QString::number(filter)}));
    QCOMPARE(rig.Dialogs.Started.mid(4), QStringList({started}));
    QCOMPARE(rig.Dialogs.Opened[1], QString());
    const QString overwrite = "confirm: Do you want to overwrite?\n" + Bytes(folder / "elsewhere/out") +
                              (file.endsWith(".sub") ? ".sub" : ".srt");
    QCOMPARE(rig.Dialogs.Shown, QStringList({overwrite, overwrite}));
}

void SaveCommandTest::cancelWritesNothing()
{
    TTempFolder folder;
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    // An empty optional in the list of answers stands for a dialog that the user cancels.
    rig.Dialogs.Files.push_back(std::nullopt);
    rig.Probe.btnSave()->click();
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(FolderNames(folder), QStringList{"film.srt"});
    // Cancelling leaves the dialog without a name, as it was before it opened.
    QCOMPARE(rig.Probe.SaveDialog1().FileName(), std::string());
}

void SaveCommandTest::utf16FileIsSavedAsUtf16_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QByteArray>("converted");

    QTest::newRow("srtLittleEndianWithMark")
        << "film.srt" << int(TTextEncoding::Utf16Le) << true
        << QByteArray(
               "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC3\x89t\xC3\xA9\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n"
               "\xE6\x97\xA5\xE6\x9C\xAC\r\n")
        << "00:00:02,000"
        << "00:00:06,000"
        << QByteArray(
               "1\r\n00:00:02,000 --> 00:00:04,000\r\n\xC3\x89t\xC3\xA9\r\n\r\n2\r\n00:00:06,000 --> 00:00:08,000\r\n"
               "\xE6\x97\xA5\xE6\x9C\xAC\r\n");
    QTest::newRow("subBigEndianWithoutMark") << "film.sub" << int(TTextEncoding::Utf16Be) << false
                                             << QByteArray("{1}{1}25\r\n{10}{20}Gr\xC3\xBC\xC3\x9F"
                                                           "e\r\n{30}{40}\xF0\x9F\x98\x80\r\n")
                                             << "100"
                                             << "300"
                                             << QByteArray("{1}{1}25\r\n{100}{200}Gr\xC3\xBC\xC3\x9F"
                                                           "e\r\n{300}{400}\xF0\x9F\x98\x80\r\n");
}

void SaveCommandTest::utf16FileIsSavedAsUtf16()
{
    QFETCH(QString, name);
    QFETCH(int, encoding);
    QFETCH(bool, mark);
    QFETCH(QByteArray, file);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QByteArray, converted);

    const auto form = static_cast<TTextEncoding>(encoding);
    // These three bytes are the byte order mark in UTF-8. Encoded together with the text, they
    // become the mark of the chosen UTF-16 form.
    const std::string markBytes = mark ? "\xEF\xBB\xBF" : "";
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write(name.toStdString(), EncodeUtf16(markBytes + file.toStdString(), form)));
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // The panes hold and show the text as UTF-8, without the mark.
    QCOMPARE(rig.Original(), Bytes(file.toStdString()));
    // The editor gives its line breaks as a plain LF, so the CRLF of the expected text is reduced
    // first.
    QCOMPARE(rig.Probe.Memo1().View()->toPlainText(), QString::fromUtf8(file).replace("\r\n", "\n"));

    rig.Convert(first, last);
    // The mark belongs to the file: Save puts it back in front.
    QCOMPARE(rig.Converted(), Bytes(converted.toStdString()));
    // Typed characters outside Latin-1 and outside the Basic Multilingual Plane are saved too.
    QTextCursor cursor(rig.Probe.Memo2().View()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8("\xE2\x82\xAC \xC5\x93 \xF0\x9F\x8E\xAC"));
    rig.Save(folder / "out");

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    // Dropping the four letters of "film" leaves the extension, so the result is out.srt or
    // out.sub. A new row needs a name with four characters before the dot.
    const std::string saved = ReadFileBytes(folder / ("out" + name.mid(4)).toStdString());
    const std::string expected =
        EncodeUtf16(markBytes + converted.toStdString() + "\xE2\x82\xAC \xC5\x93 \xF0\x9F\x8E\xAC", form);
    QCOMPARE(Bytes(saved), Bytes(expected));
    // FF FE is the little-endian mark. This check fits the two rows given; a big-endian row with a
    // mark would start with FE FF and need another comparison.
    QCOMPARE(saved.substr(0, 2) == "\xFF\xFE", mark);
}

void SaveCommandTest::saveOverTheLoadedFileAsksWhenItChanged_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothingChanged") << "nothing"
                                    << "film.srt" << false;
    QTest::newRow("newerFileRenamedInPlace") << "rename"
                                             << "film.srt" << true;
    // A same-size rewrite that puts the modification time back still changes the change time.
    QTest::newRow("sameSizeRewriteWithTheOldTime") << "rewrite"
                                                   << "film.srt" << true;
    QTest::newRow("changedThroughAHardLink") << "rewrite"
                                             << "link.srt" << true;
    QTest::newRow("savedOverByThisWindowBefore") << "saved"
                                                 << "film.srt" << false;
    QTest::newRow("otherFileChanged") << "other"
                                      << "other.srt" << false;
}

void SaveCommandTest::saveOverTheLoadedFileAsksWhenItChanged()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, target);
    QFETCH(bool, changed);

    TTempFolder folder;
    const std::string film = folder.Write("film.srt", TwoSubtitles);
    folder.Write("other.srt", "other\n");
    QCOMPARE(::link(film.c_str(), (folder / "link.srt").c_str()), 0);
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    std::string onDisk = TwoSubtitles;
    if (meanwhile == "rename") {
        onDisk = "a newer version\n";
        folder.Write("new.srt", onDisk);
        std::filesystem::rename(folder / "new.srt", film);
    } else if (meanwhile == "rewrite") {
        struct stat before {};
        QCOMPARE(::stat(film.c_str(), &before), 0);
        onDisk[onDisk.size() - 2] = 'c';
        std::fstream(film, std::ios::in | std::ios::out | std::ios::binary) << onDisk;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, film.c_str(), times, 0), 0);
    } else if (meanwhile == "saved") {
        rig.Save(film, {true});
        onDisk = TwoSubtitlesConverted;
        rig.Dialogs.Shown.clear();
    } else if (meanwhile == "other") {
        folder.Write("other.srt", "changed\n");
    }

    const std::string targetName = folder / target.toStdString();
    const std::string before = ReadFileBytes(targetName);
    rig.Save(targetName, {false});
    const QString asked = changed ? Bytes(target.toStdString()) + " changed on disk since it was loaded. Overwrite?"
                                  : "Do you want to overwrite?\n" + Bytes(targetName);
    QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: " + asked});
    QCOMPARE(Bytes(ReadFileBytes(targetName)), Bytes(before));
    QCOMPARE(Bytes(ReadFileBytes(film)), Bytes(onDisk));
    // Asked again and answered Yes, the newer file is replaced: the user's choice.
    rig.Save(targetName, {true});
    QCOMPARE(Bytes(ReadFileBytes(targetName)), Bytes(TwoSubtitlesConverted));
}

void SaveCommandTest::changeWhileSavingFailsTheSave()
{
    TTempFolder folder;
    const std::string film = folder.Write("film.srt", TwoSubtitles);
    TWindowRig rig;
    LoadAndConvert(rig, folder);
    // Between the question and the write another program puts a newer version in place.
    rig.Dialogs.WhileBusy = [&] {
        if (rig.Dialogs.Progress.last().startsWith("Saving") && ReadFileBytes(film) == TwoSubtitles) {
            folder.Write("new.srt", "newer\n");
            std::filesystem::rename(folder / "new.srt", film);
        }
    };
    rig.Save(film, {true});
    QCOMPARE(rig.Dialogs.Shown, QStringList({"confirm: Do you want to overwrite?\n" + Bytes(film),
                                             "error: film.srt changed on disk since it was loaded."}));
    QCOMPARE(Bytes(ReadFileBytes(film)), QStringLiteral("newer\n"));
    QCOMPARE(FolderNames(folder), QStringList({"film.srt"}));
}

void SaveCommandTest::saveAsStartsWithoutAName()
{
    TTempFolder folder;
    TWindowRig rig;
    TfrmMainProbe& p = rig.Probe;
    LoadAndConvert(rig, folder);
    QVERIFY(p.btnSaveAs()->isEnabled());
    const QString here = Bytes(folder.Path().string()) + "|3";
    // "3. Save" opens with the name it saved last; "Save as..." with none, in that name's folder.
    rig.Save(folder / "first");
    rig.Save(folder / "first.srt", {true});
    QCOMPARE(rig.Dialogs.Opened.last(), Bytes(folder / "first.srt"));
    rig.Dialogs.Files.push_back(folder / "second");
    p.btnSaveAs()->click();
    QCOMPARE(rig.Dialogs.Opened.last(), QString());
    QCOMPARE(rig.Dialogs.Started.last(), here);
    QCOMPARE(Bytes(ReadFileBytes(folder / "second.srt")), Bytes(TwoSubtitlesConverted));
    // It asks as Save does.
    rig.Dialogs.Shown.clear();
    rig.Dialogs.Files.push_back(folder / "first.srt");
    rig.Dialogs.Answers = {false};
    p.btnSaveAs()->click();
    QCOMPARE(rig.Dialogs.Opened.last(), QString());
    QCOMPARE(rig.Dialogs.Shown, QStringList{"confirm: Do you want to overwrite?\n" + Bytes(folder / "first.srt")});
}

void SaveCommandTest::emptyResultOfAMarkedFileHasNoMark_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("typedAway");
    // The mark belongs to a file's text, and an empty result has none: it is saved as 0 bytes.
    QTest::newRow("utf8MarkAlone") << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("utf16MarkAlone") << QByteArray("\xFF\xFE") << false;
    QTest::newRow("everyLineTypedAway") << QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(TwoSubtitles) << true;
}

void SaveCommandTest::emptyResultOfAMarkedFileHasNoMark()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, typedAway);

    TTempFolder folder;
    TWindowRig rig;
    rig.Load(folder.Write("film.srt", file.toStdString()));
    QVERIFY(rig.Probe.Loaded()->Form.Mark);
    rig.Convert("00:00:01,000", "00:00:03,000");
    if (typedAway) {
        QVERIFY(!rig.Converted().isEmpty());
        rig.Probe.Memo2().View()->selectAll();
        rig.Probe.Memo2().View()->textCursor().removeSelectedText();
    }
    QCOMPARE(rig.Converted(), QString());
    rig.Save(folder / "out");
    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(Bytes(ReadFileBytes(folder / "out.srt")), QString());
    QVERIFY(std::filesystem::exists(folder / "out.srt"));
}

// Input and expected are names in the test data folder, while saved is the name that "out" should
// get in the temporary folder from the extension of the input.
void SaveCommandTest::wholeJobEndToEnd_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("saved");

    QTest::newRow("subRip") << "window-latin1-three-subtitles.srt"
                            << "00:00:20,000"
                            << "02:08:00,000"
                            << "window-latin1-three-subtitles-retimed.srt"
                            << "out.srt";
    QTest::newRow("microDvd") << "window-latin1-three-lines.sub"
                              << "1000"
                              << "2000"
                              << "window-latin1-three-lines-retimed.sub"
                              << "out.sub";
    // The batch tool's tests expect the same bytes from these two files.
    QTest::newRow("filmSrt") << "film.srt"
                             << "00:00:20,000"
                             << "02:08:00,000"
                             << "film-expected.srt"
                             << "out.srt";
    QTest::newRow("filmSub") << "film.sub"
                             << "1000"
                             << "2000"
                             << "film-expected.sub"
                             << "out.sub";
}

void SaveCommandTest::wholeJobEndToEnd()
{
    QFETCH(QString, input);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, expected);
    QFETCH(QString, saved);

    const std::string data = KALVERO_TEST_DATA;
    TTempFolder folder;
    TWindowRig rig;
    rig.Load(data + "/" + input.toStdString());
    rig.Convert(first, last);
    rig.Save(folder / "out");

    QCOMPARE(rig.Dialogs.Shown, QStringList());
    QCOMPARE(Bytes(ReadFileBytes(folder / saved.toStdString())),
             Bytes(ReadFileBytes(data + "/" + expected.toStdString())));
}

QTEST_MAIN(SaveCommandTest)
#include "SaveCommandTest.moc"
