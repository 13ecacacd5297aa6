// The ways the window speaks with the user: the two file dialogs and the four boxes.
#pragma once

#include <string>

#include "ui/FileDialog.h"

/// Given to the window from outside: the real Qt dialogs in the program, a scripted fake in tests.
class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;

    /// Runs a file dialog from its stored name and entry; on confirmation stores the choice in it and gives true.
    virtual bool Execute(TFileDialog& dialog) = 0;
    /// The plain message box: the text unchanged, one "OK".
    virtual void ShowMessage(const std::string& text) = 0;
    /// The confirmation box with "&Yes" and "&No"; true only when "&Yes" was pressed.
    virtual bool Confirm(const std::string& question) = 0;
    /// The error box, showing the text as given (the window has applied the period rule).
    virtual void ShowError(const std::string& text) = 0;
    /// The warning box: caption "Warning", the warning icon, the text as given, one "OK".
    virtual void ShowWarning(const std::string& text) = 0;
};
