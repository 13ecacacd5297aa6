// The real dialogs and boxes, on Qt Widgets.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <string>

#include "ui/UserDialogs.h"

class QWidget;

/// The Qt file dialogs and message boxes, modal over the owner window and captioned with the application title.
class TQtUserDialogs : public TUserDialogs {
public:
    /// The title comes from the running executable's path.
    TQtUserDialogs();
    ~TQtUserDialogs() override;

    /// The window over which the dialogs and boxes open.
    void SetOwner(QWidget* owner) noexcept { FOwner = owner; }
    const std::string& Title() const noexcept { return FTitle; }

    bool Execute(TFileDialog& dialog) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    TSaveAnswer AskToSave(const std::string& question, bool canSave) override;
    void ShowProgress(const std::string& stage, int percent) override;
    void CloseProgress() override;
    /// About half a second: quicker work shows only the busy cursor.
    int ProgressDelay() const override { return 500; }

private:
    /// A box with the caption, the icon (a QMessageBox::Icon) and one "OK".
    void ShowBox(int icon, const QString& caption, const std::string& text);

    QWidget* FOwner = nullptr;
    std::string FTitle;
    // The owner window holds the dialog as its Qt child and may delete it first, at the end of the program.
    QPointer<QProgressDialog> FProgress;
};
