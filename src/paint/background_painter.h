#pragma once

#include "model/enums.h"
#include "paint/background_palette.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

class QPainter;

// One frame of the themed background: inputs in, pixels out.
class BackgroundPainter {
public:
    // The layers that do not move, rendered once per size, pixel ratio and
    // theme, and their composition: away from the sheen and the particles a
    // frame is one opaque copy, and the layers are only blended again where
    // something moves.
    class Cache {
    public:
        bool isValidFor(AppThemeStyle style, QSize pixelSize, double devicePixelRatio) const;
        void rebuild(AppThemeStyle style, QSizeF size, double devicePixelRatio);
        int rebuildCount() const { return rebuilds_; }

    private:
        friend class BackgroundPainter;
        QImage below_; // base and diagonal gradient, opaque
        QImage middle_; // grid and light beam
        QImage above_; // corner glow and vignette
        QImage still_; // the three composed, opaque
        AppThemeStyle style_ = AppThemeStyle::neon;
        QSize pixelSize_;
        double devicePixelRatio_ = 0;
        int rebuilds_ = 0;
    };

    static constexpr double gridSpacing = 42;
    static constexpr int particleCount = 18;

    BackgroundPainter(AppThemeStyle style, bool running, double animationValue);

    AppThemeStyle style() const { return style_; }
    bool running() const { return running_; }
    double animationValue() const { return animationValue_; }

    // Draws every layer afresh.
    void paint(QPainter &painter, QSizeF size) const;
    // The same pixels, with the still layers taken from `cache` (rebuilt when
    // the size, pixel ratio or theme changed). Falls back to drawing afresh
    // when the painter scales or rotates.
    void paint(QPainter &painter, QSizeF size, Cache &cache) const;

    bool shouldRepaint(const BackgroundPainter &old) const;

    // Geometry, exposed for the views and their tests.
    QPainterPath sheenPath(QSizeF size) const;
    QPointF sheenGradientStart(QSizeF size) const;
    struct Particle {
        QPointF centre;
        double radius;
        double alpha;
    };
    Particle particle(int index, QSizeF size) const;
    // Whole-pixel rectangles that hold every pixel the sheen or a particle
    // touches in this frame; outside them the frame is the same at every
    // animation value.
    QList<QRect> movingRects(QSizeF size) const;
    static int diagonalLineCount(QSizeF size);
    static int horizontalLineCount(QSizeF size);

private:
    void paintSheen(QPainter &painter, QSizeF size) const;
    // Only those reaching into `within`, when it is set.
    void paintParticles(QPainter &painter, QSizeF size, const QRectF &within = QRectF()) const;
    static void paintBelow(QPainter &painter, QSizeF size, const BackgroundPalette &palette);
    static void paintMiddle(QPainter &painter, QSizeF size);
    static void paintAbove(QPainter &painter, QSizeF size, const BackgroundPalette &palette);

    AppThemeStyle style_;
    bool running_;
    double animationValue_;
    BackgroundPalette palette_;
};
