// Kalvero's window program: the application, its one window with the file named on the command line, and the event loop.
#include <QApplication>
#include <QSettings>

#include <iostream>

#include "app/CommandLine.h"
#include "process/LastCatch.h"
#include "process/SignalPolicy.h"
#include "ui/AppIcon.h"
#include "ui/QtUserDialogs.h"
#include "ui/UMain.h"

namespace {

int Run(int& argc, char* argv[])
{
    const TWindowCommand command = ParseWindowCommand({argv + 1, argv + argc});
    if (command.Info) {
        std::cout << *command.Info << std::flush;
        return std::cout ? 0 : 1;
    }
    if (!command.Error.empty()) {
        std::cerr << "kalvero: " << command.Error << '\n'
                  << WindowUsageLine << '\n'
                  << "Try 'kalvero --help' for more information.\n";
        return 2;
    }
    SetSignalPolicy(TProgram::Window);
    QApplication application(argc, argv);
    SetApplicationIcon();
    TQtUserDialogs dialogs;
    // What the window remembers between runs: its size and place, the last folder and the recent files.
    QSettings settings(QStringLiteral("Kalvero"), QStringLiteral("kalvero"));
    TfrmMain window(dialogs, &settings);
    dialogs.SetOwner(&window);
    window.show();
    // "kalvero FILE" loads FILE as if it had been chosen in the open-file dialog.
    if (command.File)
        window.LoadFile(*command.File);
    application.exec();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // A failure that the window's handlers did not catch ends the program with one line, no temporary file left.
    return RunCatchingAll("kalvero", [&] { return Run(argc, argv); });
}
