// The main window TfrmMain: its controls, its state, and the three commands behind its buttons.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "core/SubList.h"
#include "files/Loading.h"
#include "textmodel/PaneEncoding.h"
#include "files/TextForm.h"
#include "ui/FileDialog.h"
#include "ui/Pane.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class TBusy;
class TButton;
class TUserDialogs;

/// The one window of Kalvero. It owns all state for the whole run; the dialogs and boxes come from outside.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    /// Creates every control in its initial state and then runs FormCreate.
    explicit TfrmMain(TUserDialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMain() override;

    /// Creates the empty subtitle list.
    void FormCreate();
    /// Lets the window close, hiding it at once, unless a command is at work or the user keeps typed work in the
    /// question (Cancel, or a Save that was cancelled or failed).
    void FormCloseQuery(bool& canClose);
    /// "1. Load (sub or srt)": reads a chosen file into the Original pane and the list.
    void btnLoadClick();
    /// "2. Convert": re-times the list with the two edit boxes into the Converted pane.
    void btnConvertClick();
    /// "3. Save": writes the Converted pane to a chosen file with the loaded file's extension.
    void btnSaveClick();
    /// "Text encoding": shows the panes' lines that are not UTF-8 in the chosen code page; no byte changes. Typed lines
    /// are read again from their bytes; one that cannot be is asked about first.
    void cmbEncodingChange();
    /// The Original pane's context menu for a line, counted from 0: the pane's own entries, then "Use as first
    /// subtitle" and "Use as last subtitle" (for a line of a subtitle) and "Use smallest and largest start". The
    /// caller owns it; the pane's handler shows it at the click.
    QMenu* OriginalMenu(int line);
    /// Takes the start of the record as the first or the last anchor; its box shows that start.
    void UseAsAnchor(bool first, int record);
    /// Back to the smallest and the largest start as the anchors, shown in the boxes.
    void UseSmallestAndLargest();

    /// At the end of the user's session: the question about typed work, as at closing; false when the session
    /// should not end. The window then closes without asking again.
    bool MayEndSession();

    /// Loads the file as if it had been chosen in the open-file dialog, which stores its full name; a failure is
    /// shown in the error box. For a file named on the command line or dropped on the window.
    void LoadFile(const std::string& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TfrmMainProbe;

    /// Runs a click handler; a failure that escapes it is shown in the error box, never passed to the event loop.
    void RunHandler(void (TfrmMain::*handler)());
    /// Load's work once OpenDialog1 holds the chosen name; before is the dialog as it was, which a file that is not
    /// loaded gets back.
    void LoadChosenFile(const TFileDialog& before);
    /// Whether the window may close: no command works, and typed work may go (a failed Save is shown here).
    bool MayClose();
    /// Whether typed work in the Converted pane may go: none, or the user answered Discard, or Save and it saved.
    /// Cancel gives false; a failed Save fails.
    bool MayDropTypedWork();
    /// The Save command; false when the user cancelled it.
    bool SaveConverted();
    /// After a Load: the code page of the Original pane's lines that are not UTF-8, shown in both panes.
    /// A UTF-8 text is not looked at and keeps the code page as it is.
    void FindCodePage();
    /// The "Text encoding" drop-down for the kind of the loaded text: one fixed entry for UTF-8, UTF-16 and ASCII,
    /// else the code pages.
    void ShowTextKind(TTextKind kind);
    /// Shows the code page in the drop-down, quietly.
    void ShowCodePage(const std::string& codePage);
    /// The anchor readout below the drop-down: which line each anchor is and its start; nothing without a file.
    void ShowAnchors();
    /// Places the readouts below the drop-down, each as tall as its text.
    void LayOutPicture();
    /// The format of the loaded file, from the open dialog's name as Convert takes it.
    std::optional<TFormat> LoadedFormat() const;
    /// Takes a drag that carries one file, not a folder: it is loaded once dropped. Any other drag is left alone.
    bool TakeDrag(QDropEvent* event);
    /// Load's reading of the chosen file into the Original pane, the list and the boxes, noting what it learns.
    void ReadChosenFile(const std::string& fileName, TFormat format, TLoadState& loaded, TBusy& busy);
    /// The decimal separator of the system's regional settings, "." when it gives none.
    void ReadDecimalSeparator();
    /// A design-time length, scaled by the running font's line height over 13.
    int Scaled(int pixels) const;
    /// Sets a label's caption; the label's size follows its text.
    void SetCaption(QLabel* label, const QString& caption);
    /// The window's font, set narrower where text is wider than room, so that it is not cut off.
    QFont FittingFont(const QString& text, int room) const;

    TUserDialogs& FDialogs;
    double FScale = 1.0;
    std::string FDecimalSeparator = ".";

    TFileDialog OpenDialog1{TFileDialogKind::Open};
    TFileDialog SaveDialog1{TFileDialogKind::Save};
    QGroupBox* GroupBox1;
    TButton* btnLoad;
    QLabel* Label1;
    QLineEdit* edtFirst;
    QLabel* Label2;
    QLineEdit* edtLast;
    TButton* btnConvert;
    TButton* btnSave;
    QGroupBox* GroupBox2;
    TPane Memo2;
    QLabel* Label4;
    TPane Memo1;
    QLabel* Label3;
    QLabel* lblHelp;
    QLabel* Image1;
    QLabel* lblEncoding;
    QComboBox* cmbEncoding;
    QLabel* lblAnchors;
    QLabel* lblRetime;
    std::string FFileExt;
    // The records the user chose as the first and the last anchor; none: the smallest and the largest start.
    std::optional<int> FFirstAnchor;
    std::optional<int> FLastAnchor;
    // How the last loaded file stores its text: Convert gives its mark back, Save its encoding.
    TTextForm FTextForm;
    std::unique_ptr<TSubList> FSubs;
};

/// The program's main window, set by the program's entry.
extern TfrmMain* frmMain;
