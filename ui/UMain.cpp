#include "ui/UMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QUrl>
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
#include "files/AtomicSave.h"
#include "textmodel/CodePage.h"
#include "textmodel/CodePageDetection.h"
#include "files/FileExt.h"
#include "files/FormatHint.h"
#include "files/Loading.h"
#include "textmodel/PaneEncoding.h"
#include "ui/Busy.h"
#include "ui/Button.h"
#include "ui/DisplayText.h"
#include "ui/ErrorText.h"
#include "ui/UserDialogs.h"

TfrmMain* frmMain = nullptr;

namespace {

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

/// Whether a file, not a folder, of that name exists.
bool FileExists(const std::string& fileName)
{
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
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

/// The file name part of a full name, as bytes: "/subs/notes.txt" -> "notes.txt".
std::string NameOf(const std::string& fileName)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).fileName())
        .toStdString();
}

/// The folder part of a full file name: "/subs/film.srt" -> "/subs".
std::string FolderOf(const std::string& fileName)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).absolutePath())
        .toStdString();
}

} // namespace

TfrmMain::TfrmMain(TUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FDialogs(dialogs),
      GroupBox1(new QGroupBox(QStringLiteral("Menu"), this)),
      btnLoad(new TButton(QStringLiteral("1. Load (sub or srt)"), GroupBox1)),
      Label1(new QLabel(QStringLiteral("First subtitle frame/time"), GroupBox1)),
      edtFirst(new QLineEdit(QStringLiteral("00:00:18,000"), GroupBox1)),
      Label2(new QLabel(QStringLiteral("Last subtitle frame/time"), GroupBox1)),
      edtLast(new QLineEdit(QStringLiteral("02:03:04,000"), GroupBox1)),
      btnConvert(new TButton(QStringLiteral("2. Convert"), GroupBox1)),
      btnSave(new TButton(QStringLiteral("3. Save"), GroupBox1)),
      GroupBox2(new QGroupBox(this)),
      Memo2(GroupBox2, false),
      Label4(new QLabel(QStringLiteral("Converted"), GroupBox2)),
      Memo1(GroupBox2, true),
      Label3(new QLabel(QStringLiteral("Original"), GroupBox2)),
      lblHelp(new QLabel(QStringLiteral("Kalvero re-times MicroDVD and SubRip subtitles to the first and "
                                        "last values you type."),
                         GroupBox1)),
      Image1(new QLabel(GroupBox1)),
      lblEncoding(new QLabel(QStringLiteral("Text encoding"), GroupBox1)),
      cmbEncoding(new QComboBox(GroupBox1)),
      lblAnchors(new QLabel(GroupBox1)),
      lblRetime(new QLabel(GroupBox1))
{
    setWindowTitle(QStringLiteral("Kalvero"));
    const QFont font = DesignFont();
    setFont(font);
    FScale = QFontMetrics(font).height() / 13.0;

    setFixedSize(Scaled(657), Scaled(446));
    move(192, 114);

    auto place = [this](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    };
    place(GroupBox1, 467, 0, 190, 446);
    place(GroupBox2, 0, 0, 467, 446);
    place(btnLoad, 24, 24, 145, 25);
    place(edtFirst, 24, 72, 145, 21);
    place(edtLast, 24, 112, 145, 21);
    place(btnConvert, 24, 144, 145, 25);
    place(btnSave, 24, 176, 145, 25);
    place(Image1, 16, 264, 161, 169);
    // The drop-down sits in the room that the empty picture area leaves, in line with the controls above it.
    place(cmbEncoding, 24, 288, 145, 21);
    place(Memo1.View(), 2, 24, 232, 420);
    place(Memo2.View(), 234, 24, 232, 420);
    Label1->move(Scaled(24), Scaled(56));
    Label2->move(Scaled(24), Scaled(96));
    Label3->move(Scaled(2), Scaled(8));
    Label4->move(Scaled(234), Scaled(8));
    lblEncoding->move(Scaled(24), Scaled(272));
    for (QLabel* label : {Label1, Label2, Label3, Label4, lblEncoding})
        label->adjustSize();
    lblHelp->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblHelp->setWordWrap(true);
    lblHelp->setGeometry(Scaled(16), Scaled(216), Scaled(156), lblHelp->heightForWidth(Scaled(156)));
    // An about text that wraps to more lines than at design pushes the drop-down down rather than under it.
    const int below = std::max(0, lblHelp->geometry().bottom() + Scaled(4) - Scaled(272));
    lblEncoding->move(lblEncoding->x(), lblEncoding->y() + below);
    cmbEncoding->move(cmbEncoding->x(), cmbEncoding->y() + below);
    // The readouts of the anchors and of the line they draw wrap to the drop-down's width below it.
    for (QLabel* readout : {lblAnchors, lblRetime}) {
        readout->setWordWrap(true);
        readout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        readout->setTextFormat(Qt::PlainText);
    }
    LayOutPicture();

    btnConvert->setEnabled(false);
    btnSave->setEnabled(false);

    // Nothing is loaded yet, so there is no encoding to tell.
    cmbEncoding->setEnabled(false);
    cmbEncoding->setFocusPolicy(Qt::StrongFocus);
    // The list shows its entries whole, in the window's font.
    cmbEncoding->view()->setFont(font);
    cmbEncoding->view()->setTextElideMode(Qt::ElideNone);
    cmbEncoding->setAccessibleName(QStringLiteral("Text encoding"));
    lblEncoding->setBuddy(cmbEncoding);

    setTabOrder(btnLoad, edtFirst);
    setTabOrder(edtFirst, edtLast);
    setTabOrder(edtLast, btnConvert);
    setTabOrder(btnConvert, btnSave);
    setTabOrder(btnSave, Memo2.View());
    setTabOrder(Memo2.View(), Memo1.View());
    setTabOrder(Memo1.View(), cmbEncoding);
    btnLoad->setFocus();

    connect(btnLoad, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnLoadClick); });
    connect(btnConvert, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnConvertClick); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunHandler(&TfrmMain::btnSaveClick); });
    connect(cmbEncoding, &QComboBox::currentIndexChanged, this, [this] { RunHandler(&TfrmMain::cmbEncodingChange); });
    // Undo and redo in the Converted pane across a change of encoding bring that encoding back.
    Memo2.OnCodePageFollowed([this](const std::string& page) {
        ShowCodePage(page);
        Memo1.SetCodePage(page);
    });
    // The Original pane's context menu offers its lines' subtitles as anchors.
    Memo1.View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1.View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu(OriginalMenu(Memo1.View()->cursorForPosition(at).blockNumber()));
        menu->exec(Memo1.View()->viewport()->mapToGlobal(at));
    });
    // Enter in a value box converts, as the button would; Ctrl+S saves only while Save is enabled.
    connect(edtFirst, &QLineEdit::returnPressed, btnConvert, &QPushButton::click);
    connect(edtLast, &QLineEdit::returnPressed, btnConvert, &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this), &QShortcut::activated, btnLoad,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated, btnSave,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this), &QShortcut::activated, this,
            &QWidget::close);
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

    ReadDecimalSeparator();
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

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

void TfrmMain::SetCaption(QLabel* label, const QString& caption)
{
    label->setText(caption);
    // A caption wider than the room to its group box's edge is set a little narrower rather than cut off:
    // the time captions are longer than the fonts of this system allow at full width.
    label->setFont(FittingFont(caption, label->parentWidget()->width() - label->x() - Scaled(2)));
    label->adjustSize();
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
        FDialogs.ShowError(ErrorBoxText(failure.what()));
        return false;
    }
}

bool TfrmMain::MayDropTypedWork()
{
    if (!Memo2.HasTypedWork())
        return true;
    switch (FDialogs.AskToSave("The Converted pane holds typed changes that are not saved. Save them?",
                               btnSave->isEnabled())) {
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
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QWidget::changeEvent(event);
}

void TfrmMain::RunHandler(void (TfrmMain::*handler)())
{
    // One command at a time: nothing that comes while one works starts another.
    if (TBusy::Working())
        return;
    try {
        (this->*handler)();
    } catch (const std::exception& failure) {
        FDialogs.ShowError(ErrorBoxText(failure.what()));
    }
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
    const QString full = QDir::cleanPath(QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).absoluteFilePath());
    OpenDialog1.SetFileName(QFile::encodeName(full).toStdString());
    if (const std::optional<TFormat> format = FormatOfExt(ExtractFileExt(OpenDialog1.FileName())))
        OpenDialog1.SetFilterIndex(*format == TFormat::MicroDvd ? 1 : 2);
    try {
        LoadChosenFile(before);
    } catch (const std::exception& failure) {
        FDialogs.ShowError(ErrorBoxText(failure.what()));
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
    btnConvert->setEnabled(false);
    btnSave->setEnabled(false);
    Memo1.Clear();
    Memo2.Clear();
    FSubs->ClearSubs();
    // A new file starts from its smallest and largest start.
    FFirstAnchor.reset();
    FLastAnchor.reset();
    lblRetime->clear();
    // The next Save dialog opens beside the loaded file, listing files of its format.
    SaveDialog1.SetFileName({});
    SaveDialog1.SetInitialDir(FolderOf(fileName));
    SaveDialog1.SetFilterIndex(*format == TFormat::MicroDvd ? 1 : 2);
    TLoadState loaded;
    const TPaneStep showing = [&](std::int64_t done, std::int64_t total) {
        busy.Step("Showing " + NameOf(fileName), done, total);
    };
    try {
        WithPaneHidden(
            Memo1, showing, [&] { ReadChosenFile(fileName, *format, loaded, busy); },
            // What a failed Load leaves in the pane is shown readably too.
            [&] {
                FTextForm = loaded.Form;
                FindCodePage();
            });
        ShowAnchors();
    } catch (const TError& failure) {
        ShowAnchors();
        // The Original pane, shown again by now, points at the line that stopped the load (only a TError stops it at
        // a line), and a file of another kind says what it looks like.
        if (loaded.RejectedLine)
            Memo1.SelectLine(*loaded.RejectedLine);
        throw WithFormatHint(failure, *format, loaded.Head, THintFor::Window);
    } catch (...) {
        ShowAnchors();
        throw;
    }
}

void TfrmMain::ReadChosenFile(const std::string& fileName, TFormat format, TLoadState& loaded, TBusy& busy)
{
    // The file is read aside, so that the window paints meanwhile; the controls are set here, after it.
    const std::string stage = "Reading " + NameOf(fileName);
    if (format == TFormat::MicroDvd) {
        FFileExt = ".sub";
        Memo1.Fill([&](TPaneText& original) {
            busy.Aside(stage, 0, [&](std::atomic<std::int64_t>&) {
                original.Make([&](std::string& text) { LoadSubtitles(fileName, TFormat::MicroDvd, text, *FSubs, loaded); });
            });
        });
        SetCaption(Label1, QStringLiteral("First subtitle frame nr."));
        SetCaption(Label2, QStringLiteral("Last subtitle frame nr."));
        // Kept lines are no subtitles: the boxes show the smallest start and the start of the last subtitle.
        int lastSub = FSubs->Count() - 1;
        while (lastSub >= 0 && FSubs->IsKept(lastSub))
            --lastSub;
        if (lastSub < 0)
            throw TError("List index out of bounds (0)"); // no subtitle, as in an empty file
        const std::int32_t smallest = ReferenceRange(*FSubs, TFormat::MicroDvd).Min;
        edtFirst->setText(QString::fromStdString(ValueText(TFormat::MicroDvd, smallest)));
        edtLast->setText(QString::fromStdString(ValueText(TFormat::MicroDvd, FSubs->Items(lastSub).Start)));
    } else {
        FFileExt = ".srt";
        Memo1.Fill([&](TPaneText& original) {
            busy.Aside(stage, 0, [&](std::atomic<std::int64_t>&) {
                original.Make([&](std::string& text) { LoadSubtitles(fileName, TFormat::SubRip, text, *FSubs, loaded); });
            });
        });
        SetCaption(Label1, QStringLiteral("First subtitle time hh:mm:ss,msec"));
        SetCaption(Label2, QStringLiteral("Last subtitle time hh:mm:ss,msec"));
        // The boxes offer the range that Convert maps; a file without a timing line leaves them as they were.
        const TRange range = ReferenceRange(*FSubs, TFormat::SubRip);
        if (range.Max > 0) {
            edtFirst->setText(QString::fromStdString(ValueText(TFormat::SubRip, range.Min)));
            edtLast->setText(QString::fromStdString(ValueText(TFormat::SubRip, range.Max)));
        }
    }
    btnConvert->setEnabled(true);
}

void TfrmMain::FindCodePage()
{
    const TTextKind kind = TextKindOf(FTextForm, Memo1.Text());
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
    const int room =
        cmbEncoding->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, cmbEncoding)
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
        const std::string fileName = QFile::encodeName(path).toStdString();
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

std::optional<TFormat> TfrmMain::LoadedFormat() const
{
    return FormatOfExt(ExtractFileExt(OpenDialog1.FileName()));
}

QMenu* TfrmMain::OriginalMenu(int line)
{
    QMenu* menu = Memo1.View()->createStandardContextMenu();
    menu->addSeparator();
    // Only a loaded file has subtitles to choose from.
    const std::optional<TFormat> format = btnConvert->isEnabled() ? LoadedFormat() : std::nullopt;
    const int record = format ? SubtitleOfLine(*FSubs, *format, line) : -1;
    for (const bool first : {true, false}) {
        QAction* use = menu->addAction(first ? QStringLiteral("Use as first subtitle") : QStringLiteral("Use as last subtitle"));
        use->setEnabled(record >= 0);
        connect(use, &QAction::triggered, this, [this, first, record] {
            if (!TBusy::Working())
                UseAsAnchor(first, record);
        });
    }
    QAction* both = menu->addAction(QStringLiteral("Use smallest and largest start"));
    both->setEnabled(format.has_value());
    connect(both, &QAction::triggered, this, [this] {
        if (!TBusy::Working())
            UseSmallestAndLargest();
    });
    return menu;
}

void TfrmMain::UseAsAnchor(bool first, int record)
{
    const std::optional<TFormat> format = LoadedFormat();
    if (!format || record < 0 || record >= FSubs->Count())
        return;
    (first ? FFirstAnchor : FLastAnchor) = record;
    (first ? edtFirst : edtLast)->setText(QString::fromStdString(ValueText(*format, FSubs->Items(record).Start)));
    ShowAnchors();
}

void TfrmMain::UseSmallestAndLargest()
{
    const std::optional<TFormat> format = LoadedFormat();
    if (!format)
        return;
    FFirstAnchor.reset();
    FLastAnchor.reset();
    const TRangeFound found = FindReferenceRange(*FSubs, *format);
    if (found.Count > 0) {
        edtFirst->setText(QString::fromStdString(ValueText(*format, found.Range.Min)));
        edtLast->setText(QString::fromStdString(ValueText(*format, found.Range.Max)));
    }
    ShowAnchors();
}

void TfrmMain::ShowAnchors()
{
    // The readout of the last Convert no longer holds for other anchors.
    lblRetime->clear();
    const std::optional<TFormat> format = btnConvert->isEnabled() ? LoadedFormat() : std::nullopt;
    const TRangeFound found = format ? FindReferenceRange(*FSubs, *format) : TRangeFound{};
    QString text;
    if (found.Count > 0) {
        const auto anchorLine = [&](const char* which, const std::optional<int>& chosen, int smallestOrLargest) {
            const int record = chosen.value_or(smallestOrLargest);
            return QString::fromStdString(
                AnchorLineText(which, record, FSubs->Items(record).Start, *format, chosen.has_value()));
        };
        text = anchorLine("First", FFirstAnchor, found.MinIndex) + '\n' + anchorLine("Last", FLastAnchor, found.MaxIndex);
    }
    lblAnchors->setText(text);
    LayOutPicture();
}

void TfrmMain::LayOutPicture()
{
    int top = cmbEncoding->geometry().bottom() + 1 + Scaled(6);
    for (QLabel* readout : {lblAnchors, lblRetime}) {
        const int width = cmbEncoding->width();
        const int height = readout->text().isEmpty() ? 0 : readout->heightForWidth(width);
        readout->setGeometry(cmbEncoding->x(), top, width, height);
        top += height + (height > 0 ? Scaled(6) : 0);
    }
}

void TfrmMain::btnConvertClick()
{
    const std::optional<TFormat> format = FormatOfExt(ExtractFileExt(OpenDialog1.FileName()));
    if (!format)
        return;
    std::int32_t first = 0;
    std::int32_t last = 0;
    // A value that cannot be read is named in the box, and then its box takes the focus with its text selected.
    for (auto [edit, value] : {std::pair{edtFirst, &first}, std::pair{edtLast, &last}}) {
        try {
            *value = ValueFromText(*format, EditText(edit));
        } catch (const TError& rejected) {
            FDialogs.ShowMessage(ShortenQuoted(rejected.what()));
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return;
        }
    }
    if (!MayDropTypedWork())
        return;
    TResultWarnings warnings(*format);
    const TRangeFound found = FindReferenceRange(*FSubs, *format);
    const TAnchors anchors{FFirstAnchor ? std::optional(FSubs->Items(*FFirstAnchor).Start) : std::nullopt,
                           FLastAnchor ? std::optional(FSubs->Items(*FLastAnchor).Start) : std::nullopt};
    const TRetimeValues values{first, last, anchors, {}};
    lblRetime->clear();
    {
        TBusy busy(*this, FDialogs);
        Memo2.Clear();
        const std::int64_t records = FSubs->Count();
        const TPaneStep showing = [&](std::int64_t done, std::int64_t total) {
            busy.Step("Showing the result", done, total);
        };
        WithPaneHidden(
            Memo2, showing,
            [&] {
                Memo2.Fill([&](TPaneText& converted) {
                    busy.Aside("Converting", records, [&](std::atomic<std::int64_t>& done) {
                        // A subtitle the user chose as an anchor is not warned about as a stray smallest or
                        // largest start.
                        ConvertSubs(*FSubs, *format, values, FDecimalSeparator,
                                    [&](std::string_view line) {
                                        converted.AddLine(line);
                                        done.fetch_add(1, std::memory_order_relaxed);
                                    },
                                    &warnings);
                    });
                });
                btnSave->setEnabled(true);
            },
            [] {});
    }
    // The line that the anchors and the two values draw, and the change of frame rate it stands for.
    if (found.Count > 0) {
        const TPairLine pair = TSyncRetimer(values, found.Range).Lines(*format).front();
        std::string readout = RetimeLineText(pair.Line, *format);
        if (pair.FrameRates)
            readout += "\n" + *pair.FrameRates;
        lblRetime->setText(QString::fromStdString(readout));
    }
    LayOutPicture();
    // The result stays in the pane; the box tells what in it cannot be right or cannot be loaded again.
    if (!warnings.Empty()) {
        std::string text;
        for (const std::string& warning : warnings.Texts())
            text += (text.empty() ? "" : "\n") + warning + ".";
        FDialogs.ShowWarning(text);
    }
}

void TfrmMain::btnSaveClick()
{
    SaveConverted();
}

bool TfrmMain::SaveConverted()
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
    if (!FDialogs.Execute(SaveDialog1))
        return false;
    std::string fileName = SaveDialog1.FileName();
    if (!EndsWithExt(fileName, FFileExt)) {
        fileName += FFileExt;
        SaveDialog1.SetFileName(fileName);
    }
    if (FileExists(fileName) && !FDialogs.Confirm("Do you want to overwrite?"))
        return false;
    TBusy busy(*this, FDialogs);
    busy.Aside("Saving " + NameOf(fileName), 0, [&](std::atomic<std::int64_t>&) {
        // The pane holds UTF-8 for a UTF-16 file, which is written back as UTF-16 in its byte order; the file's mark
        // goes back in front.
        SaveFileAtomically(fileName, ResultBytes(FTextForm, *text));
    });
    Memo2.MarkSaved();
    return true;
}
