#include "ui/Pane.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "textmodel/PaneEncoding.h"
#include "ui/DisplayText.h"

namespace {

/// How many bytes of text the view takes in one piece while it is filled: small enough for the window to paint
/// between pieces, large enough to cost nothing.
constexpr std::size_t ViewPiece = 1 << 20;

/// Where the piece of text that starts at start and holds about ViewPiece bytes ends: after a line break.
std::size_t PieceEnd(std::string_view text, std::size_t start)
{
    if (text.size() - start <= ViewPiece)
        return text.size();
    const std::size_t at = text.find_first_of("\r\n", start + ViewPiece);
    if (at == std::string_view::npos)
        return text.size();
    // A CR LF pair stays in one piece.
    return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

/// The keys of an editable pane: Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo on every system, and Shift+Enter
/// breaks the line as Enter does.
class TEditKeys : public QObject {
public:
    explicit TEditKeys(QPlainTextEdit* view) : QObject(view), FView(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != FView || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool undo = key->key() == Qt::Key_Z && mods == Qt::ControlModifier;
        const bool redo = (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
                          (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier));
        const bool softBreak = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                               mods == Qt::ShiftModifier;
        if (!undo && !redo && !softBreak)
            return false;
        // Claimed before any shortcut of the window can take the key.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (undo)
            FView->undo();
        else if (redo)
            FView->redo();
        else
            FView->textCursor().insertBlock();
        return true;
    }

private:
    QPlainTextEdit* FView;
};

/// Where the user is in a view: the cursor's line and column and the scroll bars.
struct TViewPlace {
    int Line;
    int Column;
    int Across;
    int Down;
};

TViewPlace PlaceOf(const QPlainTextEdit* view)
{
    return {view->textCursor().blockNumber(), view->textCursor().positionInBlock(),
            view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()};
}

/// Goes back to the place as far as the view's text allows.
void GoBack(QPlainTextEdit* view, const TViewPlace& place)
{
    const QTextBlock block = view->document()->findBlockByNumber(place.Line);
    if (block.isValid()) {
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + std::min(place.Column, block.length() - 1));
        view->setTextCursor(cursor);
    }
    view->horizontalScrollBar()->setValue(place.Across);
    view->verticalScrollBar()->setValue(place.Down);
}

} // namespace

TPane::TPane(QWidget* parent, bool readOnly) : FView(new QPlainTextEdit(parent))
{
    FView->setLineWrapMode(QPlainTextEdit::NoWrap);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setTabChangesFocus(true);
    if (readOnly) {
        FView->setUndoRedoEnabled(false);
        FView->setReadOnly(true);
        FView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    } else {
        FView->setUndoRedoEnabled(true);
        FView->installEventFilter(new TEditKeys(FView));
    }
    FView->setFocusPolicy(Qt::StrongFocus);
    // Typing only marks the text as edited, so that a keystroke costs nothing on a big file.
    FEditWatch = QObject::connect(FView->document(), &QTextDocument::contentsChanged, FView, [this] {
        if (FRefreshing)
            return;
        FEdited = true;
        if (!FPageChanges.empty())
            FollowHistory();
    });
    // A new step of the history drops the steps that were undone, code page changes among them.
    FCommandWatch = QObject::connect(FView->document(), &QTextDocument::undoCommandAdded, FView, [this] {
        const int steps = FView->document()->availableUndoSteps();
        std::erase_if(FPageChanges, [steps](const TPageChange& change) { return change.Step >= steps; });
    });
}

TPane::~TPane()
{
    QObject::disconnect(FEditWatch);
    QObject::disconnect(FCommandWatch);
}

std::string TPane::TypedText() const
{
    // The view shows one paragraph per line; Enter ends a line with CR LF.
    QString typed = FView->document()->toRawText();
    typed.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return typed.toUtf8().toStdString();
}

TPaneText& TPane::Model()
{
    if (FEdited) {
        // A character that cannot be stored fails here, and the typed text stays for the user to mend.
        FText.SetText(TypedBytes(FText.Text(), FCodePage, TypedText()));
        FEdited = false;
    }
    return FText;
}

void TPane::Clear()
{
    FEdited = false;
    FText.Clear();
    Changed();
}

void TPane::AddLine(std::string_view line)
{
    Model().AddLine(line);
    Changed();
}

void TPane::SetText(std::string_view text)
{
    FEdited = false;
    FText.SetText(text);
    Changed();
}

void TPane::Fill(const std::function<void(TPaneText&)>& fill)
{
    TPaneText& text = Model();
    FViewStale = true;
    try {
        fill(text);
    } catch (...) {
        Changed();
        throw;
    }
    Changed();
}

int TPane::LineCount()
{
    return Model().LineCount();
}

std::string TPane::Line(int index)
{
    return Model().Line(index);
}

const std::string& TPane::Text()
{
    return Model().Text();
}

bool TPane::IsUtf8()
{
    return Model().IsUtf8();
}

bool TPane::SetCodePage(const std::string& codePage, const std::function<bool(const TError&)>& keepTyped,
                        const TPaneStep& step)
{
    if (codePage == FCodePage)
        return true;
    // A stale view is set when the pane is shown, and a UTF-8 text shows no line in a code page.
    if (FViewStale || (FText.IsUtf8() && !FEdited)) {
        FCodePage = codePage;
        return true;
    }
    const std::string from = FCodePage;
    if (!FEdited) {
        FCodePage = codePage;
        const QTextDocument* document = FView->document();
        if (document->isUndoAvailable() || document->isRedoAvailable()) {
            ShowAgain(DisplayOf(FText.Text(), FCodePage, false), from, codePage);
        } else {
            const TViewPlace place = PlaceOf(FView);
            RefreshView(step);
            GoBack(FView, place);
        }
        return true;
    }
    TReread reread = RereadTyped(FText.Text(), from, codePage, TypedText());
    if (reread.FirstUnstorable && !(keepTyped && keepTyped(*reread.FirstUnstorable)))
        return false;
    FCodePage = codePage;
    FText.AdoptText(std::move(reread.Bytes));
    ShowAgain(QString::fromUtf8(reread.Shown.data(), static_cast<qsizetype>(reread.Shown.size())), from, codePage);
    // Lines kept as typed differ from the text's own, so they are taken back when the text is read.
    FEdited = reread.KeptAsTyped > 0;
    return true;
}

void TPane::ShowAgain(const QString& text, const std::string& from, const std::string& to)
{
    QTextDocument* document = FView->document();
    const TViewPlace place = PlaceOf(FView);
    FRefreshing = true;
    if (!document->isUndoAvailable() && !document->isRedoAvailable()) {
        FView->setPlainText(text);
        FPageChanges.clear();
    } else {
        const bool modified = document->isModified();
        QTextCursor all(document);
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(text);
        all.endEditBlock();
        // Showing the same bytes otherwise is no typed work.
        if (!modified)
            document->setModified(false);
        FPageChanges.push_back({document->availableUndoSteps(), from, to});
    }
    FRefreshing = false;
    GoBack(FView, place);
}

void TPane::FollowHistory()
{
    const int steps = FView->document()->availableUndoSteps();
    std::string page = FPageChanges.front().From;
    for (const TPageChange& change : FPageChanges)
        if (steps >= change.Step)
            page = change.To;
    if (page == FCodePage)
        return;
    // The view already shows the text in that code page: undo and redo brought its characters back.
    FCodePage = page;
    if (FFollowed)
        FFollowed(page);
}

bool TPane::HasTypedWork() const
{
    return !FView->isReadOnly() && FView->document()->isModified();
}

void TPane::MarkSaved()
{
    FView->document()->setModified(false);
}

void TPane::SelectLine(int index)
{
    // An edited view shows its lines as typed; any other shows the lines of the text.
    if (!FEdited && (index < 0 || index >= FText.LineCount()))
        return;
    if (FViewStale)
        RefreshView();
    // The view holds one block per line.
    const QTextBlock block = FView->document()->findBlockByNumber(index);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FView->setTextCursor(cursor);
    FView->ensureCursorVisible();
}

void TPane::MarkLines(std::vector<int> lines)
{
    FMarked = std::move(lines);
    ShowMarks();
}

void TPane::ShowMarks()
{
    QList<QTextEdit::ExtraSelection> marks;
    // The highlight of a selection, lighter, so that a selection within a marked line still shows.
    QColor colour = FView->palette().color(QPalette::Highlight);
    colour.setAlpha(60);
    for (const int line : FMarked) {
        const QTextBlock block = FView->document()->findBlockByNumber(line);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(colour);
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << mark;
    }
    FView->setExtraSelections(marks);
}

void TPane::Show(const TPaneStep& step)
{
    if (FViewStale)
        RefreshView(step);
    FView->show();
}

void TPane::Hide()
{
    FView->hide();
}

bool TPane::Shown() const
{
    return !FView->isHidden();
}

void TPane::Changed()
{
    FViewStale = true;
    if (Shown())
        RefreshView();
}

void TPane::RefreshView(const TPaneStep& step)
{
    // The view breaks lines at CR LF, a lone CR and a lone LF alike, as the text counts them. It is filled a piece at
    // a time, each piece ending at a line break, so that the window can paint between pieces; as one piece it would
    // also be held once more whole as UTF-16.
    const std::string_view bytes = FText.Text();
    const bool utf8 = FText.IsUtf8();
    QTextDocument* document = FView->document();
    const bool undo = document->isUndoRedoEnabled();
    FRefreshing = true;
    FView->setPlainText(QString());
    // Filling is no step of the history, which starts afresh.
    document->setUndoRedoEnabled(false);
    QTextCursor end(document);
    const auto total = static_cast<std::int64_t>(bytes.size());
    if (step)
        step(0, total);
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t stop = PieceEnd(bytes, start);
        end.insertText(DisplayOf(bytes.substr(start, stop - start), FCodePage, utf8));
        start = stop;
        if (step)
            step(static_cast<std::int64_t>(start), total);
    }
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    FRefreshing = false;
    FView->moveCursor(QTextCursor::Start);
    FPageChanges.clear();
    FViewStale = false;
    FEdited = false;
    ShowMarks();
}
