/*
 * Runs Qt's file dialog from stored state and writes the user's choice back. Execute turns the
 * filter text into Qt's entries, takes the folder from StartFolder, and changes the stored name
 * and entry only after a confirmation, so a cancelled dialog leaves both as they were.
 */
#include "ui/FileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

QStringList QtNameFilters(std::string_view filter)
{
    const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
    QStringList filters;
    // A last part without a partner is dropped, so an empty filter, which splits into one empty
    // part, gives no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters;
}

int FilterIndexOf(TFormat format)
{
    // Positions in TFileDialog::Filter, not in ReferenceFilter, whose second entry lists films and
    // sound.
    return format == TFormat::MicroDvd ? 2 : 3;
}

std::string TFileDialog::StartFolder() const
{
    if (FFileName.empty())
        return FInitialDir;
    const QFileInfo stored(QFile::decodeName(QByteArray::fromStdString(FFileName)));
    return QFile::encodeName(stored.absolutePath()).toStdString();
}

bool TFileDialog::Execute(QWidget* owner)
{
    QFileDialog dialog(owner);
    const bool open = FKind != TFileDialogKind::Save;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Any name may be chosen, existing or not; Save asks its own question about replacing.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString());
    const QStringList filters = QtNameFilters(FKind == TFileDialogKind::Reference ? ReferenceFilter : Filter);
    dialog.setNameFilters(filters);
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FFilterIndex - 1]);
    if (const std::string folder = StartFolder(); !folder.empty())
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (!FFileName.empty())
        dialog.selectFile(QFileInfo(QFile::decodeName(QByteArray::fromStdString(FFileName))).fileName());
    // Centred across the monitor that shows the window, a third of the free height above.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = dialog.sizeHint();
        // In a free area of 1920 by 1040, a dialog of 800 by 600 lands 560 from the left and 146
        // from the top.
        dialog.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 3);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FFileName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    // indexOf gives -1 for an entry not in the list, which becomes 0 here and then 1.
    FFilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (FFilterIndex < 1)
        FFilterIndex = 1;
    return true;
}
