// Kalvero's window program: the application, its one window, and the event loop.
#include <QApplication>

#include <iostream>

#include "app/CommandLine.h"
#include "ui/AppIcon.h"
#include "ui/QtUserDialogs.h"
#include "ui/UMain.h"

int main(int argc, char* argv[])
{
    if (const std::optional<std::string> info = InfoOptionText({argv + 1, argv + argc})) {
        std::cout << *info << std::flush;
        return std::cout ? 0 : 1;
    }
    QApplication application(argc, argv);
    SetApplicationIcon();
    TQtUserDialogs dialogs;
    TfrmMain window(dialogs);
    frmMain = &window;
    dialogs.SetOwner(&window);
    window.show();
    application.exec();
    return 0;
}
