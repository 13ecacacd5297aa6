/*
 * Turns plain-string requests into modal Qt boxes that block until answered, and hands the answers
 * back as plain values. Messages, warnings and errors share one routine, while the questions add
 * their own buttons and compare the clicked one by pointer. File, shift and frame-rate dialogs are
 * passed on together with the owner window. Only the progress dialog lives on between calls: it is
 * built on first use, then updated, hidden and shown again.
 */
#include "ui/QtUserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

#include "ui/DisplayText.h"
#include "ui/ModeDialogs.h"

namespace {

/// Places a box in the middle of the screen that shows its owner.
void CentreOnScreen(QMessageBox& box, QWidget* owner)
{
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A box not yet shown has no final size, so it is laid out first; otherwise the halves below
    // would be taken from the wrong width and height.
    box.adjustSize();
    const QRect area = screen->availableGeometry();
    // With the centre at (960, 540), a box of 400 by 200 gets its top left corner at (760, 440).
    box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
}

} // namespace

TQtUserDialogs::TQtUserDialogs() = default;

TQtUserDialogs::~TQtUserDialogs()
{
    // The pointer reads null once the owner window has deleted its child, and deleting null does
    // nothing.
    delete FProgress.data();
}

bool TQtUserDialogs::Execute(TFileDialog& dialog)
{
    return dialog.Execute(FOwner);
}

void TQtUserDialogs::ShowMessage(const std::string& text)
{
    ShowBox(QMessageBox::NoIcon, text);
}

bool TQtUserDialogs::Confirm(const std::string& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(Title), DisplayString(question), QMessageBox::NoButton,
                    FOwner);
    // Otherwise Qt guesses the format, and a text that looks like HTML would be drawn as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    CentreOnScreen(box, FOwner);
    box.exec();
    // Esc and the close box both give No; only a press of "&Yes" answers Yes.
    return box.clickedButton() == yes;
}

void TQtUserDialogs::ShowError(const std::string& text)
{
    ShowBox(QMessageBox::Critical, text);
}

void TQtUserDialogs::ShowWarning(const std::string& text)
{
    ShowBox(QMessageBox::Warning, text);
}

void TQtUserDialogs::ShowBox(int icon, const std::string& text)
{
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), QString::fromLatin1(Title), DisplayString(text),
                    QMessageBox::NoButton, FOwner);
    box.setTextFormat(Qt::PlainText);
    // One "OK" that answers both Enter and Esc.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    CentreOnScreen(box, FOwner);
    box.exec();
}

TSaveAnswer TQtUserDialogs::AskToSave(const std::string& question, bool canSave)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(Title), DisplayString(question), QMessageBox::NoButton,
                    FOwner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* save = canSave ? box.addButton(QStringLiteral("&Save"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter never discards: without a Save button it falls to Cancel.
    box.setDefaultButton(save ? save : cancel);
    box.setEscapeButton(cancel);
    CentreOnScreen(box, FOwner);
    box.exec();
    // When Save is not offered the pointer is null, and a null clicked button must not match it.
    if (save && box.clickedButton() == save)
        return TSaveAnswer::Save;
    return box.clickedButton() == discard ? TSaveAnswer::Discard : TSaveAnswer::Cancel;
}

std::optional<std::string> TQtUserDialogs::AskShift(const std::string& form, const std::string& text)
{
    return RunShiftDialog(FOwner, QString::fromLatin1(Title), form, text);
}

std::optional<TRateTexts> TQtUserDialogs::AskFrameRates(const TRateTexts& rates)
{
    return RunFrameRateDialog(FOwner, QString::fromLatin1(Title), rates);
}

std::optional<std::string> TQtUserDialogs::AskFrameRate(const std::string& question, const std::string& text)
{
    return RunRateDialog(FOwner, QString::fromLatin1(Title), question, text);
}

void TQtUserDialogs::ShowProgress(const std::string& stage, int percent)
{
    if (!FProgress) {
        FProgress = new QProgressDialog(FOwner);
        FProgress->setWindowTitle(QString::fromLatin1(Title));
        // The work cannot be stopped half-way: no cancel button, and the close box does nothing.
        FProgress->setCancelButton(nullptr);
        FProgress->setWindowFlags(FProgress->windowFlags() & ~Qt::WindowCloseButtonHint);
        FProgress->setWindowModality(Qt::WindowModal);
        // At 100 percent the dialog would otherwise reset and hide itself between two stages; it
        // stays until CloseProgress.
        FProgress->setAutoClose(false);
        FProgress->setAutoReset(false);
        FProgress->setMinimumDuration(0);
        FProgress->setMinimumWidth(320);
    }
    FProgress->setLabelText(DisplayString(stage));
    // An unknown share shows a busy bar.
    FProgress->setRange(0, percent < 0 ? 0 : 100);
    // A percent of -1 leaves the range at 0 to 0, and 40 sets 40 of 100. On a modal dialog
    // setValue also processes pending events, so handlers may run before this returns.
    if (percent >= 0)
        FProgress->setValue(percent);
    if (!FProgress->isVisible())
        FProgress->show();
}

void TQtUserDialogs::CloseProgress()
{
    // Hidden, not deleted, so the next ShowProgress reuses it.
    if (FProgress)
        FProgress->hide();
}
