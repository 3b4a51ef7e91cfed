#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <vector>

class QPainter;

// The gauge ring of the start button: two fixed circles, the tap burst and,
// while a run is under way, the glow, ripples, spinner and progress arc; with
// keyboard focus, a thin light ring just outside the track.
class RingPainter {
public:
    // The ring is mostly full circles, which QPainter's anti-aliased
    // rasterizer draws slowly at this size. The cache keeps the still items
    // and the glows as images and draws the moving circles and arcs straight
    // into one frame image, so a running frame costs a few thousand pixels
    // of arithmetic and one blit.
    class Cache {
    public:
        int rebuildCount() const { return rebuilds_; }

        // Of one row of an image: the columns [from, to) outside which it
        // holds only clear pixels.
        struct Columns {
            int from = 0;
            int to = 0;
        };

    private:
        friend class RingPainter;
        bool isValidFor(QSizeF size, double devicePixelRatio) const;
        void rebuild(QSizeF size, double devicePixelRatio);

        QSizeF size_;
        double devicePixelRatio_ = 0;
        int margin_ = 0;
        QImage idleBase_; // track and inner circle, idle alpha
        QImage runningBase_; // the same with the running track alpha
        QImage burst_; // burst glow and its two rings
        QImage coreGlow_; // the running glow out to R, cut to its disc per frame
        QImage glowOverBase_; // the running base with all of the glow over it
        QImage frame_;
        // Per row: where runningBase_ holds anything, and where frame_ may.
        // A running frame clears and copies only those columns, and is
        // blended onto the canvas only within them: a clear pixel leaves
        // what lies under it as it is.
        std::vector<Columns> baseColumns_;
        std::vector<Columns> frameColumns_;
        // frame_ holds glowOverBase_ at every pixel inside a disc of this
        // radius (device pixels, the inside blendDisc() copies; none where it
        // is not above 0), so the next running frame need not copy it again.
        float heldRadius_ = 0;
        int rebuilds_ = 0;
    };

    RingPainter(double progress, bool running, double animationValue, bool tapBurst, bool focusRing = false);

    double progress() const { return progress_; }
    bool running() const { return running_; }
    double animationValue() const { return animationValue_; }
    bool tapBurst() const { return tapBurst_; }
    bool focusRing() const { return focusRing_; }

    // Draws every item with QPainter.
    void paint(QPainter &painter, QSizeF size) const;
    // The same picture through `cache`; it may paint up to overflowMargin()
    // outside the canvas, as the direct path does. Falls back to the direct
    // path when the painter scales or rotates.
    void paint(QPainter &painter, QSizeF size, Cache &cache) const;
    bool shouldRepaint(const RingPainter &old) const;

    // Geometry on a canvas of `size`, for the views and their tests.
    static QPointF centre(QSizeF size);
    static double radius(QSizeF size);
    static double innerRadius(QSizeF size);
    // The focus ring's radius, the middle of its stroke.
    static double focusRadius(QSizeF size);
    // While a run animates, every pixel closer than this to the centre stays
    // the same from one step to the next: inside the glow's smallest disc
    // and every stroke's inner edge, less their anti-aliased rims. A step
    // alone need not repaint there.
    static double stillRadius(QSizeF size);
    // The farthest any item reaches from the centre, strokes included, so a
    // view can leave room for the burst and ripple rings beyond its square.
    static double reach(QSizeF size);
    // Whole logical pixels to leave around the canvas for that reach.
    static int overflowMargin(QSizeF size);
    // The progress fraction actually drawn: clamped to 0..1, NaN as 0.
    double sweepFraction() const;

    // The cache's own anti-aliased stroke, for small indicators that turn
    // every frame: an arc of the circle of `radius` around `centre` (device
    // pixels of the premultiplied `image`), `width` wide, from `start`
    // clockwise by `sweep` (radians from 3 o'clock; 2 pi or more is the whole
    // circle), with round caps. Costs a fraction of a QPainter stroke.
    static void strokeArcOnto(QImage &image, QPointF centre, double radius, double width, const QColor &colour,
                              double start, double sweep);

private:
    double progress_;
    bool running_;
    double animationValue_;
    bool tapBurst_;
    bool focusRing_;
};
