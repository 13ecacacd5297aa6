// Kalvero's window program: the application, its one window, and the event loop.
#include <QApplication>

#include "ui/QtUserDialogs.h"
#include "ui/UMain.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TQtUserDialogs dialogs;
    TfrmMain window(dialogs);
    frmMain = &window;
    dialogs.SetOwner(&window);
    window.show();
    application.exec();
    return 0;
}
