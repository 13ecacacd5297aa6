/*
 * Registers the icon resource first, because the ":/icons" paths added in the loop resolve only
 * once it is registered.
 */
#include "ui/AppIcon.h"

#include <QApplication>
#include <QIcon>

void SetApplicationIcon()
{
    Q_INIT_RESOURCE(kalvero_icon);
    QIcon icon;
    for (const int size : {KALVERO_ICON_SIZES})
        icon.addFile(QStringLiteral(":/icons/kalvero-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral(KALVERO_APP_ID));
}
