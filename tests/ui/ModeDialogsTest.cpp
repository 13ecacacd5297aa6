// The small dialogs themselves, driven by the keys a user presses: Enter takes what the box shows, Escape gives
// nothing back.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/ModeDialogs.h"

namespace {

/// Runs keys on the dialog once it is open, then closes whatever is still open so that no test hangs.
void WhenOpen(const std::function<void(QDialog&)>& keys)
{
    QTimer::singleShot(0, [keys] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        keys(*dialog);
        if (QApplication::activeModalWidget() == dialog)
            dialog->done(QDialog::Rejected + 100);
    });
}

/// Types text over the box that has the focus, as the user would.
void TypeOver(QDialog& dialog, const QString& text)
{
    QWidget* focus = dialog.focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, text);
}

/// "25 -> 23.976", or "none" for a cancelled dialog.
QString Rates(const std::optional<TRateTexts>& rates)
{
    return rates ? QString::fromStdString(rates->From + " -> " + rates->To) : QStringLiteral("none");
}

} // namespace

class ModeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void enterTakesTheRateShown();
    void enterTakesBothRatesShown();
    void enterTakesTheShift();
};

void ModeDialogsTest::enterTakesTheRateShown()
{
    const std::string question = "At what rate do its frames run?";
    // The rate it starts from, a standard one typed, and one of no list.
    WhenOpen([](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); });
    QCOMPARE(RunRateDialog(nullptr, "Kalvero", question, "25"), std::optional<std::string>("25"));
    WhenOpen([](QDialog& dialog) {
        TypeOver(dialog, "29.97");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(RunRateDialog(nullptr, "Kalvero", question, "25"), std::optional<std::string>("29.97"));
    WhenOpen([](QDialog& dialog) {
        TypeOver(dialog, "24000/1001");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Enter);
    });
    QCOMPARE(RunRateDialog(nullptr, "Kalvero", question, "25"), std::optional<std::string>("24000/1001"));
    // What is no rate is not taken by Enter; Escape cancels.
    WhenOpen([](QDialog& dialog) {
        TypeOver(dialog, "fast");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(RunRateDialog(nullptr, "Kalvero", question, "25"), std::nullopt);
}

void ModeDialogsTest::enterTakesBothRatesShown()
{
    WhenOpen([](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); });
    QCOMPARE(Rates(RunFrameRateDialog(nullptr, "Kalvero", {"25", "23.976"})), QStringLiteral("25 -> 23.976"));
    WhenOpen([](QDialog& dialog) {
        TypeOver(dialog, "24");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        TypeOver(dialog, "30");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(Rates(RunFrameRateDialog(nullptr, "Kalvero", {"25", "23.976"})), QStringLiteral("24 -> 30"));
}

void ModeDialogsTest::enterTakesTheShift()
{
    WhenOpen([](QDialog& dialog) {
        TypeOver(dialog, "-00:00:01,000");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(RunShiftDialog(nullptr, "Kalvero", "+hh:mm:ss,mmm", "+00:00:02,500"),
             std::optional<std::string>("-00:00:01,000"));
}

QTEST_MAIN(ModeDialogsTest)
#include "ModeDialogsTest.moc"
