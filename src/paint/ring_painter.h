#pragma once

#include <QPointF>
#include <QSizeF>

class QPainter;

// The gauge ring of the start button: two fixed circles, the tap burst and,
// while a run is under way, the glow, ripples, spinner and progress arc.
class RingPainter {
public:
    RingPainter(double progress, bool running, double animationValue, bool tapBurst);

    double progress() const { return progress_; }
    bool running() const { return running_; }
    double animationValue() const { return animationValue_; }
    bool tapBurst() const { return tapBurst_; }

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const RingPainter &old) const;

    // Geometry on a canvas of `size`, for the views and their tests.
    static QPointF centre(QSizeF size);
    static double radius(QSizeF size);
    static double innerRadius(QSizeF size);
    // The farthest any item reaches from the centre, strokes included, so a
    // view can leave room for the burst and ripple rings beyond its square.
    static double reach(QSizeF size);
    // The progress fraction actually drawn: clamped to 0..1, NaN as 0.
    double sweepFraction() const;

private:
    double progress_;
    bool running_;
    double animationValue_;
    bool tapBurst_;
};
