#pragma once

#include "model/enums.h"
#include "paint/background_palette.h"
#include "paint/coverage_raster.h"

#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QRegion>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

// One frame of the themed background: inputs in, pixels out.
class BackgroundPainter {
public:
    // The layers that do not move, rendered once per size, pixel ratio and
    // theme, and the frame last shown. A new frame recomposes only the pixels
    // the sheen and the particles cover in it or covered in the last one,
    // layer by layer with QPainter's arithmetic; elsewhere it is the still
    // picture. The sheen's anti-aliased gradient fill, which QPainter would
    // spread over worker threads each frame, is composed here directly.
    class Cache {
    public:
        bool isValidFor(AppThemeStyle style, QSize pixelSize, double devicePixelRatio) const;
        void rebuild(AppThemeStyle style, QSizeF size, double devicePixelRatio);
        int rebuildCount() const { return rebuilds_; }

    private:
        friend class BackgroundPainter;
        // Brings frame_ to `painter`'s running state and animation value.
        void advance(const BackgroundPainter &painter, QSizeF size);
        void composeSheenRows(const BackgroundPainter &painter, QSizeF size, bool sameColours, bool placed);
        void composeParticles(const BackgroundPainter &painter, QSizeF size);
        // The sheen's own pixel in frame_ at a device pixel.
        QRgb shownSheen(int pixel) const;

        QImage below_; // base and diagonal gradient, opaque
        QImage middle_; // grid and light beam
        QImage above_; // corner glow and vignette
        QImage frame_; // the frame of frameRunning_ and frameValue_, opaque
        bool frameShown_ = false;
        bool frameRunning_ = false;
        double frameValue_ = 0;
        // Per device row of frame_, the sheen's coverage as runs.
        std::vector<std::vector<CoverageRaster::Run>> sheenRuns_;
        std::vector<CoverageRaster::Run> newRuns_;
        CoverageRaster raster_;
        CoverageRaster particleRaster_;
        // The device pixels (row * width + column) some particle covers in
        // frame_, ascending; and this frame's covered pixels while it is made.
        std::vector<int> particlePixels_;
        struct ParticlePixel {
            int pixel;
            int particle; // in drawing order
            int coverage;
        };
        std::vector<ParticlePixel> newParticlePixels_;
        std::vector<int> coveredPixels_; // becomes particlePixels_ at the frame's end
        // Room the particles' pass reuses from frame to frame: their colours,
        // one row of a particle's coverage and runs, and its outline.
        std::vector<QRgb> particleColours_;
        std::vector<std::uint8_t> particleCoverage_;
        std::vector<CoverageRaster::Run> particleRuns_;
        QPainterPath particleOutline_;
        // The sheen's coverage of the pixels in its varying runs, per device
        // pixel; kept from frame to frame for the rows whose edges stay put.
        std::vector<std::uint8_t> coverage_;
        // The sheen's outline in frame_ (empty where it had no place).
        QPainterPath shownPath_;
        // The sheen's own pixel in frame_, per device pixel, as a key: where a
        // new frame's key is the same, so is the frame. 0 where there is no
        // sheen, the colour's step of the gradient (from 1) where the sheen
        // covers the pixel fully, partlyCovered where it covers it in part.
        // Half the bytes of the colour: the pass costs what it reads.
        static constexpr std::uint16_t partlyCovered = 0xffff;
        std::vector<std::uint16_t> sheenShown_;
        std::vector<QRgb> gradient_; // the sheen's colours, premultiplied
        // The indices where the colour changes from the index before.
        std::vector<int> gradientSteps_;
        // Per index of the gradient, the key of its step.
        std::vector<std::uint16_t> stepKeys_;
        // Each step's index times the pixels per index, of this frame and of
        // the one shown; and the pixels the steps span in a run, listed to be
        // visited in one loop.
        std::vector<double> stepReach_;
        std::vector<int> positions_;
        // The gradient's index at a device pixel centre, in 16.16 fixed
        // point: origin + x step + y rowStep; and the same of frame_.
        struct IndexLine {
            double origin = 0;
            double rowStep = 0;
            qint64 step = 0;
            qint64 at(int y) const;
        };
        IndexLine index_;
        IndexLine shownIndex_;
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
    // when the painter scales or rotates. With `exposed` (logical, as a paint
    // event's region), only its rectangles are copied: in a widget's paint
    // event straight into the window's image through Qt's system clip
    // (copyIntoDevice()), elsewhere each under a plain rectangular clip.
    void paint(QPainter &painter, QSizeF size, Cache &cache, const QRegion &exposed = QRegion()) const;

    bool shouldRepaint(const BackgroundPainter &old) const;

    // Geometry, exposed for the views and their tests.
    QPainterPath sheenPath(QSizeF size) const;
    // sheenPath(size).boundingRect(), without building the path.
    QRectF sheenBounds(QSizeF size) const;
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
    // The same for each part on its own: the sheen's first, then each
    // particle's in order (empty while idle or off the canvas), also where
    // the sheen's holds it.
    using PartRects = std::array<QRect, 1 + particleCount>;
    PartRects partRects(QSizeF size) const;
    static int diagonalLineCount(QSizeF size);
    static int horizontalLineCount(QSizeF size);

private:
    void paintSheen(QPainter &painter, QSizeF size) const;
    QLinearGradient sheenGradient(QSizeF size) const;
    void paintParticles(QPainter &painter, QSizeF size) const;
    static void paintBelow(QPainter &painter, QSizeF size, const BackgroundPalette &palette);
    static void paintMiddle(QPainter &painter, QSizeF size);
    static void paintAbove(QPainter &painter, QSizeF size, const BackgroundPalette &palette);

    AppThemeStyle style_;
    bool running_;
    double animationValue_;
    BackgroundPalette palette_;
};
