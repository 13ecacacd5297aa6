// The strip below the panes, drawn with QPainter: the reference's track and the subtitles' cues before and after on
// one time axis, zoomed and scrolled with the wheel.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "textmodel/SyncStrip.h"

/// Draws what its model says of the span in view. The wheel scrolls the span (Ctrl+wheel zooms at the pointer), a drag
/// moves it, and a click on a cue tells its record.
class TSyncStripView : public QWidget {
    Q_OBJECT
public:
    explicit TSyncStripView(QWidget* parent);

    TSyncStrip& Strip() noexcept { return FStrip; }
    /// The caption of the top track: the film's speech, or a reference subtitle's cues.
    void SetReferenceCaption(const QString& caption);
    /// Called with the record of a cue that the user clicks.
    void OnCueClicked(std::function<void(int record)> clicked) { FClicked = std::move(clicked); }
    /// The area the tracks are drawn in, right of their captions.
    QRect TrackArea() const;
    /// The track drawn at a height of the widget, if any.
    std::optional<TStripTrack> TrackAt(int y) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// The height of one track, and the top of each row: the three tracks, then the axis.
    int RowHeight() const;
    int RowTop(int row) const;

    TSyncStrip FStrip;
    QString FReferenceCaption;
    std::function<void(int)> FClicked;
    // A drag: where it began, and the span's start then; whether it has moved far enough to be no click.
    std::optional<QPoint> FPressed;
    double FPressedFrom = 0;
    bool FDragged = false;
};
