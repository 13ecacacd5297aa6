// The real dialogs and boxes, on Qt Widgets.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <string>

#include "ui/UserDialogs.h"

class QWidget;

/// The Qt file dialogs and message boxes, modal over the owner window, every box captioned "Kalvero".
class TQtUserDialogs : public TUserDialogs {
public:
    /// The caption of every box and of the progress dialog.
    static constexpr const char* Title = "Kalvero";

    TQtUserDialogs();
    ~TQtUserDialogs() override;

    /// The window over which the dialogs and boxes open.
    void SetOwner(QWidget* owner) noexcept { FOwner = owner; }

    bool Execute(TFileDialog& dialog) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    TSaveAnswer AskToSave(const std::string& question, bool canSave) override;
    std::optional<std::string> AskShift(const std::string& form, const std::string& text) override;
    std::optional<TRateTexts> AskFrameRates(const TRateTexts& rates) override;
    std::optional<std::string> AskFrameRate(const std::string& question, const std::string& text) override;
    void ShowProgress(const std::string& stage, int percent) override;
    void CloseProgress() override;
    /// About half a second: quicker work shows only the busy cursor.
    int ProgressDelay() const override { return 500; }

private:
    /// A box with the icon (a QMessageBox::Icon) and one "OK".
    void ShowBox(int icon, const std::string& text);

    QWidget* FOwner = nullptr;
    // The owner window holds the dialog as its Qt child and may delete it first, at the end of the program.
    QPointer<QProgressDialog> FProgress;
};
