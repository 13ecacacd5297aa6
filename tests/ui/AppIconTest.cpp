// The icon that the window program gives itself for the taskbar.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTest>

#include "ui/AppIcon.h"

class AppIconTest : public QObject {
    Q_OBJECT
private slots:
    void iconHasEverySizeDrawn();
};

void AppIconTest::iconHasEverySizeDrawn()
{
    SetApplicationIcon();
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{32, 32}, {48, 48}, {64, 64}, {128, 128}}));
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        // Drawn, not blank: the middle of the clock face is opaque and the corners are clear.
        QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.kalvero.Kalvero"));
}

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
