// A text pane: a QPlainTextEdit that shows a TPaneText, which holds the truth as bytes.
#pragma once

#include <QMetaObject>
#include <functional>
#include <string>
#include <string_view>

#include "ui/DisplayText.h"
#include "files/PaneText.h"

class QPlainTextEdit;
class QWidget;

/// The pane operations the commands use. Lines never wrap and both scroll bars show; a hidden pane
/// changes only its bytes, and its view is brought up to date once, when it is shown again.
class TPane {
public:
    /// A pane with its view as a child of parent; a read-only pane can still be scrolled, selected and copied.
    TPane(QWidget* parent, bool readOnly);
    ~TPane();
    TPane(const TPane&) = delete;
    TPane& operator=(const TPane&) = delete;

    /// The widget that shows the pane.
    QPlainTextEdit* View() const noexcept { return FView; }

    /// The text becomes empty.
    void Clear();
    /// Adds a line by the NUL rule of TPaneText::AddLine.
    void AddLine(std::string_view line);
    /// Replaces the whole text, cut before its first NUL.
    void SetText(std::string_view text);
    /// Hands the text to fill, which may change it in any way; the view follows when the pane is shown.
    void Fill(const std::function<void(TPaneText&)>& fill);

    /// Lines of the text; a final line break opens no further line.
    int LineCount();
    /// Line i counted from 0, whole, without its line break.
    std::string Line(int index);
    /// Exactly the bytes the pane holds, with what the user typed taken back in CR LF lines.
    const std::string& Text();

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

    QPlainTextEdit* FView;
    TPaneText FText;
    TDisplayEncoding FEncoding = TDisplayEncoding::Utf8;
    // The view lags behind the text (a hidden pane was changed).
    bool FViewStale = false;
    // The user changed the view, so the text lags behind it; it is taken back only when read.
    bool FEdited = false;
    bool FRefreshing = false;
    QMetaObject::Connection FEditWatch;
};
