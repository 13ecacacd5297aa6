// A fresh window over scripted dialogs, with read access to its members, for the window tests.
#pragma once

#include <QAction>
#include <memory>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QStringList>
#include <QTableWidget>
#include <QTextCursor>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "ui/Button.h"
#include "ui/UMain.h"
#include "ui/UserDialogs.h"

/// Bytes as characters one for one, so that any byte compares and prints exactly.
inline QString Bytes(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

/// Types text at the end of a pane as the user would.
inline void TypeInto(TPane& pane, const QString& text)
{
    QTextCursor cursor(pane.View()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

/// The user's part, played from a script: a queue of answers and a log of what was shown.
class TScriptedDialogs : public TUserDialogs {
public:
    /// The file names the next file dialogs are confirmed with, in order; nullopt cancels one.
    std::deque<std::optional<std::string>> Files;
    /// The answers of the next confirmation boxes: true is "&Yes".
    std::deque<bool> Answers;
    /// Every box shown, as "message: ...", "confirm: ..." or "error: ...".
    QStringList Shown;
    /// The stored file name each file dialog opened with.
    QStringList Opened;
    /// The folder and the filter entry each file dialog started from, as "folder|entry".
    QStringList Started;
    /// The answers of the next questions about typed work; Cancel when none is left.
    std::deque<TSaveAnswer> SaveAnswers;
    /// Every stage and share the progress dialog showed, as "Reading film.srt 0%" ("?" for a share not known).
    QStringList Progress;
    /// Run each time the progress dialog is brought up to date, as the user's doing while the window works.
    std::function<void()> WhileBusy;
    /// How long work runs before the progress dialog shows; at once unless a test says otherwise.
    int Delay = 0;
    /// The control that had the focus when the last plain message box was shown.
    QWidget* FocusAtBox = nullptr;
    /// The texts the next "Shift by..." dialogs are confirmed with; nullopt cancels one.
    std::deque<std::optional<std::string>> Shifts;
    /// The rates the next "Change frame rate..." dialogs are confirmed with; nullopt cancels one.
    std::deque<std::optional<TRateTexts>> Rates;
    /// The rates the next questions about a file's frame rate are answered with; nullopt cancels one.
    std::deque<std::optional<std::string>> FrameRates;

    bool Execute(TFileDialog& dialog) override
    {
        Opened << Bytes(dialog.FileName());
        Started << Bytes(dialog.StartFolder()) + "|" + QString::number(dialog.FilterIndex());
        if (Files.empty()) {
            Shown << QStringLiteral("unscripted file dialog");
            return false;
        }
        const std::optional<std::string> answer = Files.front();
        Files.pop_front();
        if (!answer)
            return false;
        dialog.SetFileName(*answer);
        return true;
    }
    void ShowMessage(const std::string& text) override
    {
        Shown << "message: " + Bytes(text);
        FocusAtBox = QApplication::focusWidget();
    }
    bool Confirm(const std::string& question) override
    {
        Shown << "confirm: " + Bytes(question);
        if (Answers.empty())
            return false;
        const bool yes = Answers.front();
        Answers.pop_front();
        return yes;
    }
    void ShowError(const std::string& text) override { Shown << "error: " + Bytes(text); }
    void ShowWarning(const std::string& text) override { Shown << "warning: " + QString::fromUtf8(text); }
    TSaveAnswer AskToSave(const std::string& question, bool canSave) override
    {
        Shown << QStringLiteral("ask%1: ").arg(canSave ? "" : " without Save") + QString::fromUtf8(question);
        if (SaveAnswers.empty())
            return TSaveAnswer::Cancel;
        const TSaveAnswer answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> AskShift(const std::string& form, const std::string& text) override
    {
        Shown << "shift: " + QString::fromUtf8(form) + " from '" + QString::fromUtf8(text) + "'";
        if (Shifts.empty())
            return std::nullopt;
        const std::optional<std::string> answer = Shifts.front();
        Shifts.pop_front();
        return answer;
    }
    std::optional<TRateTexts> AskFrameRates(const TRateTexts& rates) override
    {
        Shown << "rates: from " + QString::fromStdString(rates.From) + " to " + QString::fromStdString(rates.To);
        if (Rates.empty())
            return std::nullopt;
        const std::optional<TRateTexts> answer = Rates.front();
        Rates.pop_front();
        return answer;
    }
    std::optional<std::string> AskFrameRate(const std::string& question, const std::string& text) override
    {
        Shown << "frame rate: " + QString::fromUtf8(question) + " from '" + QString::fromUtf8(text) + "'";
        if (FrameRates.empty())
            return std::nullopt;
        const std::optional<std::string> answer = FrameRates.front();
        FrameRates.pop_front();
        return answer;
    }
    void ShowProgress(const std::string& stage, int percent) override
    {
        Progress << QString::fromUtf8(stage) + " " +
                        (percent < 0 ? QStringLiteral("?") : QString::number(percent) + "%");
        if (WhileBusy)
            WhileBusy();
    }
    void CloseProgress() override {}
    int ProgressDelay() const override { return Delay; }
};

/// Read access to the window's members.
class TfrmMainProbe {
public:
    explicit TfrmMainProbe(TfrmMain& form) : F(form) {}

    TFileDialog& OpenDialog1() { return F.OpenDialog1; }
    TFileDialog& SaveDialog1() { return F.SaveDialog1; }
    QGroupBox* GroupBox1() { return F.GroupBox1; }
    TButton* btnLoad() { return F.btnLoad; }
    QLabel* Label1() { return F.Label1; }
    QLineEdit* edtFirst() { return F.edtFirst; }
    QLabel* Label2() { return F.Label2; }
    QLineEdit* edtLast() { return F.edtLast; }
    TButton* btnConvert() { return F.btnConvert; }
    TButton* btnSave() { return F.btnSave; }
    QGroupBox* GroupBox2() { return F.GroupBox2; }
    TPane& Memo2() { return F.Memo2; }
    QLabel* Label4() { return F.Label4; }
    TPane& Memo1() { return F.Memo1; }
    QLabel* Label3() { return F.Label3; }
    QLabel* lblHelp() { return F.lblHelp; }
    QLabel* lblEncoding() { return F.lblEncoding; }
    QComboBox* cmbEncoding() { return F.cmbEncoding; }
    QToolButton* btnRecent() { return F.btnRecent; }
    QMenu* mnuRecent() { return F.mnuRecent; }
    TButton* btnSaveAs() { return F.btnSaveAs; }
    QFrame* barStray() { return F.barStray; }
    QLabel* lblStray() { return F.lblStray; }
    QPushButton* btnStrayFirst() { return F.btnStrayFirst; }
    QPushButton* btnStrayLast() { return F.btnStrayLast; }
    QSplitter* splPanes() { return F.splPanes; }
    QSplitter* splMain() { return F.splMain; }
    const std::optional<TLoadedFile>& Loaded() { return F.FLoaded; }
    const TSubList& FSubs() { return *F.FSubs; }
    double Scale() const { return F.FScale; }
    const std::string& DecimalSeparator() const { return F.FDecimalSeparator; }
    bool MayEndSession() { return F.MayEndSession(); }
    QLabel* lblAnchors() { return F.lblAnchors; }
    QLabel* lblRetime() { return F.lblRetime; }
    QLabel* lblPoints() { return F.lblPoints; }
    TPointTable& lstPoints() { return F.lstPoints; }
    QToolButton* btnModes() { return F.btnModes; }
    TButton* btnSync() { return F.btnSync; }
    QWidget* pnlSync() { return F.pnlSync; }
    QScrollArea* scrSync() { return F.scrSync; }
    QLabel* lblSync() { return F.lblSync; }
    TSyncStripView* strSync() { return F.strSync; }
    std::unique_ptr<QMenu> OriginalMenu(int line) { return F.OriginalMenu(line); }

private:
    TfrmMain& F;
};

/// A window, its scripted user and its probe, with the three commands as one step each. The window remembers in
/// settings when a test gives them, never in the user's own.
struct TWindowRig {
    explicit TWindowRig(QSettings* settings = nullptr) : Form(Dialogs, settings) {}

    TScriptedDialogs Dialogs;
    TfrmMain Form;
    TfrmMainProbe Probe{Form};

    /// Presses "1. Load (sub or srt)" and confirms the dialog with fileName.
    void Load(const std::string& fileName)
    {
        Dialogs.Files.push_back(fileName);
        Probe.btnLoad()->click();
    }
    /// Types the two values and presses "2. Convert".
    void Convert(const QString& first, const QString& last)
    {
        Probe.edtFirst()->setText(first);
        Probe.edtLast()->setText(last);
        Probe.btnConvert()->click();
    }
    /// Presses "3. Save", confirms the dialog with fileName and answers the confirmation boxes in turn.
    void Save(const std::string& fileName, std::deque<bool> answers = {})
    {
        Dialogs.Files.push_back(fileName);
        Dialogs.Answers = std::move(answers);
        Probe.btnSave()->click();
    }
    /// Triggers the entry of the Original pane's context menu for that line when it is enabled; false when it is not.
    bool Choose(int line, const QString& entry)
    {
        const std::unique_ptr<QMenu> menu = Probe.OriginalMenu(line);
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                if (!action->isEnabled())
                    return false;
                action->trigger();
                return true;
            }
        qFatal("no such entry");
    }
    /// The Original and Converted panes' bytes.
    QString Original() { return Bytes(Probe.Memo1().Text()); }
    QString Converted() { return Bytes(Probe.Memo2().Text()); }
    /// The records of the list as "Start Stop Text" rows.
    QStringList Records()
    {
        QStringList rows;
        const TSubList& subs = Probe.FSubs();
        for (int i = 0; i < subs.Count(); ++i)
            rows << QStringLiteral("%1 %2 ").arg(subs.Items(i).Start).arg(subs.Items(i).Stop) +
                        Bytes(subs.Items(i).Text);
        return rows;
    }
};

/// The list as its rows show it: "#2 6 00:01:00,000 00:01:02,000".
inline QStringList Rows(TWindowRig& rig)
{
    TPointTable& list = rig.Probe.lstPoints();
    QStringList rows;
    for (int row = 0; row < list.RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells << list.View()->item(row, column)->text();
        rows << (cells << list.NewBox(row)->text()).join(' ');
    }
    return rows;
}
