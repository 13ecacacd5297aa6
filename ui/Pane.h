// A text pane: a QPlainTextEdit that shows a TPaneText, which holds the truth as bytes.
#pragma once

#include <QMetaObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"

#include "textmodel/CodePage.h"
#include "textmodel/PaneText.h"

class QPlainTextEdit;
class QString;
class QWidget;

/// Told how far long work on a pane has got: done out of total. It may let the window paint.
using TPaneStep = std::function<void(std::int64_t done, std::int64_t total)>;

/// The pane operations the commands use. Lines never wrap and both scroll bars show; a hidden pane
/// changes only its bytes, and its view is brought up to date once, when it is shown again.
/// Lines that are not UTF-8 are shown in the pane's code page. An editable pane keeps an undo history of typing,
/// which starts afresh whenever the pane's text is set, and knows whether it holds typed work: text typed since the
/// text was last set or saved.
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

    /// The code page in which lines that are not UTF-8 are shown; changing it changes no byte. Typed lines are first
    /// taken back to bytes in the old code page, as Save would take them, and then read in the new one like every
    /// other line. A typed line that the old code page cannot store cannot be read again: then keepTyped is asked
    /// (with the failure Save would meet) whether to go on and keep such lines as typed; without keepTyped, or when
    /// it says no, nothing changes and the answer is false. The undo history survives: the change is one more step
    /// of it, and undo or redo across that step bring the code page back (see OnCodePageFollowed).
    bool SetCodePage(const std::string& codePage, const std::function<bool(const TError&)>& keepTyped = {},
                     const TPaneStep& step = {});
    const std::string& CodePage() const noexcept { return FCodePage; }
    /// Called with the code page when undo or redo in the pane crossed a change of it.
    void OnCodePageFollowed(std::function<void(const std::string&)> followed) { FFollowed = std::move(followed); }
    /// Scrolls line i, counted from 0, into view and selects it without its line break; nothing for a line it lacks.
    /// Lines are those shown, typed ones included.
    void SelectLine(int index);

    /// Marks the lines, counted from 0, with a background across the pane, until other lines are marked; a line the
    /// pane lacks is passed over.
    void MarkLines(std::vector<int> lines);
    /// The lines marked.
    const std::vector<int>& MarkedLines() const noexcept { return FMarked; }

    /// Whether the pane holds typed work: text typed since its text was last set or saved, and not undone.
    bool HasTypedWork() const;
    /// What the pane holds counts as saved: typed work is no longer asked about.
    void MarkSaved();

    /// Shows the pane, bringing its view up to date first, a piece at a time, telling step how far it got.
    void Show(const TPaneStep& step = {});
    /// Hides the pane; it keeps its text.
    void Hide();
    /// Whether the pane is shown within its window.
    bool Shown() const;

private:
    /// The text, after taking back what the user typed since the view was last set.
    TPaneText& Model();
    /// After a change of the text: refreshes a shown view now, leaves a hidden one for Show.
    void Changed();
    void RefreshView(const TPaneStep& step = {});
    /// Shows text in place of the view's, keeping the place; where the view has an undo history, as one step of it
    /// that changes the code page from one to another.
    void ShowAgain(const QString& text, const std::string& from, const std::string& to);
    /// After undo or redo: the code page that the view's step in the history stands for.
    void FollowHistory();
    /// What the view holds, in UTF-8 with CR LF between its lines.
    std::string TypedText() const;
    /// Marks the lines of FMarked in the view.
    void ShowMarks();

    QPlainTextEdit* FView;
    TPaneText FText;
    std::string FCodePage{DefaultCodePage};
    // The view lags behind the text (a hidden pane was changed).
    bool FViewStale = false;
    // The user changed the view, so the text lags behind it; it is taken back only when read.
    bool FEdited = false;
    bool FRefreshing = false;
    QMetaObject::Connection FEditWatch;
    QMetaObject::Connection FCommandWatch;
    // The changes of code page in the view's undo history: after step Step (counted from 1) the view shows To.
    struct TPageChange {
        int Step;
        std::string From;
        std::string To;
    };
    std::vector<TPageChange> FPageChanges;
    std::function<void(const std::string&)> FFollowed;
    std::vector<int> FMarked;
};
