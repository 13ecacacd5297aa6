// The list of sync points beside the value boxes: a row a point, its new value in a box of its own.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QPoint;
class QTableWidget;
class QWidget;

/// Each row shows a point's subtitle, by its number and its line of the file, its old value, and its new value in a
/// box that the user types in; Enter in a box moves on to the next row's box. Only what the user types is told.
class TPointTable {
public:
    /// What a row shows; Number and Line are empty for a point at which no subtitle starts.
    struct TRow {
        QString Number;
        QString Line;
        QString Old;
        QString New;
        /// Shown as the row's tool tip when there is one.
        QString Note;
    };

    explicit TPointTable(QWidget* parent);

    QTableWidget* View() const noexcept { return FView; }
    /// Shows the rows in place of those shown.
    void Show(const std::vector<TRow>& rows);
    int RowCount() const;
    /// The box of a row's new value.
    QLineEdit* NewBox(int row) const;
    /// Gives the box of a row the focus with its text selected, scrolled into view.
    void EditNew(int row);
    /// The box that EditNew gave the focus last takes it again, while it is shown: after a menu that took the focus
    /// away when it closed.
    void EditAgain();
    /// The row whose box has the focus, else the view's current row, else -1.
    int ActiveRow() const;
    /// The row at a point of the view's viewport, or -1.
    int RowAt(const QPoint& at) const;
    /// Called with the row and the box's text each time the user changes a new value.
    void OnEdited(std::function<void(int row, const QString& text)> edited) { FEdited = std::move(edited); }
    /// Called when Enter is pressed in the last row's box.
    void OnEnterAtEnd(std::function<void()> atEnd) { FAtEnd = std::move(atEnd); }
    /// Makes the columns as wide as their texts need, the old and the new value as wide as widest.
    void FitColumns(const QString& widest);
    /// How many rows show at once; more scroll.
    static constexpr int ShownRows = 8;
    /// The width that shows every column whole, with the scroll bar beside them that so many rows need.
    int NeededWidth(int rows) const;
    /// The height that shows so many rows, ShownRows at the most, below the column captions.
    int ShownHeight(int rows) const;

private:
    QTableWidget* FView;
    QPointer<QLineEdit> FEditing;
    int FNeeded = 0;
    std::function<void(int, const QString&)> FEdited;
    std::function<void()> FAtEnd;
};
