// The list of sync points beside the value boxes: a row a point, its new value in a box of its own.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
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
    /// The row whose box has the focus, else the view's current row, else -1.
    int ActiveRow() const;
    /// The row at a point of the view's viewport, or -1.
    int RowAt(const QPoint& at) const;
    /// Called with the row and the box's text each time the user changes a new value.
    void OnEdited(std::function<void(int row, const QString& text)> edited) { FEdited = std::move(edited); }
    /// Called when Enter is pressed in the last row's box.
    void OnEnterAtEnd(std::function<void()> atEnd) { FAtEnd = std::move(atEnd); }
    /// The width that shows every column whole with a vertical scroll bar beside them, for values as wide as widest.
    int NeededWidth(const QString& widest) const;

private:
    QTableWidget* FView;
    std::function<void(int, const QString&)> FEdited;
    std::function<void()> FAtEnd;
};
