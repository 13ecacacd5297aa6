#include "ui/SyncStripView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

/// The captions of the two cue tracks.
const QString BeforeCaption = QStringLiteral("Before");
const QString AfterCaption = QStringLiteral("After");

/// How far a press may move and still be a click, in pixels.
constexpr int ClickSlack = 3;

} // namespace

TSyncStripView::TSyncStripView(QWidget* parent) : QWidget(parent), FReferenceCaption(QStringLiteral("Speech"))
{
    setAccessibleName(QStringLiteral("Speech and cues"));
    setToolTip(QStringLiteral("Wheel: scroll · Ctrl+wheel: zoom · drag: move · click a cue: its line"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(false);
}

void TSyncStripView::SetReferenceCaption(const QString& caption)
{
    FReferenceCaption = caption;
    updateGeometry();
    update();
}

int TSyncStripView::RowHeight() const
{
    return fontMetrics().height() + 4;
}

int TSyncStripView::RowTop(int row) const
{
    return 2 + row * (RowHeight() + 2);
}

QRect TSyncStripView::TrackArea() const
{
    const QFontMetrics metrics = fontMetrics();
    int caption = 0;
    for (const QString& text : {FReferenceCaption, BeforeCaption, AfterCaption})
        caption = std::max(caption, metrics.horizontalAdvance(text));
    const int left = caption + 12;
    return QRect(left, RowTop(0), std::max(1, width() - left - 4), RowTop(3) - RowTop(0));
}

std::optional<TStripTrack> TSyncStripView::TrackAt(int y) const
{
    for (int row = 0; row < 3; ++row)
        if (y >= RowTop(row) && y < RowTop(row) + RowHeight())
            return static_cast<TStripTrack>(row);
    return std::nullopt;
}

QSize TSyncStripView::sizeHint() const
{
    return {400, RowTop(4) + 2};
}

QSize TSyncStripView::minimumSizeHint() const
{
    return {120, RowTop(4) + 2};
}

void TSyncStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const QRect area = TrackArea();
    const int width = area.width();
    const int rowHeight = RowHeight();
    const std::array<QString, 3> captions{FReferenceCaption, BeforeCaption, AfterCaption};
    // Speech in a green that reads on light and dark themes, the cues before in grey, after in the highlight colour.
    const std::array<QColor, 3> inks{QColor(46, 160, 67), colours.color(QPalette::Mid),
                                     colours.color(QPalette::Highlight)};
    for (int row = 0; row < 3; ++row) {
        const int top = RowTop(row);
        const auto track = static_cast<TStripTrack>(row);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(QRect(4, top, area.left() - 8, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, captions[row]);
        painter.fillRect(QRect(area.left(), top, width, rowHeight), colours.color(QPalette::AlternateBase));
        for (const TStripBar& bar : FStrip.Bars(track, width)) {
            // The reference's level is its height; a cue fills its row.
            const int height = std::max(1, static_cast<int>(std::lround(bar.Level * rowHeight)));
            painter.fillRect(QRect(area.left() + bar.X0, top + rowHeight - height, bar.X1 - bar.X0, height), inks[row]);
        }
        // The subtitle at the caret stands out.
        if (const std::optional<TStripBar> current = FStrip.CurrentBar(track, width)) {
            painter.setPen(QPen(colours.color(QPalette::Text), 1));
            painter.setBrush(colours.color(QPalette::Link));
            painter.drawRect(QRect(area.left() + current->X0, top, current->X1 - current->X0, rowHeight - 1));
            painter.setBrush(Qt::NoBrush);
        }
    }
    // The axis and its ticks.
    const int axis = RowTop(3);
    painter.setPen(colours.color(QPalette::Text));
    painter.drawLine(area.left(), axis, area.right(), axis);
    const QFontMetrics metrics = fontMetrics();
    const int gap = metrics.horizontalAdvance(QStringLiteral("0:00:00")) + 16;
    painter.setClipRect(QRect(area.left(), 0, width, height()));
    for (const TStripTick& tick : FStrip.Ticks(width, gap)) {
        const int x = area.left() + tick.X;
        painter.drawLine(x, axis, x, axis + 6);
        // Each label starts just right of its tick, so none is cut at the start of the span; one that would run past
        // its end is left out.
        const QString text = QString::fromStdString(tick.Text);
        if (x + 3 + metrics.horizontalAdvance(text) <= area.right())
            painter.drawText(QRect(x + 3, axis + 1, gap, rowHeight), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // Each sync point: from its old value on the track before to its new value on the track after and the axis.
    painter.setPen(QPen(QColor(214, 39, 40), 2));
    const int before = RowTop(1) + rowHeight / 2;
    const int after = RowTop(2) + rowHeight / 2;
    for (const TStripMark& mark : FStrip.Marks(width)) {
        painter.drawLine(area.left() + mark.OldX, before, area.left() + mark.NewX, after);
        painter.drawLine(area.left() + mark.NewX, after, area.left() + mark.NewX, axis);
    }
}

void TSyncStripView::wheelEvent(QWheelEvent* event)
{
    const QPoint steps = event->angleDelta();
    const int width = TrackArea().width();
    if (event->modifiers() & Qt::ControlModifier) {
        // A notch up zooms in by a quarter, at the time under the pointer.
        const double at = FStrip.MsAt(event->position().x() - TrackArea().left(), width);
        FStrip.Zoom(std::pow(0.8, steps.y() / 120.0), at);
    } else {
        // A notch moves a tenth of the span: up or left earlier, down or right later.
        const int notches = steps.x() != 0 ? -steps.x() : -steps.y();
        FStrip.Scroll(FStrip.ViewSpanMs() * notches / 1200.0);
    }
    event->accept();
    update();
}

void TSyncStripView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    FPressed = event->position().toPoint();
    FPressedFrom = FStrip.ViewFromMs();
    FDragged = false;
}

void TSyncStripView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed)
        return QWidget::mouseMoveEvent(event);
    const int moved = event->position().toPoint().x() - FPressed->x();
    FDragged = FDragged || std::abs(moved) > ClickSlack;
    if (!FDragged)
        return;
    FStrip.View(FPressedFrom - moved * FStrip.ViewSpanMs() / TrackArea().width(), FStrip.ViewSpanMs());
    update();
}

void TSyncStripView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FPressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPoint at = *FPressed;
    FPressed.reset();
    if (FDragged || !FClicked)
        return;
    const std::optional<TStripTrack> track = TrackAt(at.y());
    if (!track)
        return;
    const QRect area = TrackArea();
    if (const std::optional<int> record = FStrip.RecordAt(*track, at.x() - area.left(), area.width()))
        FClicked(*record);
}
