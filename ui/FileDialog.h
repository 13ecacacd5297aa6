// The open-file and save-file dialogs: the stored file name and filter entry that every opening starts from.
#pragma once

#include <QStringList>
#include <string>
#include <string_view>

#include "core/Format.h"

class QWidget;

/// Which of the system dialogs this is: Load's, Save's, or the one that opens a film or a subtitle to sync to.
enum class TFileDialogKind { Open, Save, Reference };

/// A file dialog whose filter lists both formats together, then each, then all files (a reference's: films and
/// subtitles, then films, then subtitles, then all files). It adds no extension, checks no existence and asks nothing
/// about replacing a file; confirming stores the chosen full name and filter entry.
class TFileDialog {
public:
    static constexpr std::string_view Filter = "Subtitles|*.sub *.srt|Sub files|*.sub|Srt files|*.srt|All files|*";
    static constexpr std::string_view ReferenceFilter =
        "Films and subtitles|*.mkv *.mp4 *.m4v *.avi *.mov *.webm *.mpg *.mpeg *.ts *.m2ts *.wmv *.flv *.ogv *.wav "
        "*.mka *.mp3 *.flac *.m4a *.aac *.ac3 *.ogg *.opus *.srt *.sub|"
        "Films and sound|*.mkv *.mp4 *.m4v *.avi *.mov *.webm *.mpg *.mpeg *.ts *.m2ts *.wmv *.flv *.ogv *.wav "
        "*.mka *.mp3 *.flac *.m4a *.aac *.ac3 *.ogg *.opus|"
        "Subtitles|*.srt *.sub|All files|*";

    explicit TFileDialog(TFileDialogKind kind) : FKind(kind) {}

    TFileDialogKind Kind() const noexcept { return FKind; }
    /// The stored full file name, as bytes of the file system; empty until the first confirmation.
    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    /// The folder an opening starts in while no file name is stored; empty lets the system choose.
    const std::string& InitialDir() const noexcept { return FInitialDir; }
    void SetInitialDir(std::string folder) { FInitialDir = std::move(folder); }
    /// The folder the next opening starts in: the stored file name's, else InitialDir.
    std::string StartFolder() const;
    /// The stored filter entry, counted from 1; the first entry at the first opening.
    int FilterIndex() const noexcept { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }

    /// Runs the Qt dialog over owner, starting from the stored name and entry; true when the user confirmed.
    bool Execute(QWidget* owner);

private:
    TFileDialogKind FKind;
    std::string FFileName;
    std::string FInitialDir;
    int FFilterIndex = 1;
};

/// "Sub files|*.sub|Srt files|*.srt" -> "Sub files (*.sub)", "Srt files (*.srt)".
QStringList QtNameFilters(std::string_view filter);

/// The filter entry, counted from 1, that lists the files of a format alone: 2 for MicroDVD, 3 for SubRip.
int FilterIndexOf(TFormat format);
