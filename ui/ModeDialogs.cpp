#include "ui/ModeDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Error.h"
#include "core/FrameRate.h"
#include "textmodel/RetimeModes.h"

namespace {

/// A dialog with its caption, the window's font, and OK and Cancel below what is added to its layout.
struct TSmallDialog {
    QDialog Dialog;
    QVBoxLayout* Layout;
    QDialogButtonBox* Buttons;

    TSmallDialog(QWidget* owner, const QString& caption, const QString& title)
        : Dialog(owner),
          Layout(new QVBoxLayout(&Dialog)),
          Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog))
    {
        Dialog.setWindowTitle(caption + QStringLiteral(" — ") + title);
        if (owner)
            Dialog.setFont(owner->font());
        QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
        QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    }
    bool Run()
    {
        Layout->addWidget(Buttons);
        // Wide enough for the caption in the title bar and the sentence below the boxes.
        Dialog.setMinimumWidth(Dialog.fontMetrics().averageCharWidth() * 60);
        return Dialog.exec() == QDialog::Accepted;
    }
};

/// A drop-down of the standard frame rates that takes any typed rate, starting from text. Enter in it presses OK, as
/// in any box of a dialog, while OK is enabled.
QComboBox* RateBox(QWidget* parent, const std::string& text, QDialogButtonBox* buttons)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const TFrameRate& rate : StandardFrameRates())
        box->addItem(QString::fromLatin1(rate.Text));
    // No completion: Enter would take the selected text for a completion and put the first rate of the list in its
    // place, and the drop-down keeps Enter from the dialog's OK.
    box->setCompleter(nullptr);
    box->setCurrentText(QString::fromStdString(text));
    QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, buttons, [buttons] {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok); ok->isEnabled())
            ok->click();
    });
    return box;
}

} // namespace

std::optional<std::string> RunShiftDialog(QWidget* owner, const QString& title, const std::string& form,
                                          const std::string& text)
{
    TSmallDialog shift(owner, QStringLiteral("Shift by"), title);
    auto* caption = new QLabel(QStringLiteral("Shift every subtitle by (+ later, - earlier):"), &shift.Dialog);
    auto* value = new QLineEdit(QString::fromStdString(text), &shift.Dialog);
    value->setPlaceholderText(QString::fromStdString(form));
    value->selectAll();
    value->setFocus(Qt::OtherFocusReason);
    caption->setBuddy(value);
    shift.Layout->addWidget(caption);
    shift.Layout->addWidget(value);
    if (!shift.Run())
        return std::nullopt;
    return value->text().toUtf8().toStdString();
}

std::optional<TRateTexts> RunFrameRateDialog(QWidget* owner, const QString& title, const TRateTexts& rates)
{
    TSmallDialog change(owner, QStringLiteral("Change frame rate"), title);
    auto* form = new QFormLayout;
    QComboBox* from = RateBox(&change.Dialog, rates.From, change.Buttons);
    QComboBox* to = RateBox(&change.Dialog, rates.To, change.Buttons);
    form->addRow(QStringLiteral("The file was timed for:"), from);
    form->addRow(QStringLiteral("The video runs at:"), to);
    change.Layout->addLayout(form);
    auto* said = new QLabel(&change.Dialog);
    said->setWordWrap(true);
    said->setTextFormat(Qt::PlainText);
    change.Layout->addWidget(said);
    // The direction in words while both read as rates; else what is wrong, and no OK.
    const auto tell = [=, &change] {
        const std::string fromText = from->currentText().toUtf8().toStdString();
        const std::string toText = to->currentText().toUtf8().toStdString();
        bool ok = true;
        try {
            ReadRateChange(fromText, toText);
            said->setText(QString::fromStdString(RateChangeSentence(fromText, toText) + "."));
        } catch (const TError& wrong) {
            said->setText(QString::fromUtf8(wrong.what()));
            ok = false;
        }
        change.Buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    };
    QObject::connect(from, &QComboBox::currentTextChanged, &change.Dialog, tell);
    QObject::connect(to, &QComboBox::currentTextChanged, &change.Dialog, tell);
    tell();
    // The rate the file was timed for is typed over first.
    from->setFocus(Qt::OtherFocusReason);
    from->lineEdit()->selectAll();
    if (!change.Run())
        return std::nullopt;
    return TRateTexts{from->currentText().toUtf8().toStdString(), to->currentText().toUtf8().toStdString()};
}

std::optional<std::string> RunRateDialog(QWidget* owner, const QString& title, const std::string& question,
                                         const std::string& text)
{
    TSmallDialog ask(owner, QStringLiteral("Frame rate"), title);
    auto* said = new QLabel(QString::fromUtf8(question), &ask.Dialog);
    said->setWordWrap(true);
    said->setTextFormat(Qt::PlainText);
    QComboBox* rate = RateBox(&ask.Dialog, text, ask.Buttons);
    said->setBuddy(rate);
    ask.Layout->addWidget(said);
    ask.Layout->addWidget(rate);
    const auto check = [=, &ask] {
        bool ok = true;
        try {
            ReadTypedRate(rate->currentText().toUtf8().toStdString());
        } catch (const TError&) {
            ok = false;
        }
        ask.Buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    };
    QObject::connect(rate, &QComboBox::currentTextChanged, &ask.Dialog, check);
    check();
    rate->setFocus(Qt::OtherFocusReason);
    rate->lineEdit()->selectAll();
    if (!ask.Run())
        return std::nullopt;
    return rate->currentText().toUtf8().toStdString();
}
