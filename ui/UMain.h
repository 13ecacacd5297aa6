// The main window TfrmMain: its controls, the loaded file it shows, and the three commands behind its buttons.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SubList.h"
#include "files/Loading.h"
#include "media/AutoSync.h"
#include "textmodel/LoadedFile.h"
#include "textmodel/PaneEncoding.h"
#include "textmodel/SyncReadout.h"
#include "ui/FileDialog.h"
#include "ui/Pane.h"
#include "ui/PointTable.h"
#include "ui/UserDialogs.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSettings;
class QSplitter;
class QToolButton;
class TBusy;
class TButton;
class TSyncStripView;
class TUserDialogs;

/// The one window of Kalvero. It shows the loaded file (TLoadedFile) and owns all state for the whole run; the
/// dialogs and boxes come from outside, and so do the settings it remembers between runs.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    /// How many files the recent files list keeps.
    static constexpr int RecentCount = 8;

    /// Creates every control in its initial state and then runs FormCreate. The window remembers its size and place,
    /// the folder of the last file and the recent files in settings; without settings it remembers nothing.
    explicit TfrmMain(TUserDialogs& dialogs, QSettings* settings = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    /// Creates the empty subtitle list.
    void FormCreate();
    /// Lets the window close, hiding it at once, unless a command is at work or the user keeps typed work in the
    /// question (Cancel, or a Save that was cancelled or failed).
    void FormCloseQuery(bool& canClose);
    /// "1. Load (sub or srt)": reads a chosen file into the Original pane and the list.
    void btnLoadClick();
    /// "2. Convert": re-times the list with the two edit boxes into the Converted pane, or by the sync points when the
    /// list of them holds any.
    void btnConvertClick();
    /// "Shift by...": every start and end moves by one typed value, as the one sync point of the list, and Convert
    /// runs.
    void ShiftByClick();
    /// "Change frame rate...": the two sync points of a change from the rate the file was timed for to the video's
    /// fill the list, and Convert runs.
    void ChangeFrameRateClick();
    /// "Sync to video or subtitle...": matches the loaded file's cues to a chosen film's speech or a correctly timed
    /// subtitle's cues, by the batch tool's --sync-to search, and fills the list with the points found for the user to
    /// check before Convert; tells what it found below the panes, beside the strip that shows the cues on the speech.
    /// A MicroDVD reference without a frame-rate header, or a MicroDVD file whose rate nothing tells, is asked about.
    void btnSyncClick();
    /// A click on a line of the sync's readout: a stray left out of the result or put back, or a line shown.
    void SyncReadoutAction(TReadoutAction action, int record);
    /// "3. Save": writes the Converted pane to a chosen file with the loaded file's extension.
    void btnSaveClick();
    /// "Save as...": Save with a dialog that starts from no name, beside the last file saved or loaded.
    void btnSaveAsClick();
    /// "Text encoding": shows the panes' lines that are not UTF-8 in the chosen code page; no byte changes. Typed lines
    /// are read again from their bytes; one that cannot be is asked about first.
    void cmbEncodingChange();
    /// The Original pane's context menu for a line, counted from 0: the pane's own entries, then "Use as first
    /// subtitle" and "Use as last subtitle" (for a line of a subtitle) and "Use smallest and largest start" while the
    /// list of sync points is empty, then "Add sync point here", "Remove sync point" (for a line of a subtitle that
    /// is in the list, or not) and "Clear points". The pane's handler shows it at the click.
    std::unique_ptr<QMenu> OriginalMenu(int line);
    /// Takes the start of the record as the first or the last anchor; its box shows that start.
    void UseAsAnchor(bool first, int record);
    /// "Add sync point here": the record's subtitle joins the list of sync points, its new value its own start, and
    /// its box takes the focus. Added to an empty list, the point comes with each end of the two boxes that the user
    /// chose as an anchor or typed a value for, as points too; the boxes then show the list's first and last new value.
    void AddSyncPoint(int record);
    /// "Remove sync point": the row leaves the list; once the list is empty, the boxes take the smallest and the
    /// largest start again.
    void RemoveSyncPoint(int row);
    /// "Clear points": the list is emptied, as by removing every row.
    void ClearSyncPoints();
    /// The list holds points in place of its rows, sorted by their old values (a finder's points, each with its
    /// note); rateChange names the change of frame rate they are, whose new rate a MicroDVD header then states.
    void ReplaceSyncPoints(TPointList points, std::optional<TRateChange> rateChange = std::nullopt);
    /// Back to the smallest and the largest start as the anchors, shown in the boxes.
    void UseSmallestAndLargest();
    /// "Use the next subtitle as first" ("Use the previous subtitle as last"): the subtitle whose start comes next
    /// after the stray cue's takes that end of the range.
    void SkipStrayCue(bool first);

    /// At the end of the user's session: the question about typed work, as at closing; false when the session
    /// should not end. The window then closes without asking again.
    bool MayEndSession();

    /// Loads the file as if it had been chosen in the open-file dialog, which stores its full name; a failure is
    /// shown in the error box. For a file named on the command line, dropped on the window or chosen as recent.
    void LoadFile(const std::string& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TfrmMainProbe;

    /// Places the controls in layouts; the window opens at the design's size, smaller where the screen is.
    void LayOutControls();
    /// The room the screen leaves for the window's client area.
    QSize ScreenRoom() const;
    /// Makes the window tall enough for the right-hand column with its texts, as far as the screen allows.
    void FitColumn();
    /// Convert's work, the question about typed work asked already when typedWorkAsked.
    void Convert(bool typedWorkAsked);
    /// Fills the list with points and runs Convert: a list of other points is replaced only when the user agrees,
    /// and typed work in the Converted pane is asked about first, so that nothing changes when either is refused.
    void FillPointsAndConvert(TPointList points, std::optional<TRateChange> rateChange);
    /// The list of sync points as the model holds it, shown again row by row; hidden while it is empty.
    void ShowPoints();
    /// The two boxes: while the list holds points, greyed and showing its first and last new value.
    void ShowPointEnds();
    /// The boxes take the smallest and the largest start, as "Use smallest and largest start" gives them.
    void ShowSmallestAndLargest();
    /// Sets a value box's text, the first (0) or the last (1), remembering it as the window's, not the user's.
    void SetBoxText(int end, const QString& text);
    /// The right-hand column as wide as its controls need, the list of sync points among them while it is shown.
    void FitColumnWidth();
    /// Runs a click handler; a failure that escapes it is shown in the error box, never passed to the event loop.
    void RunHandler(void (TfrmMain::*handler)());
    /// The error box for a failure, with the system's reason where the message lacks it.
    void ShowFailure(const std::exception& failure);
    /// Load's work once OpenDialog1 holds the chosen name; before is the dialog as it was, which a file that is not
    /// loaded gets back. A failure to read the file is shown here, with the file and its line.
    void LoadChosenFile(const TFileDialog& before);
    /// Load's reading of the chosen file into the Original pane, the list and the boxes, noting what it learns.
    void ReadChosenFile(const std::string& fileName, TFormat format, TLoadState& loaded, TBusy& busy);
    /// Whether the window may close: no command works, and typed work may go (a failed Save is shown here).
    bool MayClose();
    /// Whether typed work in the Converted pane may go: none, or the user answered Discard, or Save and it saved.
    /// Cancel gives false; a failed Save fails.
    bool MayDropTypedWork();
    /// The Save command, with the dialog starting from no name when afresh; false when the user cancelled it.
    bool SaveConverted(bool afresh = false);
    /// After a Load: the code page of the Original pane's lines that are not UTF-8, shown in both panes.
    /// A UTF-8 text is not looked at and keeps the code page as it is.
    void FindCodePage(const TTextForm& form);
    /// The "Text encoding" drop-down for the kind of the loaded text: one fixed entry for UTF-8, UTF-16 and ASCII,
    /// else the code pages.
    void ShowTextKind(TTextKind kind);
    /// Shows the code page in the drop-down, quietly.
    void ShowCodePage(const std::string& codePage);
    /// What the window shows of the loaded file: the title, the buttons, the anchors with their lines marked in the
    /// Original pane, whether the result is stale, and the stray cues.
    void ShowLoadedFile();
    /// The anchor readout below the drop-down: which subtitle each anchor is and its start; nothing without a file.
    void ShowAnchors();
    /// The bar above the panes that tells of a stray cue at either end of the range, with its one-click way out.
    void ShowStrayCues();
    /// The sync's readout and strip below the panes, while the loaded file has been synced; hidden otherwise.
    void ShowSync();
    /// The strip's track after, and its marks, from the sync points in the list as Convert would read them.
    void ShowStripAfter();
    /// The strip follows the Original pane's caret to its subtitle.
    void FollowCaret();
    /// "film.srt — Kalvero", with "*" while the Converted pane holds typed work.
    void ShowTitle();
    /// Takes a drag that carries one file, not a folder: it is loaded once dropped. Any other drag is left alone.
    bool TakeDrag(QDropEvent* event);
    /// The recent files, the newest first, with fileName put in front.
    void RememberFile(const std::string& fileName);
    /// The recent files drop-down, from FRecent.
    void FillRecentMenu();
    /// Writes the window's size and place and the panes' split to the settings.
    void RememberWindow() const;
    /// The decimal separator of the system's regional settings, "." when it gives none.
    void ReadDecimalSeparator();
    /// A design-time length, scaled by the running font's line height over 13.
    int Scaled(int pixels) const;
    /// The window's font, set narrower where text is wider than room, so that it is not cut off.
    QFont FittingFont(const QString& text, int room) const;

    TUserDialogs& FDialogs;
    QSettings* FSettings;
    double FScale = 1.0;
    std::string FDecimalSeparator = ".";

    TFileDialog OpenDialog1{TFileDialogKind::Open};
    TFileDialog SaveDialog1{TFileDialogKind::Save};
    TFileDialog SyncDialog1{TFileDialogKind::Reference};
    QGroupBox* GroupBox1;
    QScrollArea* scrMenu;
    TButton* btnLoad;
    QToolButton* btnRecent;
    QMenu* mnuRecent;
    QLabel* Label1;
    QLineEdit* edtFirst;
    QLabel* Label2;
    QLineEdit* edtLast;
    QLabel* lblPoints;
    TPointTable lstPoints;
    TButton* btnSync;
    TButton* btnConvert;
    QToolButton* btnModes;
    QMenu* mnuModes;
    TButton* btnSave;
    TButton* btnSaveAs;
    QGroupBox* GroupBox2;
    QFrame* barStray;
    QLabel* lblStray;
    QPushButton* btnStrayFirst;
    QPushButton* btnStrayLast;
    QSplitter* splMain;
    QSplitter* splPanes;
    QWidget* pnlSync;
    QScrollArea* scrSync;
    QLabel* lblSync;
    TSyncStripView* strSync;
    TPane Memo2;
    QLabel* Label4;
    TPane Memo1;
    QLabel* Label3;
    QLabel* lblHelp;
    QLabel* lblEncoding;
    QComboBox* cmbEncoding;
    QLabel* lblAnchors;
    QLabel* lblRetime;
    // The file shown, once a Load has read one to its end; none before and after a Load that failed.
    std::optional<TLoadedFile> FLoaded;
    // The readout of the line the last Convert drew, while its result is in the Converted pane.
    QString FRetimeReadout;
    // What the window itself put in the first and the last box: a box that holds other text the user typed.
    QString FGiven[2];
    // What "Shift by..." and "Change frame rate..." were given last, which they start from the next time.
    std::string FShiftText;
    TRateTexts FRateTexts{"23.976", "25"};
    // The rate the question about a MicroDVD file's rate was given last, which it starts from the next time.
    std::string FFrameRateText = "25";
    /// What the last sync of the loaded file found, while it is the one shown.
    struct TWindowSync {
        std::string Ref;
        TAutoSync Found;
        TRateSource RateSource = TRateSource::Header;
        std::vector<TSyncPoint> Points;
    };
    std::optional<TWindowSync> FSync;
    // The recent files, the newest first, as bytes of the file system.
    std::vector<std::string> FRecent;
    std::unique_ptr<TSubList> FSubs;
};
