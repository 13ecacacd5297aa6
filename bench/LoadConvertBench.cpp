// Load and Convert through the window, headless, each against a bare QPlainTextEdit::setPlainText of the same text.
//   kalvero-load-convert-bench [--subtitles N] [--runs N] [FILE...]
// Without FILE it loads generated SubRip and MicroDVD files of N subtitles (100,000) and converts the SubRip one, by
// its two values and then by three sync points; with FILE it loads each file given. Every step is the best of --runs
// runs (3).
#include <QApplication>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include <getopt.h>

#include "bench/SubGenerator.h"
#include "ui/DisplayText.h"
#include "ui/UMain.h"
#include "ui/UserDialogs.h"

namespace {

int Runs = 3;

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
    TSaveAnswer AskToSave(const std::string&, bool) override { return TSaveAnswer::Discard; }
    std::optional<std::string> AskShift(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<TRateTexts> AskFrameRates(const TRateTexts&) override { return std::nullopt; }
    std::optional<std::string> AskFrameRate(const std::string&, const std::string&) override { return std::nullopt; }
    // The progress dialog is timed: the first moment it shows, counted from the start of the step.
    void ShowProgress(const std::string&, int) override
    {
        if (ProgressShownAfter < 0)
            ProgressShownAfter =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - StepStart).count();
    }
    void CloseProgress() override {}
    int ProgressDelay() const override { return 500; }
    std::chrono::steady_clock::time_point StepStart;
    double ProgressShownAfter = -1;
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

/// Runs a step through the window, noting when its progress dialog shows.
double WindowStep(TBenchDialogs& dialogs, const std::function<void()>& step)
{
    return Milliseconds([&] {
        dialogs.ProgressShownAfter = -1;
        dialogs.StepStart = std::chrono::steady_clock::now();
        step();
    });
}

/// When the last run of a step showed its progress dialog.
void ProgressRow(const TBenchDialogs& dialogs)
{
    if (dialogs.ProgressShownAfter >= 0)
        std::printf("%-16s %10.1f\n", "  progress shown", dialogs.ProgressShownAfter);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    int subtitles = 100000;
    const option options[] = {{"subtitles", required_argument, nullptr, 's'},
                              {"runs", required_argument, nullptr, 'r'},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    for (int code; (code = getopt_long(argc, argv, "s:r:h", options, nullptr)) != -1;) {
        if (code == 's' || code == 'r') {
            const int value = std::atoi(optarg);
            if (value < 1) {
                std::fprintf(stderr, "kalvero-load-convert-bench: --%s needs a count of 1 or more\n",
                             code == 's' ? "subtitles" : "runs");
                return 2;
            }
            (code == 's' ? subtitles : Runs) = value;
        } else {
            std::fprintf(code == 'h' ? stdout : stderr,
                         "Usage: kalvero-load-convert-bench [--subtitles N] [--runs N] [FILE...]\n");
            return code == 'h' ? 0 : 2;
        }
    }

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
    const auto load = [&](const std::string& fileName) {
        dialogs.FileName = fileName;
        return WindowStep(dialogs, [&] { Button(form, "1. Load (sub or srt)")->click(); });
    };

    if (optind < argc) {
        std::printf("best of %d runs\n%-16s %10s %14s %8s\n", Runs, "file", "window ms", "setPlainText ms", "ratio");
        for (int i = optind; i < argc; ++i) {
            const double ours = load(std::filesystem::absolute(argv[i]).string());
            // The bare pane gets the characters that the Original pane shows.
            Row(std::filesystem::path(argv[i]).filename().c_str(), ours,
                BareSetPlainText(bare, Pane(form, true)->toPlainText()));
        }
        return 0;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "kalvero-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path folder = pattern;
    const std::string srt = GenerateSrt(subtitles);
    const std::string sub = GenerateSub(subtitles);
    std::ofstream((folder / "bench.srt").string(), std::ios::binary) << srt;
    std::ofstream((folder / "bench.sub").string(), std::ios::binary) << sub;

    std::printf("%d subtitles: SubRip %zu bytes, MicroDVD %zu bytes; best of %d runs\n", subtitles, srt.size(),
                sub.size(), Runs);
    std::printf("%-16s %10s %14s %8s\n", "step", "window ms", "setPlainText ms", "ratio");

    const double loadSub = load((folder / "bench.sub").string());
    Row("Load MicroDVD", loadSub, BareSetPlainText(bare, DisplayString(sub)));
    ProgressRow(dialogs);

    const double loadSrt = load((folder / "bench.srt").string());
    Row("Load SubRip", loadSrt, BareSetPlainText(bare, DisplayString(srt)));
    ProgressRow(dialogs);

    QLineEdit* first = nullptr;
    QLineEdit* last = nullptr;
    for (QLineEdit* edit : form.findChildren<QLineEdit*>())
        (first ? last : first) = edit;
    first->setText(QStringLiteral("00:00:02,000"));
    last->setText(QStringLiteral("83:20:00,000"));
    const double convert = WindowStep(dialogs, [&] { Button(form, "2. Convert")->click(); });
    const QString converted = Pane(form, false)->toPlainText();
    Row("Convert SubRip", convert, BareSetPlainText(bare, converted));
    ProgressRow(dialogs);

    // The same file by three sync points chosen in the Original pane, at its start, middle and end.
    const int lines = Pane(form, true)->document()->blockCount();
    for (const int line : {1, lines / 2, lines - 2}) {
        const std::unique_ptr<QMenu> menu = form.OriginalMenu(line);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Add sync point here"))
                action->trigger();
    }
    const double byPoints = WindowStep(dialogs, [&] { Button(form, "2. Convert")->click(); });
    Row("Convert 3 points", byPoints, BareSetPlainText(bare, Pane(form, false)->toPlainText()));
    ProgressRow(dialogs);

    std::filesystem::remove_all(folder);
    return 0;
}
