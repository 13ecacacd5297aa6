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
        const bool softBreak =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ShiftModifier;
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
        if (!FRefreshing)
            FEdited = true;
    });
}

TPane::~TPane()
{
    QObject::disconnect(FEditWatch);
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

void TPane::SetCodePage(const std::string& codePage)
{
    if (codePage == FCodePage)
        return;
    const std::string from = std::exchange(FCodePage, codePage);
    // A UTF-8 text shows no line in a code page, and a stale view is set when the pane is shown.
    if (FViewStale || FText.IsUtf8())
        return;
    if (!FEdited) {
        SetViewText(DisplayOf(FText.Text(), FCodePage, false), true);
        return;
    }
    const std::string shown = RetypedShown(FText.Text(), from, FCodePage, TypedText());
    SetViewText(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())), true);
    // The typed lines still differ from the text's own, so they are taken back when the text is read.
    FEdited = true;
}

void TPane::SelectLine(int index)
{
    if (index < 0 || index >= Model().LineCount())
        return;
    if (FViewStale)
        RefreshView();
    // The view holds one block per line of the text.
    const QTextBlock block = FView->document()->findBlockByNumber(index);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FView->setTextCursor(cursor);
    FView->ensureCursorVisible();
}

void TPane::Show()
{
    if (FViewStale)
        RefreshView();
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

void TPane::RefreshView()
{
    // The view breaks lines at CR LF, a lone CR and a lone LF alike, as the text counts them.
    SetViewText(DisplayOf(FText.Text(), FCodePage, FText.IsUtf8()), false);
    FViewStale = false;
    FEdited = false;
}

void TPane::SetViewText(const QString& text, bool keepPlace)
{
    const int line = FView->textCursor().blockNumber();
    const int column = FView->textCursor().positionInBlock();
    const int across = FView->horizontalScrollBar()->value();
    const int down = FView->verticalScrollBar()->value();
    FRefreshing = true;
    FView->setPlainText(text);
    FRefreshing = false;
    if (!keepPlace)
        return;
    const QTextBlock block = FView->document()->findBlockByNumber(line);
    if (block.isValid()) {
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + std::min(column, block.length() - 1));
        FView->setTextCursor(cursor);
    }
    FView->horizontalScrollBar()->setValue(across);
    FView->verticalScrollBar()->setValue(down);
}
