/*
 * Builds a table of sync points whose first three columns are fixed text and whose last holds a
 * line edit per row. Showing rows rebuilds cells and boxes, and each box's signals are wired to
 * two callbacks, one for typed text and one for Enter in the last row. Rows carry no identity of
 * their own: a box is matched to its row by comparing pointers through NewBox. The sizing methods
 * rely on earlier steps, since the needed width comes from the last FitColumns and the shown
 * height from the row height that Show sets.
 */
#include "ui/PointTable.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

namespace {

// The order here is also that of the header labels and of the widths in FitColumns, so a new
// column has to be added in all three; ColumnCount stays last to hold the count.
enum TColumn { NumberColumn, LineColumn, OldColumn, NewColumn, ColumnCount };

/// A cell that shows text and cannot be edited.
QTableWidgetItem* ShownCell(const QString& text, const QString& note)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(note);
    return item;
}

} // namespace

TPointTable::TPointTable(QWidget* parent) : FView(new QTableWidget(0, ColumnCount, parent))
{
    FView->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Line"), QStringLiteral("Old"),
                                      QStringLiteral("New")});
    FView->horizontalHeaderItem(NumberColumn)->setToolTip(QStringLiteral("The subtitle's number"));
    FView->horizontalHeaderItem(LineColumn)->setToolTip(QStringLiteral("Its line of the file"));
    FView->horizontalHeaderItem(OldColumn)->setToolTip(QStringLiteral("Its start in the file"));
    FView->horizontalHeaderItem(NewColumn)->setToolTip(QStringLiteral("The value it goes to: type it here"));
    FView->verticalHeader()->hide();
    FView->horizontalHeader()->setHighlightSections(false);
    FView->horizontalHeader()->setSectionsClickable(false);
    FitColumns(QStringLiteral("00:00:00,000"));
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells never open an editor of their own; typing happens only in the line edits that Show
    // puts into the last column.
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setWordWrap(false);
    FView->setTabKeyNavigation(false);
    FView->setAccessibleName(QStringLiteral("Sync points"));
    // Its width is the column's, which NeededWidth tells; its height is set by the rows it shows.
    FView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TPointTable::Show(const std::vector<TRow>& rows)
{
    FView->clearContents();
    // The rows must exist before the cells are set, because the table ignores an item for a row it
    // lacks.
    FView->setRowCount(static_cast<int>(rows.size()));
    // Measured anew on each call, so a changed font takes effect with the next Show; ShownHeight
    // reads this height back.
    const int height = QFontMetrics(FView->font()).height() + 6;
    FView->verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TRow& shown = rows[static_cast<std::size_t>(row)];
        FView->setItem(row, NumberColumn, ShownCell(shown.Number, shown.Note));
        FView->setItem(row, LineColumn, ShownCell(shown.Line, shown.Note));
        FView->setItem(row, OldColumn, ShownCell(shown.Old, shown.Note));
        // An empty item lies under the box, so that scrollToItem in EditNew has something to aim
        // at.
        FView->setItem(row, NewColumn, ShownCell({}, shown.Note));
        auto* box = new QLineEdit(shown.New);
        box->setFrame(false);
        box->setToolTip(shown.Note);
        box->setAccessibleName(QStringLiteral("New value of sync point %1").arg(row + 1));
        // The row is found when the box speaks, so that rows shown later take their own numbers.
        QObject::connect(box, &QLineEdit::textEdited, FView, [this, box](const QString& text) {
            for (int at = 0; at < FView->rowCount(); ++at)
                if (NewBox(at) == box && FEdited)
                    FEdited(at, text);
        });
        QObject::connect(box, &QLineEdit::returnPressed, FView, [this, box] {
            for (int at = 0; at < FView->rowCount(); ++at) {
                if (NewBox(at) != box)
                    continue;
                if (at + 1 < FView->rowCount())
                    EditNew(at + 1);
                else if (FAtEnd)
                    FAtEnd();
                return;
            }
        });
        // The table takes ownership of the box.
        FView->setCellWidget(row, NewColumn, box);
    }
}

int TPointTable::RowCount() const
{
    return FView->rowCount();
}

QLineEdit* TPointTable::NewBox(int row) const
{
    return qobject_cast<QLineEdit*>(FView->cellWidget(row, NewColumn));
}

void TPointTable::EditAgain()
{
    if (FEditing && FEditing->isVisible()) {
        FEditing->setFocus(Qt::OtherFocusReason);
        FEditing->selectAll();
    }
}

void TPointTable::EditNew(int row)
{
    QLineEdit* box = NewBox(row);
    // Remembered even when null, so that after a row without a box EditAgain does nothing rather
    // than return to an earlier one.
    FEditing = box;
    if (!box)
        return;
    FView->setCurrentCell(row, NewColumn);
    FView->scrollToItem(FView->item(row, NewColumn));
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

int TPointTable::ActiveRow() const
{
    for (int row = 0; row < FView->rowCount(); ++row)
        if (NewBox(row) && NewBox(row)->hasFocus())
            return row;
    return FView->currentRow();
}

int TPointTable::RowAt(const QPoint& at) const
{
    // Only the height counts: a point beside the columns still finds its row.
    return FView->rowAt(at.y());
}

void TPointTable::FitColumns(const QString& widest)
{
    const QFontMetrics metrics(FView->font());
    const QFontMetrics header(FView->horizontalHeader()->font());
    // Each text with the margins that a cell draws around it, and a little air.
    const int margin = 2 * (FView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    const auto width = [&](const QString& title, const QString& sample) {
        return std::max(header.horizontalAdvance(title), metrics.horizontalAdvance(sample)) + margin;
    };
    const int widths[ColumnCount] = {width(QStringLiteral("#"), QStringLiteral("#9999")),
                                     width(QStringLiteral("Line"), QStringLiteral("99999")),
                                     width(QStringLiteral("Old"), widest), width(QStringLiteral("New"), widest)};
    for (int column = 0; column < ColumnCount; ++column) {
        // The last column takes whatever width is left, yet its wanted width still counts in
        // FNeeded.
        FView->horizontalHeader()->setSectionResizeMode(column, column == NewColumn ? QHeaderView::Stretch
                                                                                    : QHeaderView::Fixed);
        FView->horizontalHeader()->resizeSection(column, widths[column]);
    }
    FView->horizontalHeader()->setMinimumSectionSize(std::min({widths[0], widths[1], widths[2]}));
    FNeeded = widths[0] + widths[1] + widths[2] + widths[3];
}

int TPointTable::NeededWidth(int rows) const
{
    // The scroll bar takes its room only when the rows need it.
    const int scrollBar = rows > ShownRows ? FView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return FNeeded + scrollBar + 2 * FView->frameWidth();
}

int TPointTable::ShownHeight(int rows) const
{
    // An empty table keeps the height of one row, and 20 rows get that of 8.
    return FView->horizontalHeader()->sizeHint().height() +
           std::clamp(rows, 1, ShownRows) * FView->verticalHeader()->defaultSectionSize() + 2 * FView->frameWidth();
}
