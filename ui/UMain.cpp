#include "ui/UMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/AnchorLine.h"
#include "core/Conversion.h"
#include "core/Error.h"
#include "core/FrameRate.h"
#include "files/AtomicSave.h"
#include "files/FileExt.h"
#include "files/FileIdentity.h"
#include "files/FormatHint.h"
#include "files/Loading.h"
#include "files/PieceConversion.h"
#include "process/Workers.h"
#include "sync/SubtitleCues.h"
#include "textmodel/CodePage.h"
#include "textmodel/CodePageDetection.h"
#include "textmodel/LeftOut.h"
#include "textmodel/PaneEncoding.h"
#include "textmodel/RetimeModes.h"
#include "textmodel/SyncPointList.h"
#include "textmodel/SyncStrip.h"
#include "ui/Busy.h"
#include "ui/Button.h"
#include "ui/DisplayText.h"
#include "ui/ErrorText.h"
#include "ui/SyncStripView.h"
#include "ui/UserDialogs.h"

namespace {

/// The program's name in the title bar.
const QString ProgramName = QStringLiteral("Kalvero");

/// What the value boxes show in grey while they are empty: before any Load, and for either format.
const QString AnyValueForm = QStringLiteral("hh:mm:ss,mmm or frame");
const QString TimeForm = QStringLiteral("hh:mm:ss,mmm");
const QString FrameForm = QStringLiteral("frame number");

// The keys of what the window remembers between runs.
const QString GeometryKey = QStringLiteral("window/geometry");
const QString PanesKey = QStringLiteral("window/panes");
const QString FolderKey = QStringLiteral("files/lastFolder");
const QString RecentKey = QStringLiteral("files/recent");

/// The window's font: the application's family at the design's character height of 11 pixels.
QFont DesignFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

/// Exactly the characters an edit box holds, as bytes.
std::string EditText(const QLineEdit* edit)
{
    return edit->text().toUtf8().toStdString();
}

/// A file name of the file system's bytes as the system shows it.
QString ShownName(const std::string& fileName)
{
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

/// The bytes of a file name as the system shows it.
std::string NameBytes(const QString& shown)
{
    return QFile::encodeName(shown).toStdString();
}

/// Whether a file, not a folder, of that name exists.
bool FileExists(const std::string& fileName)
{
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

/// Whether two names lead to the same place once their links are followed, as far as they exist.
bool SamePath(const std::string& a, const std::string& b)
{
    std::error_code error;
    const std::filesystem::path one = std::filesystem::weakly_canonical(a, error);
    if (error)
        return a == b;
    const std::filesystem::path other = std::filesystem::weakly_canonical(b, error);
    return error ? a == b : one == other;
}

/// Runs steps with the pane hidden, then beforeShow, and shows the pane again on every way out, telling step how
/// far showing it has got.
template <class TSteps, class TBeforeShow>
void WithPaneHidden(TPane& pane, const TPaneStep& step, TSteps&& steps, TBeforeShow&& beforeShow)
{
    pane.Hide();
    try {
        steps();
    } catch (...) {
        beforeShow();
        pane.Show(step);
        throw;
    }
    beforeShow();
    pane.Show(step);
}

// File names stay the file system's bytes, whatever their character set: they never pass through a QString.

/// The file name part of a full name: "/subs/notes.txt" -> "notes.txt".
std::string NameOf(const std::string& fileName)
{
    return std::filesystem::path(fileName).filename().string();
}

/// The folder part of a file name, made full: "/subs/film.srt" -> "/subs".
std::string FolderOf(const std::string& fileName)
{
    std::error_code error;
    return std::filesystem::absolute(fileName, error).parent_path().string();
}

/// A file name made full and clean: "./sub/../film.srt" -> "/folder/film.srt".
std::string FullName(const std::string& fileName)
{
    std::error_code error;
    return std::filesystem::absolute(fileName, error).lexically_normal().string();
}

/// A label that wraps its text at word boundaries to the width its layout gives it.
QLabel* WrappingLabel(QWidget* parent, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// The question before points found or worked out replace those in the list.
std::string ReplaceQuestion(std::size_t points)
{
    return points == 1 ? std::string("Replace the sync point in the list?")
                       : "Replace the " + std::to_string(points) + " sync points in the list?";
}

/// A button beside another that drops its menu down; the arrow alone says that a list drops down.
void ArrowMenu(QToolButton* button, QMenu* menu, const QString& tip, const QString& name)
{
    button->setArrowType(Qt::DownArrow);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setToolTip(tip);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

TfrmMain::TfrmMain(TUserDialogs& dialogs, QSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Window),
      FDialogs(dialogs),
      FSettings(settings),
      GroupBox1(new QGroupBox(QStringLiteral("Menu"), this)),
      scrMenu(new QScrollArea(GroupBox1)),
      btnLoad(new TButton(QStringLiteral("1. Load (sub or srt)"), this)),
      btnRecent(new QToolButton(this)),
      mnuRecent(new QMenu(btnRecent)),
      Label1(WrappingLabel(this, QStringLiteral("First subtitle frame/time"))),
      edtFirst(new QLineEdit(this)),
      Label2(WrappingLabel(this, QStringLiteral("Last subtitle frame/time"))),
      edtLast(new QLineEdit(this)),
      lblPoints(WrappingLabel(this, QStringLiteral("Sync points: type each new value"))),
      lstPoints(this),
      btnSync(new TButton(QStringLiteral("Sync to video or subtitle…"), this)),
      btnConvert(new TButton(QStringLiteral("2. Convert"), this)),
      btnModes(new QToolButton(this)),
      mnuModes(new QMenu(btnModes)),
      btnSave(new TButton(QStringLiteral("3. Save"), this)),
      btnSaveAs(new TButton(QStringLiteral("Save as…"), this)),
      GroupBox2(new QGroupBox(this)),
      barStray(new QFrame(GroupBox2)),
      lblStray(WrappingLabel(barStray)),
      btnStrayFirst(new QPushButton(QStringLiteral("Use the next subtitle as first"), barStray)),
      btnStrayLast(new QPushButton(QStringLiteral("Use the previous subtitle as last"), barStray)),
      splMain(new QSplitter(Qt::Vertical, GroupBox2)),
      splPanes(new QSplitter(Qt::Horizontal, GroupBox2)),
      pnlSync(new QWidget(GroupBox2)),
      scrSync(new QScrollArea(pnlSync)),
      lblSync(new QLabel(scrSync)),
      strSync(new TSyncStripView(pnlSync)),
      Memo2(this, false),
      Label4(new QLabel(QStringLiteral("Converted"), this)),
      Memo1(this, true),
      Label3(new QLabel(QStringLiteral("Original"), this)),
      lblHelp(WrappingLabel(this, QStringLiteral("Kalvero re-times MicroDVD and SubRip subtitles to the first and "
                                                 "last values you type."))),
      lblEncoding(new QLabel(QStringLiteral("Text encoding"), this)),
      cmbEncoding(new QComboBox(this)),
      lblAnchors(WrappingLabel(this)),
      lblRetime(WrappingLabel(this))
{
    const QFont font = DesignFont();
    setFont(font);
    FScale = QFontMetrics(font).height() / 13.0;
    // The controls go by their names, for tools that drive the window as a user would.
    const std::pair<QObject*, const char*> names[] = {{GroupBox1, "GroupBox1"},
                                                      {btnLoad, "btnLoad"},
                                                      {btnRecent, "btnRecent"},
                                                      {Label1, "Label1"},
                                                      {edtFirst, "edtFirst"},
                                                      {Label2, "Label2"},
                                                      {edtLast, "edtLast"},
                                                      {lblPoints, "lblPoints"},
                                                      {lstPoints.View(), "lstPoints"},
                                                      {btnSync, "btnSync"},
                                                      {btnConvert, "btnConvert"},
                                                      {btnModes, "btnModes"},
                                                      {btnSave, "btnSave"},
                                                      {btnSaveAs, "btnSaveAs"},
                                                      {GroupBox2, "GroupBox2"},
                                                      {barStray, "barStray"},
                                                      {lblStray, "lblStray"},
                                                      {btnStrayFirst, "btnStrayFirst"},
                                                      {btnStrayLast, "btnStrayLast"},
                                                      {Memo2.View(), "Memo2"},
                                                      {Label4, "Label4"},
                                                      {Memo1.View(), "Memo1"},
                                                      {Label3, "Label3"},
                                                      {lblHelp, "lblHelp"},
                                                      {lblEncoding, "lblEncoding"},
                                                      {cmbEncoding, "cmbEncoding"},
                                                      {lblAnchors, "lblAnchors"},
                                                      {lblRetime, "lblRetime"},
                                                      {pnlSync, "pnlSync"},
                                                      {scrSync, "scrSync"},
                                                      {lblSync, "lblSync"},
                                                      {strSync, "strSync"}};
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
    ShowTitle();
    // The list of sync points shows once it holds one.
    lblPoints->hide();
    lstPoints.View()->hide();
    LayOutControls();

    btnConvert->setEnabled(false);
    btnSync->setEnabled(false);
    btnSync->setToolTip(QStringLiteral("Find the sync points by the film's sound or by a correctly timed subtitle "
                                       "(Ctrl+T)"));
    btnSave->setEnabled(false);
    btnSaveAs->setEnabled(false);
    // Nothing is loaded yet: the boxes show the form of a value in grey.
    for (QLineEdit* edit : {edtFirst, edtLast})
        edit->setPlaceholderText(AnyValueForm);
    lblHelp->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    barStray->hide();

    // Nothing is loaded yet, so there is no encoding to tell.
    cmbEncoding->setEnabled(false);
    cmbEncoding->setFocusPolicy(Qt::StrongFocus);
    // The list shows its entries whole, in the window's font.
    cmbEncoding->view()->setFont(font);
    cmbEncoding->view()->setTextElideMode(Qt::ElideNone);
    cmbEncoding->setAccessibleName(QStringLiteral("Text encoding"));
    lblEncoding->setBuddy(cmbEncoding);

    // The recent files drop down beside Load, and the two other modes beside Convert.
    ArrowMenu(btnRecent, mnuRecent, QStringLiteral("Recent files"), QStringLiteral("Recent files"));
    ArrowMenu(btnModes, mnuModes, QStringLiteral("Shift by… or Change frame rate…"),
              QStringLiteral("Other ways to convert"));
    btnModes->setEnabled(false);
    connect(mnuModes->addAction(QStringLiteral("Shift by…")), &QAction::triggered, this,
            [this] { RunHandler(&TfrmMain::ShiftByClick); });
    connect(mnuModes->addAction(QStringLiteral("Change frame rate…")), &QAction::triggered, this,
            [this] { RunHandler(&TfrmMain::ChangeFrameRateClick); });

    setTabOrder(btnLoad, btnRecent);
    setTabOrder(btnRecent, edtFirst);
    setTabOrder(edtFirst, edtLast);
    setTabOrder(edtLast, lstPoints.View());
    setTabOrder(lstPoints.View(), btnSync);
    setTabOrder(btnSync, btnConvert);
    setTabOrder(btnConvert, btnModes);
    setTabOrder(btnModes, btnSave);
    setTabOrder(btnSave, btnSaveAs);
    setTabOrder(btnSaveAs, btnStrayFirst);
    setTabOrder(btnStrayFirst, btnStrayLast);
    setTabOrder(btnStrayLast, Memo2.View());
    setTabOrder(Memo2.View(), Memo1.View());
    setTabOrder(Memo1.View(), cmbEncoding);
    btnLoad->setFocus();

    connect(btnLoad, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnLoadClick); });
    connect(btnConvert, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnConvertClick); });
    connect(btnSync, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnSyncClick); });
    // The sync's readout: a stray left out of the result or put back, a line shown, by a click on its link.
    connect(lblSync, &QLabel::linkActivated, this, [this](const QString& link) {
        if (TBusy::Working())
            return;
        const qsizetype colon = link.indexOf(':');
        const QString kind = link.left(colon);
        const TReadoutAction action = kind == QStringLiteral("drop")   ? TReadoutAction::Drop
                                      : kind == QStringLiteral("keep") ? TReadoutAction::Keep
                                      : kind == QStringLiteral("show") ? TReadoutAction::Show
                                                                       : TReadoutAction::None;
        SyncReadoutAction(action, link.mid(colon + 1).toInt());
    });
    // The strip follows the caret in the Original pane, and a click on a cue puts the caret on its line.
    connect(Memo1.View(), &QPlainTextEdit::cursorPositionChanged, this, [this] { FollowCaret(); });
    strSync->OnCueClicked([this](int record) {
        if (TBusy::Working())
            return;
        Memo1.SelectLine(record);
        FollowCaret();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnSaveClick); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnSaveAsClick); });
    connect(cmbEncoding, &QComboBox::currentIndexChanged, this, [this] { RunHandler(&TfrmMain::cmbEncodingChange); });
    connect(btnStrayFirst, &QPushButton::clicked, this, [this] {
        if (!TBusy::Working())
            SkipStrayCue(true);
    });
    connect(btnStrayLast, &QPushButton::clicked, this, [this] {
        if (!TBusy::Working())
            SkipStrayCue(false);
    });
    // Undo and redo in the Converted pane across a change of encoding bring that encoding back.
    Memo2.OnCodePageFollowed([this](const std::string& page) {
        ShowCodePage(page);
        Memo1.SetCodePage(page);
    });
    // The title's "*" follows typed work in the Converted pane.
    connect(Memo2.View()->document(), &QTextDocument::modificationChanged, this,
            [this] { setWindowModified(Memo2.HasTypedWork()); });
    // The Original pane's context menu offers its lines' subtitles as anchors.
    Memo1.View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1.View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu = OriginalMenu(Memo1.View()->cursorForPosition(at).blockNumber());
        // A point added is typed in at once: its box takes back the focus that the closing menu gives the pane, once
        // the menu is gone.
        if (const QAction* chosen = menu->exec(Memo1.View()->viewport()->mapToGlobal(at));
            chosen && chosen->text() == QStringLiteral("Add sync point here"))
            QTimer::singleShot(0, this, [this] { lstPoints.EditAgain(); });
    });
    // The list of sync points: what the user types is the model's at once, Enter in the last row moves on to Convert,
    // and its own menu and Delete remove rows.
    lstPoints.OnEdited([this](int row, const QString& text) {
        if (!FLoaded || row < 0 || row >= static_cast<int>(FLoaded->Choice.Points.size()))
            return;
        FLoaded->Choice.Points[static_cast<std::size_t>(row)].New = text.toUtf8().toStdString();
        // A value typed over makes the points no longer a change of frame rate.
        FLoaded->Choice.RateChange.reset();
        ShowLoadedFile();
    });
    lstPoints.OnEnterAtEnd([this] { btnConvert->setFocus(Qt::TabFocusReason); });
    lstPoints.View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstPoints.View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = lstPoints.RowAt(at);
        QMenu menu;
        QAction* remove = menu.addAction(QStringLiteral("Remove sync point"));
        remove->setEnabled(row >= 0);
        connect(remove, &QAction::triggered, this, [this, row] {
            if (!TBusy::Working())
                RemoveSyncPoint(row);
        });
        connect(menu.addAction(QStringLiteral("Clear points")), &QAction::triggered, this, [this] {
            if (!TBusy::Working())
                ClearSyncPoints();
        });
        menu.exec(lstPoints.View()->viewport()->mapToGlobal(at));
    });
    auto* removeKey = new QShortcut(QKeySequence(QKeySequence::Delete), lstPoints.View());
    removeKey->setContext(Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, [this] {
        if (!TBusy::Working())
            RemoveSyncPoint(lstPoints.ActiveRow());
    });
    // Enter in a value box converts, as the button would; Ctrl+S saves only while Save is enabled.
    connect(edtFirst, &QLineEdit::returnPressed, btnConvert, &QPushButton::click);
    connect(edtLast, &QLineEdit::returnPressed, btnConvert, &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this), &QShortcut::activated, btnLoad,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated, btnSave,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this), &QShortcut::activated, btnSaveAs,
            &QPushButton::click);
    // Ctrl+T for timing: no editing key of the panes or boxes (Ctrl+Y is redo).
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this), &QShortcut::activated, btnSync,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this), &QShortcut::activated, this, &QWidget::close);
#if QT_CONFIG(sessionmanager)
    // Logging out asks about typed work as closing does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!Memo2.HasTypedWork() || !manager.allowsInteraction())
            return;
        const bool mayEnd = MayEndSession();
        manager.release();
        if (!mayEnd)
            manager.cancel();
    });
#endif

    // A file dropped anywhere on the window is loaded; the controls that take dropped text let such a drag pass.
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // What the last run left: the size and place, the folder of the last file, the recent files.
    if (FSettings) {
        if (const QByteArray geometry = FSettings->value(GeometryKey).toByteArray(); !geometry.isEmpty())
            restoreGeometry(geometry);
        if (const QByteArray panes = FSettings->value(PanesKey).toByteArray(); !panes.isEmpty())
            splPanes->restoreState(panes);
        // File names are kept as the bytes they are, whatever their character set.
        OpenDialog1.SetInitialDir(FSettings->value(FolderKey).toByteArray().toStdString());
        for (const QVariant& file : FSettings->value(RecentKey).toList())
            if (static_cast<int>(FRecent.size()) < RecentCount && !file.toByteArray().isEmpty())
                FRecent.push_back(file.toByteArray().toStdString());
    }
    FillRecentMenu();

    ReadDecimalSeparator();
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::LayOutControls()
{
    const auto column = [](QWidget* parent, int spacing) {
        auto* layout = new QVBoxLayout(parent);
        layout->setSpacing(spacing);
        return layout;
    };

    // The right-hand column keeps its width; it scrolls only on a screen too small for it.
    auto* menu = new QWidget;
    QVBoxLayout* items = column(menu, Scaled(3));
    items->setContentsMargins(Scaled(20), Scaled(8), Scaled(20), Scaled(8));
    auto* loadRow = new QHBoxLayout;
    loadRow->setSpacing(Scaled(2));
    loadRow->addWidget(btnLoad, 1);
    loadRow->addWidget(btnRecent);
    items->addLayout(loadRow);
    items->addSpacing(Scaled(6));
    for (QWidget* control : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(edtFirst)})
        items->addWidget(control);
    items->addSpacing(Scaled(4));
    for (QWidget* control : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(edtLast)})
        items->addWidget(control);
    items->addSpacing(Scaled(6));
    items->addWidget(lblPoints);
    items->addWidget(lstPoints.View());
    items->addSpacing(Scaled(8));
    items->addWidget(btnSync);
    items->addSpacing(Scaled(4));
    auto* convertRow = new QHBoxLayout;
    convertRow->setSpacing(Scaled(2));
    convertRow->addWidget(btnConvert, 1);
    convertRow->addWidget(btnModes);
    items->addLayout(convertRow);
    items->addSpacing(Scaled(4));
    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(Scaled(4));
    saveRow->addWidget(btnSave, 1);
    saveRow->addWidget(btnSaveAs, 1);
    items->addLayout(saveRow);
    items->addSpacing(Scaled(8));
    items->addWidget(lblHelp);
    items->addSpacing(Scaled(8));
    items->addWidget(lblEncoding);
    items->addWidget(cmbEncoding);
    items->addSpacing(Scaled(6));
    items->addWidget(lblAnchors);
    items->addSpacing(Scaled(6));
    items->addWidget(lblRetime);
    items->addStretch(1);
    for (QWidget* control :
         {static_cast<QWidget*>(btnLoad), static_cast<QWidget*>(btnRecent), static_cast<QWidget*>(edtFirst),
          static_cast<QWidget*>(edtLast), static_cast<QWidget*>(btnSync), static_cast<QWidget*>(btnConvert),
          static_cast<QWidget*>(btnModes), static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btnSaveAs),
          static_cast<QWidget*>(cmbEncoding)})
        control->setMinimumHeight(Scaled(control == edtFirst || control == edtLast || control == cmbEncoding ? 21
                                                                                                             : 25));
    scrMenu->setWidget(menu);
    scrMenu->setWidgetResizable(true);
    scrMenu->viewport()->setAutoFillBackground(false);
    menu->setAutoFillBackground(false);
    scrMenu->setFrameShape(QFrame::NoFrame);
    scrMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrMenu->setFocusPolicy(Qt::NoFocus);
    QVBoxLayout* groupBox1 = column(GroupBox1, 0);
    groupBox1->setContentsMargins(0, 0, 0, 0);
    groupBox1->addWidget(scrMenu);
    FitColumnWidth();

    // The panes share the rest and take every bit of extra room; the user can move the split between them.
    const auto paneColumn = [&](QLabel* caption, TPane& pane) {
        auto* holder = new QWidget;
        QVBoxLayout* layout = column(holder, Scaled(2));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(caption);
        layout->addWidget(pane.View(), 1);
        pane.View()->setMinimumWidth(Scaled(120));
        pane.View()->setMinimumHeight(Scaled(80));
        return holder;
    };
    splMain->addWidget(splPanes);
    splPanes->addWidget(paneColumn(Label3, Memo1));
    splPanes->addWidget(paneColumn(Label4, Memo2));
    splPanes->setChildrenCollapsible(false);
    splPanes->setSizes({1, 1});
    // Below the panes, once a sync has been found: its readout, and the strip of the speech and the cues.
    auto* sync = new QVBoxLayout(pnlSync);
    sync->setContentsMargins(0, Scaled(2), 0, 0);
    sync->setSpacing(Scaled(2));
    lblSync->setWordWrap(true);
    lblSync->setTextFormat(Qt::RichText);
    lblSync->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                     Qt::LinksAccessibleByKeyboard);
    // A readout of many lines (a stray for each sound cue of a file for the hard of hearing) scrolls; the strip keeps
    // its height.
    scrSync->setWidget(lblSync);
    scrSync->setWidgetResizable(true);
    scrSync->setFrameShape(QFrame::NoFrame);
    scrSync->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrSync->setFocusPolicy(Qt::NoFocus);
    sync->addWidget(scrSync, 1);
    sync->addWidget(strSync);
    splMain->addWidget(pnlSync);
    pnlSync->hide();
    splMain->setStretchFactor(0, 1);
    splMain->setStretchFactor(1, 0);
    // The panes' row shares the height with the sync below it.
    splMain->setChildrenCollapsible(false);

    // The bar that tells of a stray cue, above the panes.
    barStray->setFrameShape(QFrame::StyledPanel);
    barStray->setAutoFillBackground(true);
    QPalette bar = barStray->palette();
    bar.setColor(QPalette::Window, bar.color(QPalette::ToolTipBase));
    bar.setColor(QPalette::WindowText, bar.color(QPalette::ToolTipText));
    barStray->setPalette(bar);
    auto* strayRow = new QHBoxLayout(barStray);
    strayRow->setContentsMargins(Scaled(6), Scaled(4), Scaled(6), Scaled(4));
    strayRow->addWidget(lblStray, 1);
    strayRow->addWidget(btnStrayFirst);
    strayRow->addWidget(btnStrayLast);

    QVBoxLayout* groupBox2 = column(GroupBox2, Scaled(4));
    groupBox2->setContentsMargins(Scaled(2), Scaled(6), Scaled(2), Scaled(2));
    groupBox2->addWidget(barStray);
    groupBox2->addWidget(splMain, 1);

    auto* window = new QHBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(GroupBox2, 1);
    window->addWidget(GroupBox1);

    // The design's client area, where the screen holds it; the window manager places the window.
    FitColumn();
    resize(QSize(Scaled(657), Scaled(446)).boundedTo(ScreenRoom()).expandedTo(minimumSizeHint()));
}

QSize TfrmMain::ScreenRoom() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // What the screen leaves for the client area once the window manager's frame is drawn around it.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return screen->availableGeometry().size() - QSize(titleBar / 2, 2 * titleBar);
}

void TfrmMain::FitColumnWidth()
{
    // As wide as at design, wider where the controls need it (the list of sync points while it is shown), with room
    // for a scroll bar.
    const int frames = style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // While the list shows, the column's sides are narrower so that it takes less from the panes.
    const bool list = !lstPoints.View()->isHidden();
    const int side = list ? Scaled(8) : Scaled(20);
    scrMenu->widget()->layout()->setContentsMargins(side, Scaled(8), side, Scaled(8));
    int width = std::max(Scaled(190), scrMenu->widget()->minimumSizeHint().width() + frames);
    if (list)
        width = std::max(width, lstPoints.NeededWidth(lstPoints.RowCount()) + 2 * side + frames);
    const int before = GroupBox1->minimumWidth();
    if (width == before)
        return;
    GroupBox1->setFixedWidth(width);
    // The panes keep their room: a shown window grows with the column as far as the screen allows, and gives the
    // room back once the column narrows again.
    if (isVisible() && !isMaximized() && !isFullScreen() && before > 0)
        resize(std::max(minimumSizeHint().width(), std::min(this->width() + width - before, ScreenRoom().width())),
               height());
}

void TfrmMain::FitColumn()
{
    // The column shows whole, its wrapped texts at the width it has; only on a screen too small for it does it
    // scroll rather than let the window outgrow the screen.
    QWidget* menu = scrMenu->widget();
    const int width = GroupBox1->width() - 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) -
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int whole = menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->minimumSizeHint().height();
    const int titleRoom = GroupBox1->sizeHint().height() - scrMenu->sizeHint().height();
    const int height = std::min(whole, ScreenRoom().height() - std::max(titleRoom, Scaled(24)));
    if (height != scrMenu->minimumHeight())
        scrMenu->setMinimumHeight(height);
}

int TfrmMain::Scaled(int pixels) const
{
    return qRound(pixels * FScale);
}

QFont TfrmMain::FittingFont(const QString& text, int room) const
{
    QFont font = this->font();
    for (int stretch = 95; stretch >= 50 && QFontMetrics(font).horizontalAdvance(text) > room; stretch -= 5)
        font.setStretch(stretch);
    return font;
}

void TfrmMain::ReadDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    FDecimalSeparator = point.isEmpty() ? std::string(".") : point.toUtf8().toStdString();
}

void TfrmMain::FormCreate()
{
    FSubs = std::make_unique<TSubList>();
}

void TfrmMain::FormCloseQuery(bool& canClose)
{
    canClose = MayClose();
    if (canClose)
        hide();
}

bool TfrmMain::MayEndSession()
{
    if (!MayClose())
        return false;
    // Asked once: the close that ends the session does not ask again.
    Memo2.MarkSaved();
    return true;
}

bool TfrmMain::MayClose()
{
    // A close asked for while a command works (Alt+F4, the close box) is refused, not kept for later.
    if (TBusy::Working())
        return false;
    try {
        return MayDropTypedWork();
    } catch (const std::exception& failure) {
        ShowFailure(failure);
        return false;
    }
}

bool TfrmMain::MayDropTypedWork()
{
    if (!Memo2.HasTypedWork())
        return true;
    const bool canSave = FLoaded && FLoaded->ResultChoice;
    switch (FDialogs.AskToSave("The Converted pane holds typed changes that are not saved. Save them?", canSave)) {
    case TSaveAnswer::Save:
        return SaveConverted();
    case TSaveAnswer::Discard:
        return true;
    case TSaveAnswer::Cancel:
        break;
    }
    return false;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        RememberWindow();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QWidget::changeEvent(event);
}

void TfrmMain::RememberWindow() const
{
    if (!FSettings)
        return;
    FSettings->setValue(GeometryKey, saveGeometry());
    FSettings->setValue(PanesKey, splPanes->saveState());
}

void TfrmMain::RunHandler(void (TfrmMain::*handler)())
{
    // One command at a time: nothing that comes while one works starts another.
    if (TBusy::Working())
        return;
    try {
        (this->*handler)();
    } catch (const std::exception& failure) {
        ShowFailure(failure);
    }
}

void TfrmMain::ShowFailure(const std::exception& failure)
{
    const auto* error = dynamic_cast<const TError*>(&failure);
    FDialogs.ShowError(error ? ErrorBoxText(*error) : ErrorBoxText(failure.what()));
}

void TfrmMain::btnLoadClick()
{
    const TFileDialog before = OpenDialog1;
    if (!FDialogs.Execute(OpenDialog1))
        return;
    LoadChosenFile(before);
}

void TfrmMain::LoadFile(const std::string& fileName)
{
    if (TBusy::Working())
        return;
    const TFileDialog before = OpenDialog1;
    // The dialog stores a full, clean name.
    OpenDialog1.SetFileName(FullName(fileName));
    try {
        LoadChosenFile(before);
    } catch (const std::exception& failure) {
        ShowFailure(failure);
    }
}

void TfrmMain::LoadChosenFile(const TFileDialog& before)
{
    const std::string fileName = OpenDialog1.FileName();
    const std::optional<TFormat> format = FormatOfExt(ExtractFileExt(fileName));
    // A file that is not loaded leaves everything as it was, the dialog's choice included.
    if (!format) {
        OpenDialog1 = before;
        throw TError("'" + NameOf(fileName) + "' is neither a .sub nor a .srt file");
    }
    if (!MayDropTypedWork()) {
        OpenDialog1 = before;
        return;
    }
    TBusy busy(*this, FDialogs);
    // Convert and Save wait for a Load that succeeds, and Save for the Convert after it.
    FLoaded.reset();
    FSync.reset();
    FRetimeReadout.clear();
    Memo1.Clear();
    Memo2.Clear();
    FSubs->ClearSubs();
    ShowPoints();
    ShowLoadedFile();
    // The next Save dialog opens beside the loaded file, listing files of its format.
    SaveDialog1.SetFileName({});
    SaveDialog1.SetInitialDir(FolderOf(fileName));
    SaveDialog1.SetFilterIndex(FilterIndexOf(*format));
    TLoadState loaded;
    const TPaneStep showing = [&](std::int64_t done, std::int64_t total) {
        busy.Step("Showing " + NameOf(fileName), done, total);
    };
    try {
        WithPaneHidden(
            Memo1, showing, [&] { ReadChosenFile(fileName, *format, loaded, busy); },
            // What a failed Load leaves in the pane is shown readably too.
            [&] { FindCodePage(loaded.Form); });
    } catch (const TError& failure) {
        // The Original pane, shown again by now, points at the line that stopped the load (only a TError stops it at
        // a line), and a file of another kind says what it looks like. The box names the file and the line.
        if (loaded.RejectedLine)
            Memo1.SelectLine(*loaded.RejectedLine);
        const TError shown = WithFormatHint(failure, *format, loaded.Head, THintFor::Window);
        FDialogs.ShowError(ErrorBoxText(shown.what(), LoadFailureAddition(failure, fileName)));
        return;
    }
    // The file as Load opened it: Save over it asks when it is no longer so.
    FLoaded = TLoadedFile{fileName, *format, loaded.Form, loaded.File, {}, {}};
    RememberFile(fileName);
    ShowPoints();
    ShowLoadedFile();
    ShowSync();
}

void TfrmMain::ReadChosenFile(const std::string& fileName, TFormat format, TLoadState& loaded, TBusy& busy)
{
    // The file is read aside, so that the window paints meanwhile; the controls are set here, after it.
    Memo1.Fill([&](TPaneText& original) {
        busy.Aside("Reading " + NameOf(fileName), 0, [&](std::atomic<std::int64_t>&) {
            original.Make([&](std::string& text) { LoadSubtitles(fileName, format, text, *FSubs, loaded); });
        });
    });
    const bool subRip = format == TFormat::SubRip;
    Label1->setText(subRip ? QStringLiteral("First subtitle time hh:mm:ss,msec")
                           : QStringLiteral("First subtitle frame nr."));
    Label2->setText(subRip ? QStringLiteral("Last subtitle time hh:mm:ss,msec")
                           : QStringLiteral("Last subtitle frame nr."));
    for (QLineEdit* edit : {edtFirst, edtLast})
        edit->setPlaceholderText(subRip ? TimeForm : FrameForm);
    // The boxes offer the smallest start, and the largest (SubRip) or the start of the last subtitle (MicroDVD). A
    // MicroDVD file without a subtitle fails as an empty one does; a SubRip file without a timing line leaves them
    // as they were.
    const TRangeFound found = FindReferenceRange(*FSubs, format);
    std::int32_t last = found.Range.Max;
    if (!subRip) {
        int lastSub = FSubs->Count() - 1;
        while (lastSub >= 0 && FSubs->IsKept(lastSub))
            --lastSub;
        if (lastSub < 0)
            throw TError("List index out of bounds (0)");
        last = FSubs->Items(lastSub).Start;
    }
    if (found.Count > 0) {
        SetBoxText(0, QString::fromStdString(ValueText(format, found.Range.Min)));
        SetBoxText(1, QString::fromStdString(ValueText(format, last)));
    }
}

void TfrmMain::RememberFile(const std::string& fileName)
{
    std::erase(FRecent, fileName);
    FRecent.insert(FRecent.begin(), fileName);
    if (static_cast<int>(FRecent.size()) > RecentCount)
        FRecent.resize(RecentCount);
    FillRecentMenu();
    if (!FSettings)
        return;
    QVariantList recent;
    for (const std::string& file : FRecent)
        recent << QByteArray::fromStdString(file);
    FSettings->setValue(RecentKey, recent);
    FSettings->setValue(FolderKey, QByteArray::fromStdString(FolderOf(fileName)));
}

void TfrmMain::FillRecentMenu()
{
    mnuRecent->clear();
    int number = 0;
    for (const std::string& file : FRecent) {
        const QString shown = ShownName(file);
        // "&1 film.srt", with the folder after it, so that two files of one name can be told apart.
        QAction* entry = mnuRecent->addAction(QStringLiteral("&%1 %2   %3")
                                                  .arg(++number)
                                                  .arg(QFileInfo(shown).fileName(), QFileInfo(shown).absolutePath()));
        entry->setToolTip(shown);
        connect(entry, &QAction::triggered, this, [this, file] { LoadFile(file); });
    }
    if (FRecent.empty()) {
        mnuRecent->addAction(QStringLiteral("No recent files"))->setEnabled(false);
        return;
    }
    mnuRecent->addSeparator();
    connect(mnuRecent->addAction(QStringLiteral("Clear recent files")), &QAction::triggered, this, [this] {
        FRecent.clear();
        FillRecentMenu();
        if (FSettings)
            FSettings->remove(RecentKey);
    });
}

void TfrmMain::FindCodePage(const TTextForm& form)
{
    const TTextKind kind = TextKindOf(form, Memo1.Text());
    ShowTextKind(kind);
    if (kind != TTextKind::CodePage)
        return;
    const std::string page = DetectCodePage(Memo1.Text());
    ShowCodePage(page);
    // The panes follow here, once; their views are shown afterwards.
    Memo1.SetCodePage(page);
    Memo2.SetCodePage(page);
}

void TfrmMain::ShowTextKind(TTextKind kind)
{
    const QSignalBlocker quiet(cmbEncoding);
    cmbEncoding->clear();
    // A text that offers no code page shows one fixed entry; the panes keep theirs, which shows nothing here.
    if (kind != TTextKind::CodePage) {
        cmbEncoding->addItem(QString::fromStdString(FixedEncodingEntry(kind)),
                             QString::fromStdString(Memo1.CodePage()));
        cmbEncoding->setEnabled(false);
    } else {
        for (const std::string& page : CodePages())
            cmbEncoding->addItem(QString::fromStdString(CodePageEntry(page)), QString::fromStdString(page));
        cmbEncoding->setEnabled(true);
    }
    // The list is as wide as its widest entry.
    int widest = 0;
    for (int i = 0; i < cmbEncoding->count(); ++i)
        widest = std::max(widest, QFontMetrics(font()).horizontalAdvance(cmbEncoding->itemText(i)));
    cmbEncoding->view()->setMinimumWidth(widest + Scaled(24));
    ShowCodePage(Memo1.CodePage());
}

void TfrmMain::ShowCodePage(const std::string& codePage)
{
    const QSignalBlocker quiet(cmbEncoding);
    const int index = cmbEncoding->findData(QString::fromStdString(codePage));
    if (index >= 0)
        cmbEncoding->setCurrentIndex(index);
    // An entry wider than the box is set a little narrower rather than cut off.
    QStyleOptionComboBox option;
    option.initFrom(cmbEncoding);
    option.editable = false;
    option.frame = true;
    const int room = cmbEncoding->style()
                         ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, cmbEncoding)
                         .width() -
                     Scaled(4);
    cmbEncoding->setFont(FittingFont(cmbEncoding->currentText(), room));
    cmbEncoding->view()->setFont(font());
    cmbEncoding->setToolTip(cmbEncoding->currentText());
}

void TfrmMain::cmbEncodingChange()
{
    const std::string page = cmbEncoding->currentData().toString().toStdString();
    std::optional<TBusy> busy;
    const TPaneStep showing = [&](std::int64_t done, std::int64_t total) {
        if (!busy)
            busy.emplace(*this, FDialogs);
        busy->Step("Showing the text in " + page, done, total);
    };
    // Typed lines are read again from their bytes; where one cannot be, the user decides first.
    const bool changed = Memo2.SetCodePage(
        page,
        [&](const TError& unstorable) {
            return FDialogs.Confirm(std::string(unstorable.what()) + ", so it cannot be read again in " + page +
                                    ". Change the text encoding and keep such lines as typed?");
        },
        showing);
    if (!changed) {
        ShowCodePage(Memo2.CodePage());
        return;
    }
    Memo1.SetCodePage(page, {}, showing);
    ShowCodePage(page);
}

bool TfrmMain::TakeDrag(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile())
        return false;
    const QString path = data->urls().constFirst().toLocalFile();
    if (QFileInfo(path).isDir())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop) {
        // Loaded once the drop is over, so that no box opens while the other program waits for the drop to end.
        const std::string fileName = NameBytes(path);
        QTimer::singleShot(0, this, [this, fileName] { LoadFile(fileName); });
    }
    return true;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TakeDrag(event))
        QWidget::dragEnterEvent(event);
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    if (!TakeDrag(event))
        QWidget::dropEvent(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
        TakeDrag(static_cast<QDropEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<QMenu> TfrmMain::OriginalMenu(int line)
{
    std::unique_ptr<QMenu> menu(Memo1.View()->createStandardContextMenu());
    menu->addSeparator();
    // Only a loaded file has subtitles to choose from. While the list holds sync points they alone re-time the file,
    // so the anchors wait until it is empty again.
    const int record = FLoaded ? SubtitleOfLine(*FSubs, FLoaded->Format, line) : -1;
    const bool byPoints = FLoaded && FLoaded->Choice.ByPoints();
    const int row = FLoaded && record >= 0 ? RowOfRecord(FLoaded->Choice.Points, record) : -1;
    const auto entry = [&](const char* caption, bool enabled, auto command) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [command] {
            if (!TBusy::Working())
                command();
        });
    };
    entry("Use as first subtitle", record >= 0 && !byPoints, [this, record] { UseAsAnchor(true, record); });
    entry("Use as last subtitle", record >= 0 && !byPoints, [this, record] { UseAsAnchor(false, record); });
    entry("Use smallest and largest start", FLoaded && !byPoints, [this] { UseSmallestAndLargest(); });
    menu->addSeparator();
    entry("Add sync point here", record >= 0 && row < 0, [this, record] { AddSyncPoint(record); });
    entry("Remove sync point", row >= 0, [this, row] { RemoveSyncPoint(row); });
    entry("Clear points", byPoints, [this] { ClearSyncPoints(); });
    return menu;
}

void TfrmMain::UseAsAnchor(bool first, int record)
{
    if (!FLoaded || FLoaded->Choice.ByPoints() || record < 0 || record >= FSubs->Count())
        return;
    (first ? FLoaded->Choice.Anchors.First : FLoaded->Choice.Anchors.Last) = record;
    SetBoxText(first ? 0 : 1, QString::fromStdString(ValueText(FLoaded->Format, FSubs->Items(record).Start)));
    ShowLoadedFile();
}

void TfrmMain::UseSmallestAndLargest()
{
    if (!FLoaded || FLoaded->Choice.ByPoints())
        return;
    FLoaded->Choice.Anchors = {};
    ShowSmallestAndLargest();
    ShowLoadedFile();
}

void TfrmMain::ShowSmallestAndLargest()
{
    const TRangeFound found = FindReferenceRange(*FSubs, FLoaded->Format);
    if (found.Count > 0) {
        SetBoxText(0, QString::fromStdString(ValueText(FLoaded->Format, found.Range.Min)));
        SetBoxText(1, QString::fromStdString(ValueText(FLoaded->Format, found.Range.Max)));
    }
}

void TfrmMain::SetBoxText(int end, const QString& text)
{
    FGiven[end] = text;
    (end == 0 ? edtFirst : edtLast)->setText(text);
}

void TfrmMain::AddSyncPoint(int record)
{
    // Only a subtitle's start is a point the list can name.
    if (!FLoaded || record < 0 || record >= FSubs->Count() ||
        !IsRetimed(FSubs->Items(record), FSubs->IsKept(record), FLoaded->Format))
        return;
    const TFormat format = FLoaded->Format;
    TRetimeChoice& choice = FLoaded->Choice;
    if (!choice.ByPoints()) {
        // The anchors are the list's two-point case: what the user said in the two boxes, an anchor chosen or a value
        // typed, stays said as a point. An end left as the window gave it says nothing and does not come along.
        std::vector<TBoxEnd> ends;
        const TRangeFound found = FindReferenceRange(*FSubs, format);
        if (found.Count > 0) {
            for (const int end : {0, 1}) {
                const std::optional<int>& anchor = end == 0 ? choice.Anchors.First : choice.Anchors.Last;
                QLineEdit* box = end == 0 ? edtFirst : edtLast;
                if (anchor || box->text() != FGiven[end])
                    ends.push_back({anchor.value_or(static_cast<int>(end == 0 ? found.MinIndex : found.MaxIndex)),
                                    EditText(box)});
            }
        }
        choice.Points = PointsOfEnds(*FSubs, format, ends);
        choice.Anchors = {};
    }
    int row = RowOfRecord(choice.Points, record);
    if (row < 0)
        row = static_cast<int>(InsertPoint(choice.Points, PointOfRecord(*FSubs, format, record)));
    choice.RateChange.reset();
    ShowPoints();
    ShowLoadedFile();
    lstPoints.EditNew(row);
}

void TfrmMain::RemoveSyncPoint(int row)
{
    if (!FLoaded || row < 0 || row >= static_cast<int>(FLoaded->Choice.Points.size()))
        return;
    TRetimeChoice& choice = FLoaded->Choice;
    choice.Points.erase(choice.Points.begin() + row);
    choice.RateChange.reset();
    if (!choice.ByPoints())
        ShowSmallestAndLargest();
    ShowPoints();
    ShowLoadedFile();
}

void TfrmMain::ClearSyncPoints()
{
    if (!FLoaded || !FLoaded->Choice.ByPoints())
        return;
    FLoaded->Choice.Points.clear();
    FLoaded->Choice.RateChange.reset();
    ShowSmallestAndLargest();
    ShowPoints();
    ShowLoadedFile();
}

void TfrmMain::ReplaceSyncPoints(TPointList points, std::optional<TRateChange> rateChange)
{
    if (!FLoaded)
        return;
    std::stable_sort(points.begin(), points.end(),
                     [](const TPointEntry& a, const TPointEntry& b) { return a.Old < b.Old; });
    TRetimeChoice& choice = FLoaded->Choice;
    const bool wasByPoints = choice.ByPoints();
    choice.Points = std::move(points);
    // Points take the anchors' place; no points leave the anchors as they are.
    if (choice.ByPoints())
        choice.Anchors = {};
    choice.RateChange = choice.ByPoints() ? rateChange : std::nullopt;
    if (wasByPoints && !choice.ByPoints())
        ShowSmallestAndLargest();
    ShowPoints();
    ShowLoadedFile();
}

void TfrmMain::ShowPoints()
{
    std::vector<TPointTable::TRow> rows;
    if (FLoaded) {
        const TPointList& points = FLoaded->Choice.Points;
        const std::vector<int> numbers = SubtitleNumbers(*FSubs, FLoaded->Format, points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const TPointEntry& point = points[i];
            rows.push_back({numbers[i] > 0 ? QStringLiteral("#%1").arg(numbers[i]) : QString(),
                            point.Record ? QString::number(*point.Record + 1) : QString(),
                            QString::fromStdString(ValueText(FLoaded->Format, point.Old)), QString::fromUtf8(point.New),
                            QString::fromUtf8(point.Note)});
        }
    }
    lstPoints.Show(rows);
    // Values of either format show whole.
    lstPoints.FitColumns(FLoaded && FLoaded->Format == TFormat::MicroDvd ? QStringLiteral("99999999")
                                                                         : QStringLiteral("00:00:00,000"));
    const bool shown = !rows.empty();
    lblPoints->setVisible(shown);
    lstPoints.View()->setVisible(shown);
    lstPoints.View()->setFixedHeight(lstPoints.ShownHeight(static_cast<int>(rows.size())));
    // Tab goes from the list into its boxes, row by row, and on to Convert.
    // A file dropped on a box is loaded, as on any other control.
    QWidget* before = lstPoints.View();
    for (int row = 0; row < lstPoints.RowCount(); ++row) {
        lstPoints.NewBox(row)->installEventFilter(this);
        setTabOrder(before, lstPoints.NewBox(row));
        before = lstPoints.NewBox(row);
    }
    setTabOrder(before, btnSync);
    setTabOrder(btnSync, btnConvert);
    FitColumnWidth();
}

void TfrmMain::ShowPointEnds()
{
    const bool byPoints = FLoaded && FLoaded->Choice.ByPoints();
    for (const int end : {0, 1}) {
        QLineEdit* box = end == 0 ? edtFirst : edtLast;
        box->setEnabled(!byPoints);
        if (byPoints) {
            const TPointList& points = FLoaded->Choice.Points;
            box->setText(QString::fromUtf8((end == 0 ? points.front() : points.back()).New));
        }
    }
}

void TfrmMain::SkipStrayCue(bool first)
{
    if (!FLoaded || FLoaded->Choice.ByPoints())
        return;
    const TRangeFound found = FindReferenceRange(*FSubs, FLoaded->Format);
    const TStrayCues stray = FindStrayCues(found, FSubs->Count());
    const std::int64_t cue = first ? stray.Smallest : stray.Largest;
    if (cue < 0)
        return;
    const int next = first ? NextByStart(*FSubs, FLoaded->Format, static_cast<int>(cue))
                           : PreviousByStart(*FSubs, FLoaded->Format, static_cast<int>(cue));
    if (next >= 0)
        UseAsAnchor(first, next);
}

void TfrmMain::ShowLoadedFile()
{
    btnConvert->setEnabled(FLoaded.has_value());
    btnModes->setEnabled(FLoaded.has_value());
    btnSync->setEnabled(FLoaded.has_value());
    const bool result = FLoaded && FLoaded->ResultChoice;
    btnSave->setEnabled(result);
    btnSaveAs->setEnabled(result);
    ShowTitle();
    ShowPointEnds();
    ShowAnchors();
    ShowStrayCues();
    ShowStripAfter();
    // The readouts may have grown by a line.
    FitColumn();
}

void TfrmMain::ShowTitle()
{
    setWindowTitle(FLoaded ? ShownName(FLoaded->Name()) + QStringLiteral("[*] — ") + ProgramName
                           : ProgramName + QStringLiteral("[*]"));
    setWindowModified(Memo2.HasTypedWork());
}

void TfrmMain::ShowAnchors()
{
    QString text;
    std::vector<int> marked;
    // The range is looked for only where the anchors need it, not at each key typed in the list.
    const bool byPoints = FLoaded && FLoaded->Choice.ByPoints();
    const TRangeFound found = FLoaded && !byPoints ? FindReferenceRange(*FSubs, FLoaded->Format) : TRangeFound{};
    if (byPoints) {
        // The points' subtitles stand out as the anchors' do.
        const TPointList& points = FLoaded->Choice.Points;
        for (const TPointEntry& point : points)
            if (point.Record)
                marked.push_back(*point.Record);
        text = points.size() == 1 ? QStringLiteral("Re-timed by the sync point above: a shift")
                                  : QStringLiteral("Re-timed by the %1 sync points above").arg(points.size());
        if (const std::optional<TRateChange>& rates = FLoaded->Choice.RateChange)
            text += QStringLiteral(": a change from %1 to %2 fps")
                        .arg(QString::fromStdString(FrameRateText(rates->From)),
                             QString::fromStdString(FrameRateText(rates->To)));
    } else if (found.Count > 0) {
        const auto anchorLine = [&](const char* which, const std::optional<int>& chosen,
                                    std::int64_t smallestOrLargest) {
            const int record = chosen.value_or(static_cast<int>(smallestOrLargest));
            marked.push_back(record);
            return QString::fromStdString(AnchorLineText(which, *FSubs, FLoaded->Format, record, chosen.has_value()));
        };
        // One after the other: the lines are marked in this order.
        text = anchorLine("First", FLoaded->Choice.Anchors.First, found.MinIndex);
        text += '\n' + anchorLine("Last", FLoaded->Choice.Anchors.Last, found.MaxIndex);
    }
    lblAnchors->setText(text);
    // The anchors' lines stand out in the Original pane.
    Memo1.MarkLines(std::move(marked));
    // The readout of the last Convert holds only for the anchors or points it was made with.
    QString readout = FRetimeReadout;
    if (FLoaded && FLoaded->ResultIsStale()) {
        TRetimeChoice made = *FLoaded->ResultChoice;
        made.Dropped = FLoaded->Choice.Dropped;
        readout = made == FLoaded->Choice ? QStringLiteral("The subtitles left out changed: Convert again")
                  : FLoaded->Choice.ByPoints() || FLoaded->ResultChoice->ByPoints()
                      ? QStringLiteral("The sync points changed: Convert again")
                      : QStringLiteral("The anchors changed: Convert again");
    }
    lblRetime->setText(readout);
}

void TfrmMain::ShowStrayCues()
{
    QStringList said;
    bool skipFirst = false;
    bool skipLast = false;
    // Sync points name both ends of what they re-time themselves.
    if (FLoaded && !FLoaded->Choice.ByPoints()) {
        const TFormat format = FLoaded->Format;
        const TRangeFound found = FindReferenceRange(*FSubs, format);
        const TStrayCues stray = FindStrayCues(found, FSubs->Count());
        // An end the user chose is no stray cue.
        const auto say = [&](std::int64_t cue, const char* end, const char* half) {
            const int record = static_cast<int>(cue);
            said << QString::fromStdString("Subtitle " + SubtitleText(*FSubs, format, record) + " has the " + end +
                                           " start, " + ValueText(format, FSubs->Items(record).Start) +
                                           ", but lies in the " + half +
                                           " half of the file: it may be a stray cue such as an advertisement.");
        };
        if (stray.Smallest >= 0 && !FLoaded->Choice.Anchors.First) {
            say(stray.Smallest, "smallest", "second");
            skipFirst = NextByStart(*FSubs, format, static_cast<int>(stray.Smallest)) >= 0;
        }
        if (stray.Largest >= 0 && !FLoaded->Choice.Anchors.Last) {
            say(stray.Largest, "largest", "first");
            skipLast = PreviousByStart(*FSubs, format, static_cast<int>(stray.Largest)) >= 0;
        }
    }
    lblStray->setText(said.join('\n'));
    btnStrayFirst->setVisible(skipFirst);
    btnStrayLast->setVisible(skipLast);
    barStray->setVisible(!said.isEmpty());
}

void TfrmMain::btnConvertClick()
{
    Convert(false);
}

void TfrmMain::Convert(bool typedWorkAsked)
{
    if (!FLoaded)
        return;
    const TFormat format = FLoaded->Format;
    const TRetimeChoice chosen = FLoaded->Choice;
    TRetimeValues values;
    if (chosen.ByPoints()) {
        // A new value that cannot be read, or a second point of one old value, is named in the box, and then its
        // row's box takes the focus with its text selected.
        try {
            values.Points = ReadSyncPoints(chosen.Points, format);
        } catch (const TError& rejected) {
            FDialogs.ShowMessage(Capitalized(ShortenQuoted(rejected.what())));
            if (rejected.Line())
                lstPoints.EditNew(static_cast<int>(*rejected.Line()) - 1);
            return;
        }
    } else {
        // A value that cannot be read is named in the box, and then its box takes the focus with its text selected.
        for (auto [edit, value] : {std::pair{edtFirst, &values.First}, std::pair{edtLast, &values.Last}}) {
            try {
                *value = ValueFromText(format, EditText(edit));
            } catch (const TError& rejected) {
                FDialogs.ShowMessage(ShortenQuoted(rejected.what()));
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
                return;
            }
        }
        const TAnchorChoice& anchors = chosen.Anchors;
        values.Anchors = {anchors.First ? std::optional(FSubs->Items(*anchors.First).Start) : std::nullopt,
                          anchors.Last ? std::optional(FSubs->Items(*anchors.Last).Start) : std::nullopt};
    }
    if (!typedWorkAsked && !MayDropTypedWork())
        return;
    // Subtitles left out of the result are converted from a list without their lines.
    std::optional<TSubList> without;
    if (!chosen.Dropped.empty())
        without.emplace(ListWithout(*FSubs, format, chosen.Dropped));
    const TSubList& list = without ? *without : *FSubs;
    TResultWarnings warnings(format);
    const TRangeFound found = FindReferenceRange(list, format);
    // The pane is emptied first: a Convert that fails leaves no result to save.
    FLoaded->ResultChoice.reset();
    FRetimeReadout.clear();
    try {
        TBusy busy(*this, FDialogs);
        Memo2.Clear();
        const std::int64_t records = list.Count();
        const TPaneStep showing = [&](std::int64_t done, std::int64_t total) {
            busy.Step("Showing the result", done, total);
        };
        WithPaneHidden(
            Memo2, showing,
            [&] {
                Memo2.Fill([&](TPaneText& converted) {
                    busy.Aside("Converting", records, [&](std::atomic<std::int64_t>& done) {
                        // The one conversion over pieces of both programs, on every processor, into the pane's text.
                        // A subtitle the user chose as an anchor is not warned about as a stray smallest or largest
                        // start.
                        converted.Make([&](std::string& text) {
                            TTextSink pane(text, [&done](std::int64_t lines) {
                                done.fetch_add(lines, std::memory_order_relaxed);
                            });
                            TConversionSetup setup;
                            setup.Format = format;
                            setup.DecimalSeparator = FDecimalSeparator;
                            // Points of a change of frame rate write its new rate into a MicroDVD header that names
                            // the old one, as the batch tool's --fps does.
                            setup.FrameRates = chosen.RateChange;
                            TWorkers workers(WorkerLimit(UsableCpuCount()));
                            warnings = ConvertList(list, setup, values, workers, pane).Warnings;
                        });
                    });
                });
            },
            [] {});
    } catch (...) {
        ShowLoadedFile();
        throw;
    }
    FLoaded->ResultChoice = chosen;
    // The line that the anchors and the two values draw, or each pair of points, and the change of frame rate each
    // stands for. Pairs are named by their points' subtitles, or by the old value of a point that is none.
    if (found.Count > 0 || chosen.ByPoints()) {
        const std::vector<TPairLine> pairs = TSyncRetimer(values, found.Range).Lines(format);
        const std::vector<int> numbers = SubtitleNumbers(*FSubs, format, chosen.Points);
        const auto pointName = [&](TSyncPoint point) {
            for (std::size_t row = 0; row < chosen.Points.size(); ++row)
                if (chosen.Points[row].Old == point.Old && numbers[row] > 0) {
                    std::string name = "#";
                    return name += std::to_string(numbers[row]);
                }
            return ValueText(format, point.Old);
        };
        std::string readout;
        for (const TPairLine& pair : pairs) {
            if (!readout.empty())
                readout += '\n';
            if (pairs.size() > 1)
                readout += pointName(pair.From) + "–" + pointName(pair.To) + ": ";
            readout += RetimeLineText(pair.Line, format);
            if (pair.FrameRates)
                readout += "\n" + *pair.FrameRates;
        }
        FRetimeReadout = QString::fromStdString(readout);
    }
    ShowLoadedFile();
    // The result stays in the pane; the box tells what in it cannot be right or cannot be loaded again.
    if (!warnings.Empty()) {
        std::string text;
        for (const std::string& warning : warnings.Texts()) {
            if (!text.empty())
                text += '\n';
            text += Capitalized(warning) + '.';
        }
        FDialogs.ShowWarning(text);
    }
}

void TfrmMain::ShiftByClick()
{
    if (!FLoaded)
        return;
    const TFormat format = FLoaded->Format;
    const std::optional<std::string> typed = FDialogs.AskShift(
        format == TFormat::SubRip ? "+hh:mm:ss,mmm or -hh:mm:ss,mmm" : "+frames or -frames", FShiftText);
    if (!typed)
        return;
    FShiftText = *typed;
    // A shift that cannot be read is named in the box as a typed value is, and nothing changes.
    TPointEntry point;
    try {
        point = ShiftPoint(*FSubs, format, ReadShift(format, *typed));
    } catch (const TError& rejected) {
        FDialogs.ShowMessage(Capitalized(ShortenQuoted(rejected.what())));
        return;
    }
    point.Note = "Shift by " + *typed;
    FillPointsAndConvert({point}, std::nullopt);
}

void TfrmMain::ChangeFrameRateClick()
{
    if (!FLoaded)
        return;
    const std::optional<TRateTexts> rates = FDialogs.AskFrameRates(FRateTexts);
    if (!rates)
        return;
    FRateTexts = *rates;
    // Rates that cannot be read, or whose points no box can hold, are named as a typed value is, and nothing changes.
    TRateChange change;
    TPointList points;
    try {
        change = ReadRateChange(rates->From, rates->To);
        points = RatePoints(*FSubs, FLoaded->Format, change, RateChangeSentence(rates->From, rates->To));
    } catch (const TError& rejected) {
        FDialogs.ShowMessage(ShortenQuoted(rejected.what()));
        return;
    }
    FillPointsAndConvert(std::move(points), change);
}

void TfrmMain::FillPointsAndConvert(TPointList points, std::optional<TRateChange> rateChange)
{
    const TPointList& now = FLoaded->Choice.Points;
    if (!now.empty() && now != points && !FDialogs.Confirm(ReplaceQuestion(now.size())))
        return;
    if (!MayDropTypedWork())
        return;
    ReplaceSyncPoints(std::move(points), rateChange);
    Convert(true);
}

void TfrmMain::btnSyncClick()
{
    if (!FLoaded)
        return;
    // The dialog opens beside the loaded file until a reference has been chosen.
    if (SyncDialog1.FileName().empty())
        SyncDialog1.SetInitialDir(FolderOf(FLoaded->FileName));
    if (!FDialogs.Execute(SyncDialog1))
        return;
    const std::string ref = SyncDialog1.FileName();
    const std::string refName = NameOf(ref);
    // Points in the list give way only when the user agrees, before the search, so that nothing changes otherwise.
    if (const TPointList& now = FLoaded->Choice.Points; !now.empty() && !FDialogs.Confirm(ReplaceQuestion(now.size())))
        return;
    const TFormat format = FLoaded->Format;
    const std::string input = FLoaded->FileName;
    // The cues of the file as the window shows it; the search is the batch tool's, with its options' defaults.
    const TSubtitleCues cues = CuesOfList(*FSubs, format);
    if (cues.Cues.empty())
        throw TError(NoSubtitleToSync(input));
    TAutoSyncOptions options;
    // A rate asked for, read as a typed one: none when the user cancels or types what is no rate.
    const auto askRate = [&](const std::string& file) -> std::optional<double> {
        const std::optional<std::string> typed = FDialogs.AskFrameRate(
            Capitalized("the frame rate of " + file + " is not known: it has no frame-rate header") +
                ". At what rate do its frames run?",
            FFrameRateText);
        if (!typed)
            return std::nullopt;
        FFrameRateText = *typed;
        try {
            const TRateFraction rate = ReadTypedRate(*typed);
            return double(rate.Num) / double(rate.Den);
        } catch (const TError& rejected) {
            FDialogs.ShowMessage(ShortenQuoted(rejected.what()));
            return std::nullopt;
        }
    };
    // The reference's failures are told as the batch tool tells them; a line that does not read as Load names one.
    const auto readingRef = [&](const std::function<void()>& work) {
        try {
            work();
        } catch (const TError& failure) {
            const TError shown = ReferenceFailure(failure, ref);
            if (!shown.Line())
                throw shown;
            FDialogs.ShowError(ErrorBoxText(shown.what(), LoadFailureAddition(shown, ref)));
            return false;
        }
        return true;
    };
    // A MicroDVD reference states its rate in its frame-rate header, or the user does.
    if (FormatOfExt(ExtractFileExt(ref)) == TFormat::MicroDvd) {
        std::optional<double> header;
        const bool read = readingRef([&] {
            TBusy busy(*this, FDialogs);
            busy.Aside("Reading " + refName, 0, [&](std::atomic<std::int64_t>&) {
                header = ReadSubtitleCues(ref, TFormat::MicroDvd).HeaderRate;
            });
        });
        if (!read)
            return;
        if (!header) {
            options.RefFps = askRate(refName);
            if (!options.RefFps)
                return;
        }
    }
    TSyncReference reference;
    const bool read = readingRef([&] {
        TBusy busy(*this, FDialogs);
        busy.AsideInStages("Reading " + refName, [&](const TBusy::TStageReport& report) {
            TAutoSyncOptions reading = options;
            reading.Match.Progress = report;
            reference = ReadSyncReference(ref, reading);
        });
    });
    if (!read)
        return;
    // A MicroDVD file is placed in time at its header's rate, else at the reference's, else at the one the user gives.
    TRateSource source = TRateSource::Header;
    if (format == TFormat::MicroDvd && !cues.HeaderRate) {
        source = TRateSource::Reference;
        if (!reference.FrameRate) {
            options.InputFps = askRate(FLoaded->Name());
            if (!options.InputFps)
                return;
            source = TRateSource::Given;
        }
    }
    TAutoSync found;
    std::vector<TSyncPoint> points;
    {
        TBusy busy(*this, FDialogs);
        busy.AsideInStages("Matching", [&](const TBusy::TStageReport& report) {
            TAutoSyncOptions matching = options;
            matching.Match.Progress = report;
            found = AutoSync(input, cues, reference, matching);
            points = ReliablePoints(found, input, ref);
        });
    }
    // The list holds the points for the user to check; the strip shows them against the reference.
    const std::string shownRef = ShownName(refName).toUtf8().toStdString();
    const std::vector<std::string> notes = SyncPointNotes(found, shownRef);
    TPointList rows;
    for (std::size_t j = 0; j < points.size(); ++j)
        rows.push_back(PointOfValue(*FSubs, format, points[j], j < notes.size() ? notes[j] : std::string()));
    TSyncStrip& strip = strSync->Strip();
    strip.SetReference(std::move(reference.Track.Weights));
    strip.SetCues(TStripTrack::Before, StripCues(*FSubs, format, found.InputFps));
    strip.View(0, StripStartSpanMs);
    strSync->SetReferenceCaption(reference.IsFilm ? QStringLiteral("Speech") : QStringLiteral("Reference"));
    FSync = TWindowSync{ref, std::move(found), source, points};
    FLoaded->Choice.Dropped.clear();
    ReplaceSyncPoints(std::move(rows));
    ShowSync();
    lstPoints.EditNew(0);
}

void TfrmMain::SyncReadoutAction(TReadoutAction action, int record)
{
    if (!FLoaded || !FSync || record < 0 || record >= FSubs->Count() ||
        !IsRetimed(FSubs->Items(record), FSubs->IsKept(record), FLoaded->Format))
        return;
    std::vector<int>& dropped = FLoaded->Choice.Dropped;
    switch (action) {
    case TReadoutAction::Drop:
        if (std::find(dropped.begin(), dropped.end(), record) == dropped.end())
            dropped.push_back(record);
        break;
    case TReadoutAction::Keep:
        std::erase(dropped, record);
        break;
    case TReadoutAction::Show:
        Memo1.SelectLine(record);
        Memo1.View()->setFocus(Qt::OtherFocusReason);
        return;
    case TReadoutAction::None:
        return;
    }
    ShowLoadedFile();
    ShowSync();
}

void TfrmMain::ShowSync()
{
    const bool shown = FSync && FLoaded;
    if (!shown) {
        pnlSync->hide();
        lblSync->clear();
        strSync->Strip() = TSyncStrip();
        return;
    }
    const std::vector<TReadoutLine> lines = SyncReadout(FSync->Found,
                                                        ShownName(NameOf(FSync->Ref)).toUtf8().toStdString(),
                                                        FSync->RateSource, FSync->Points, FLoaded->Choice.Dropped);
    QString text;
    for (const TReadoutLine& line : lines) {
        if (!text.isEmpty())
            text += QStringLiteral("<br>");
        text += QString::fromUtf8(line.Text).toHtmlEscaped();
        const auto link = [&](const char* kind, const char* caption) {
            text += QStringLiteral(" <a href=\"%1:%2\">%3</a>")
                        .arg(QLatin1String(kind))
                        .arg(line.Record)
                        .arg(QLatin1String(caption));
        };
        switch (line.Action) {
        case TReadoutAction::Drop:
            link("drop", "Drop");
            break;
        case TReadoutAction::Keep:
            link("keep", "Put back");
            break;
        case TReadoutAction::Show:
            link("show", "Show");
            break;
        case TReadoutAction::None:
            break;
        }
    }
    lblSync->setText(text);
    if (pnlSync->isHidden()) {
        pnlSync->show();
        // The strip takes its own height and the readout what it needs, up to half the height with the strip (a longer
        // readout scrolls, and the split moves); the panes keep the rest.
        const QLayout& layout = *pnlSync->layout();
        const QMargins margins = layout.contentsMargins();
        const int total = splMain->height() - splMain->handleWidth();
        const int strip = margins.top() + margins.bottom() + layout.spacing() + strSync->sizeHint().height();
        const int needed = lblSync->heightForWidth(splMain->width() - margins.left() - margins.right());
        const int readout = std::min(needed, std::max(3 * fontMetrics().lineSpacing(), total / 2 - strip));
        const int below = strip + readout;
        splMain->setSizes({std::max(1, total - below), below});
    }
    ShowStripAfter();
    FollowCaret();
}

void TfrmMain::ShowStripAfter()
{
    if (!FSync || !FLoaded)
        return;
    const TFormat format = FLoaded->Format;
    const double fps = FSync->Found.InputFps;
    const double msPerUnit = format == TFormat::MicroDvd ? 1000 / fps : 1;
    std::vector<TStripCue> after;
    std::vector<std::pair<double, double>> marks;
    if (FLoaded->Choice.ByPoints()) {
        // While the list does not read as Convert reads it, the track after shows nothing.
        try {
            const std::vector<TSyncPoint> points = ReadSyncPoints(FLoaded->Choice.Points, format);
            const TSyncRetimer rule(points);
            after = StripCues(*FSubs, format, fps, &rule);
            for (const TSyncPoint& point : points)
                marks.emplace_back(point.Old * msPerUnit, point.New * msPerUnit);
        } catch (const TError&) {
            after.clear();
            marks.clear();
        }
    }
    // A subtitle left out of the result is not shown in it either.
    const std::vector<int>& dropped = FLoaded->Choice.Dropped;
    std::erase_if(after, [&](const TStripCue& cue) {
        return std::find(dropped.begin(), dropped.end(), cue.Record) != dropped.end();
    });
    TSyncStrip& strip = strSync->Strip();
    strip.SetCues(TStripTrack::After, std::move(after));
    strip.SetPoints(std::move(marks));
    strSync->update();
}

void TfrmMain::FollowCaret()
{
    if (!FSync || !FLoaded)
        return;
    const int record = SubtitleOfLine(*FSubs, FLoaded->Format, Memo1.View()->textCursor().blockNumber());
    TSyncStrip& strip = strSync->Strip();
    strip.SetCurrent(record >= 0 ? std::optional(record) : std::nullopt);
    if (record >= 0) {
        std::optional<TStripCue> cue = strip.CueOf(TStripTrack::After, record);
        if (!cue)
            cue = strip.CueOf(TStripTrack::Before, record);
        if (cue)
            strip.Follow(cue->Start, cue->End);
    }
    strSync->update();
}

void TfrmMain::btnSaveClick()
{
    SaveConverted();
}

void TfrmMain::btnSaveAsClick()
{
    SaveConverted(true);
}

bool TfrmMain::SaveConverted(bool afresh)
{
    // Typed text that its code page cannot store fails here, before anything is asked or written, and the Converted
    // pane shows its line.
    std::optional<TBusy> reading(std::in_place, *this, FDialogs);
    const std::string* text = nullptr;
    try {
        text = &Memo2.Text();
    } catch (const TError& unstorable) {
        reading.reset();
        if (unstorable.Line())
            Memo2.SelectLine(static_cast<int>(*unstorable.Line()) - 1);
        throw;
    }
    reading.reset();
    if (FLoaded && FLoaded->ResultIsStale()) {
        TRetimeChoice made = *FLoaded->ResultChoice;
        made.Dropped = FLoaded->Choice.Dropped;
        if (!FDialogs.Confirm(
                made == FLoaded->Choice ? "The result was made with other subtitles left out. Save it anyway?"
                : FLoaded->ResultChoice->ByPoints() ? "The result was made with the sync points before. Save it anyway?"
                                                    : "The result was made with the anchors before. Save it anyway?"))
            return false;
    }
    if (afresh) {
        SaveDialog1.SetInitialDir(SaveDialog1.StartFolder());
        SaveDialog1.SetFileName({});
    }
    if (!FDialogs.Execute(SaveDialog1))
        return false;
    std::string fileName = SaveDialog1.FileName();
    const std::string ext = FLoaded ? FLoaded->FileExt() : std::string();
    if (!EndsWithExt(fileName, ext)) {
        fileName += ext;
        SaveDialog1.SetFileName(fileName);
    }
    // An existing file is replaced only when the user agrees. The loaded file, by its name or as the same file under
    // another, asks when it is no longer as Load found it, and may then be replaced only as it was when asked about:
    // a change meanwhile fails the save and leaves it as it is.
    std::optional<TExpectedTarget> expected;
    if (const std::optional<TFileIdentity> now = TFileIdentity::OfName(fileName); now && FileExists(fileName)) {
        const bool loadedFile = FLoaded && FLoaded->Identity &&
                                (SamePath(fileName, FLoaded->FileName) || now->SameFile(*FLoaded->Identity));
        const std::string changed = NameOf(fileName) + " changed on disk since it was loaded";
        if (!FDialogs.Confirm(loadedFile && !now->SameVersion(*FLoaded->Identity)
                                  ? changed + ". Overwrite?"
                                  : "Do you want to overwrite?\n" + fileName))
            return false;
        if (loadedFile)
            expected = TExpectedTarget{*now, changed};
    }
    const TTextForm form = FLoaded ? FLoaded->Form : TTextForm{};
    {
        TBusy busy(*this, FDialogs);
        busy.Aside("Saving " + NameOf(fileName), 0, [&](std::atomic<std::int64_t>&) {
            // The pane holds UTF-8 for a UTF-16 file, which is written back as UTF-16 in its byte order; the file's
            // mark goes back in front.
            SaveFileAtomically(fileName, ResultBytes(form, *text), expected);
        });
    }
    // Saved over the loaded file, what was saved is what the next Save over it compares with.
    if (FLoaded && SamePath(fileName, FLoaded->FileName))
        FLoaded->Identity = TFileIdentity::OfName(fileName);
    Memo2.MarkSaved();
    return true;
}
