// A text pane: a QPlainTextEdit that shows a TPaneText, which holds the truth as bytes.
#pragma once

#include <QMetaObject>
#include <functional>
#include <string>
#include <string_view>

#include "textmodel/CodePage.h"
#include "textmodel/PaneText.h"

class QPlainTextEdit;
class QWidget;

/// The pane operations the commands use. Lines never wrap and both scroll bars show; a hidden pane
/// changes only its bytes, and its view is brought up to date once, when it is shown again.
/// Lines that are not UTF-8 are shown in the pane's code page. An editable pane keeps an undo history of typing,
/// which starts afresh whenever the pane's text is set.
class TPane {
public:
    /// A pane with its view as a child of parent; a read-only pane can still be scrolled, selected and copied.
    TPane(QWidget* parent, bool readOnly);
    ~TPane();
    TPane(const TPane&) = delete;
    TPane& operator=(const TPane&) = delete;

    /// The widget that shows the pane.
    QPlainTextEdit* View() const noexcept { return FView; }

    /// The text becomes empty; what was typed is dropped.
    void Clear();
    /// Adds a line by the NUL rule of TPaneText::AddLine.
    void AddLine(std::string_view line);
    /// Replaces the whole text, cut before its first NUL; what was typed is dropped.
    void SetText(std::string_view text);
    /// Hands the text to fill, which may change it in any way; the view follows when the pane is shown.
    void Fill(const std::function<void(TPaneText&)>& fill);

    /// Lines of the text; a final line break opens no further line.
    int LineCount();
    /// Line i counted from 0, whole, without its line break.
    std::string Line(int index);
    /// Exactly the bytes the pane holds, with what the user typed taken back in CR LF lines: lines left as shown keep
    /// their bytes, typed ones are encoded by TypedBytes. Fails, keeping what was typed, when a typed character cannot
    /// be stored; so do LineCount, Line, AddLine and Fill, which read the text too.
    const std::string& Text();
    /// Whether those bytes are valid UTF-8.
    bool IsUtf8();

    /// The code page in which lines that are not UTF-8 are shown; changing it changes no byte, and typed lines stay
    /// as typed. The undo history then starts afresh.
    void SetCodePage(const std::string& codePage);
    const std::string& CodePage() const noexcept { return FCodePage; }
    /// Scrolls line i, counted from 0, into view and selects it without its line break; nothing for a line it lacks.
    void SelectLine(int index);

    /// Shows the pane, bringing its view up to date first.
    void Show();
    /// Hides the pane; it keeps its text.
    void Hide();
    /// Whether the pane is shown within its window.
    bool Shown() const;

private:
    /// The text, after taking back what the user typed since the view was last set.
    TPaneText& Model();
    /// After a change of the text: refreshes a shown view now, leaves a hidden one for Show.
    void Changed();
    void RefreshView();
    /// What the view holds, in UTF-8 with CR LF between its lines.
    std::string TypedText() const;
    /// Sets the view's text without counting it as typed; the view keeps its place as far as it can.
    void SetViewText(const QString& text, bool keepPlace);

    QPlainTextEdit* FView;
    TPaneText FText;
    std::string FCodePage{DefaultCodePage};
    // The view lags behind the text (a hidden pane was changed).
    bool FViewStale = false;
    // The user changed the view, so the text lags behind it; it is taken back only when read.
    bool FEdited = false;
    bool FRefreshing = false;
    QMetaObject::Connection FEditWatch;
};
