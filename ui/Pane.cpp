#include "ui/Pane.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

TPane::TPane(QWidget* parent, bool readOnly) : FView(new QPlainTextEdit(parent))
{
    FView->setLineWrapMode(QPlainTextEdit::NoWrap);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setTabChangesFocus(true);
    FView->setUndoRedoEnabled(false);
    if (readOnly) {
        FView->setReadOnly(true);
        FView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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

TPaneText& TPane::Model()
{
    if (FEdited) {
        // The view shows one paragraph per line; Enter and Shift+Enter both end a line with CR LF.
        QString typed = FView->document()->toRawText();
        typed.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        typed.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        FText.SetText(BytesOf(typed, FEncoding));
        FEdited = false;
    }
    return FText;
}

void TPane::Clear()
{
    Model().Clear();
    Changed();
}

void TPane::AddLine(std::string_view line)
{
    Model().AddLine(line);
    Changed();
}

void TPane::SetText(std::string_view text)
{
    Model().SetText(text);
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
    TDisplayText display = DisplayOf(FText.Text());
    FEncoding = display.Encoding;
    FRefreshing = true;
    FView->setPlainText(display.Text);
    FRefreshing = false;
    FViewStale = false;
    FEdited = false;
}
