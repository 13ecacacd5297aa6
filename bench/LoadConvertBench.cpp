// Load and Convert through the window, headless, each against a bare QPlainTextEdit::setPlainText of the same text.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "bench/SubGenerator.h"
#include "ui/DisplayText.h"
#include "ui/UMain.h"
#include "ui/UserDialogs.h"

namespace {

constexpr int Subtitles = 100000;
constexpr int Runs = 3;

/// Confirms every file dialog with one name and reports any box on stderr.
class TBenchDialogs : public TUserDialogs {
public:
    std::string FileName;
    bool Execute(TFileDialog& dialog) override
    {
        dialog.SetFileName(FileName);
        return true;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    bool Confirm(const std::string&) override { return false; }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    void ShowWarning(const std::string& text) override { std::fprintf(stderr, "warning: %s\n", text.c_str()); }
};

double Milliseconds(const std::function<void()>& step)
{
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

QPushButton* Button(TfrmMain& form, const QString& caption)
{
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    std::abort();
}

/// The Original pane is the first pane in keyboard order after the Converted one: found by its read-only flag.
QPlainTextEdit* Pane(TfrmMain& form, bool readOnly)
{
    for (QPlainTextEdit* pane : form.findChildren<QPlainTextEdit*>())
        if (pane->isReadOnly() == readOnly)
            return pane;
    std::abort();
}

/// A bare QPlainTextEdit, set up as a pane is, filled while hidden and then shown: the cost a pane cannot avoid.
double BareSetPlainText(QPlainTextEdit& bare, const QString& text)
{
    return Milliseconds([&] {
        bare.hide();
        bare.setPlainText(text);
        bare.show();
    });
}

void Row(const char* name, double ours, double bare)
{
    std::printf("%-16s %10.1f %14.1f %8.2f\n", name, ours, bare, ours / bare);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "kalvero-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path folder = pattern;
    const std::string srt = GenerateSrt(Subtitles);
    const std::string sub = GenerateSub(Subtitles);
    std::ofstream((folder / "bench.srt").string(), std::ios::binary) << srt;
    std::ofstream((folder / "bench.sub").string(), std::ios::binary) << sub;

    TBenchDialogs dialogs;
    TfrmMain form(dialogs);
    form.show();
    // Set up as the panes are: no wrap, both scroll bars always there, no undo history.
    QPlainTextEdit bare(&form);
    bare.setLineWrapMode(QPlainTextEdit::NoWrap);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare.setUndoRedoEnabled(false);
    bare.setGeometry(Pane(form, true)->geometry());

    std::printf("%d subtitles: SubRip %zu bytes, MicroDVD %zu bytes; best of %d runs\n", Subtitles, srt.size(),
                sub.size(), Runs);
    std::printf("%-16s %10s %14s %8s\n", "step", "window ms", "setPlainText ms", "ratio");

    dialogs.FileName = (folder / "bench.sub").string();
    const double loadSub = Milliseconds([&] { Button(form, "1. Load (sub or srt)")->click(); });
    Row("Load MicroDVD", loadSub, BareSetPlainText(bare, DisplayString(sub)));

    dialogs.FileName = (folder / "bench.srt").string();
    const double loadSrt = Milliseconds([&] { Button(form, "1. Load (sub or srt)")->click(); });
    Row("Load SubRip", loadSrt, BareSetPlainText(bare, DisplayString(srt)));

    QLineEdit* first = nullptr;
    QLineEdit* last = nullptr;
    for (QLineEdit* edit : form.findChildren<QLineEdit*>())
        (first ? last : first) = edit;
    first->setText(QStringLiteral("00:00:02,000"));
    last->setText(QStringLiteral("83:20:00,000"));
    const double convert = Milliseconds([&] { Button(form, "2. Convert")->click(); });
    const QString converted = Pane(form, false)->toPlainText();
    Row("Convert SubRip", convert, BareSetPlainText(bare, converted));

    std::filesystem::remove_all(folder);
    return 0;
}
